#pragma once
// The support screen: how to reach support, and a plain-text report about the
// system, the settings, the installed products and the plug-in folders,
// gathered once when the screen is made. A button copies the report and the
// whole log for an e-mail; the log is never shown.
//
// Main thread only; gathering blocks it while the plug-in folders are listed.

#include "common/ui/UIComponent.h"

#include <string>

namespace vld {

class Configuration;
class PluginRepository;
class VListContainer;

class DiagScreen : public UIComponent {
public:
    DiagScreen(ptr<PluginRepository> repository, ptr<Configuration> configuration);
    ~DiagScreen() override;

    void copyToClipboard();

    const std::wstring& getReportText() const { return reportText; }
    const std::wstring& getClipboardText() const { return clipboardText; }
    const ptr<VListContainer>& getContent() const { return content; }

private:
    void buildReport();

    ptr<PluginRepository> repository;
    ptr<Configuration> configuration;
    ptr<VListContainer> content;
    std::wstring reportText;
    std::wstring clipboardText;
};

} // namespace vld
