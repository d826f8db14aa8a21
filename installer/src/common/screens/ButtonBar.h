#pragma once
// The row along the bottom of the installer's screens: a busy spinner at the
// left, a message that takes the free width, and the screen's buttons at the
// right. The screens wire the buttons' clicks; the bar only looks the part
// and shows the spinner while its owner is busy.

#include "common/system/Ptr.h"
#include "common/ui/ListContainer.h"

#include <string>

namespace vld {

class Label;
class ProgressSpinner;
class TextButton;

class ButtonBar : public HListContainer {
public:
    ButtonBar();
    ~ButtonBar() override;

    void propertiesChanged(const ChangeSet& changes) override;

    // Appends a button after the ones added before; a primary one is green.
    ptr<TextButton> addButton(bool primary);

    void setText(const std::wstring& text);
    const std::wstring& getText() const;

    void setBusy(bool value) { setProperty(busy, value); }
    bool isBusy() const { return busy; }

    const ptr<Label>& getMessage() const { return message; }
    const ptr<ProgressSpinner>& getSpinner() const { return spinner; }

private:
    bool busy = false;
    ptr<Label> message;
    ptr<ProgressSpinner> spinner;
};

} // namespace vld
