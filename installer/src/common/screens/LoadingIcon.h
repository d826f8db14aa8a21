#pragma once
// A line of text above a turning spinner, for the times the program loads.

#include "common/ui/UIComponent.h"

#include <string>

namespace vld {

class Label;

class LoadingIcon : public UIComponent {
public:
    LoadingIcon();
    ~LoadingIcon() override;

    void setText(const std::wstring& text);
    const ptr<Label>& getLabel() const { return label; }

private:
    ptr<Label> label;
};

} // namespace vld
