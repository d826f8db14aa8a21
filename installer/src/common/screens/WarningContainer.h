#pragma once
// A block in the alert colour with one wrapped text: it slides open when it
// gets a text and shut when it gets an empty one, keeping the old text
// visible while it closes. It starts shut and out of the layout.

#include "common/ui/ExpandContainer.h"

#include <string>

namespace vld {

class Label;

class WarningContainer : public ExpandContainer {
public:
    WarningContainer();
    ~WarningContainer() override;

    void setText(const std::wstring& text);
    const ptr<Label>& getLabel() const { return label; }

private:
    ptr<Label> label;
};

} // namespace vld
