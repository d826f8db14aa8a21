#pragma once
// One plug-in format on the settings screen: a check box that turns it on or
// off and, while it is on, where it goes. A format with a folder of its own
// only says where; for the others the user names a folder, with a help text
// above the picker and a message below it when the folder will not do.
//
// The row edits the screen's working copy of the setting in place (enabled
// flag and folder) and keeps nothing of its own; the setting must outlive it.
// Main thread only.

#include "common/system/Event.h"
#include "common/ui/ListContainer.h"

namespace vld {

struct FormatSetting;
class FolderBrowseBox;
class Label;
class TextButton;

class FormatConfiguration : public VListContainer {
public:
    explicit FormatConfiguration(FormatSetting& setting);
    ~FormatConfiguration() override;

    // Checks the folder of an enabled format and shows or clears the message.
    // An absolute folder is written back in the system's separators and kept
    // trimmed in the setting; a failure leaves the setting's folder as typed.
    bool validate();

    // The check box turned the format on or off.
    EventSlot<>& enabledChanged() { return onEnabledChanged; }
    // The format was turned on or off, or the folder text changed.
    EventSlot<>& changed() { return onChanged; }

    const ptr<TextButton>& getCheckBox() const { return checkBox; }
    const ptr<VListContainer>& getFolderSection() const { return folderSection; }
    // Both empty for a format with a folder of its own.
    const ptr<FolderBrowseBox>& getFolderBox() const { return folderBox; }
    const ptr<Label>& getErrorLine() const { return errorLine; }

private:
    void onCheckboxClicked();
    void onFolderTextChanged();
    void showCheckState();
    void showError(const std::wstring& message);

    Event<> onEnabledChanged;
    Event<> onChanged;
    FormatSetting& setting;
    ptr<FolderBrowseBox> folderBox;
    ptr<Label> errorLine;
    ptr<TextButton> checkBox;
    ptr<VListContainer> folderSection;
};

} // namespace vld
