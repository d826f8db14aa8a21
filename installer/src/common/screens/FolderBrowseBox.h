#pragma once
// A folder path the user types, pastes or picks: a white, black-framed
// single-line box that scrolls sideways under a long path, and a folder
// button beside it that opens the desktop's folder chooser. The box accepts
// any text; whoever owns it decides whether the folder will do.
//
// Enter and Tab are left to the enclosing screen and the window's focus
// order. Main thread only.

#include "common/system/Event.h"
#include "common/ui/ListContainer.h"

#include <string>

namespace vld {

class EditBox;
class Scroller;
class TextButton;

class FolderBrowseBox : public HListContainer {
public:
    FolderBrowseBox();
    ~FolderBrowseBox() override;

    void propertiesChanged(const ChangeSet& changes) override;
    void afterLayout() override;

    // Shows the path from its start, so a long one shows its root.
    void setPath(const std::wstring& path);

    // Every text change of the edit box, and every folder picked in the chooser
    // (also the one already shown, which changes no text).
    EventSlot<FolderBrowseBox&>& changed() { return onChanged; }

    const ptr<EditBox>& getEditBox() const { return editBox; }
    const ptr<Scroller>& getScroller() const { return scroller; }
    const ptr<TextButton>& getBrowseButton() const { return browseButton; }

private:
    void onTextChanged();
    void onBrowseClicked();

    Event<FolderBrowseBox&> onChanged;
    // The edit box brings its caret (at the end) into view in the update
    // pass; the start is shown once that request has been made.
    bool showStartPending = false;
    ptr<UIComponent> frame;
    ptr<Scroller> scroller;
    ptr<EditBox> editBox;
    ptr<TextButton> browseButton;
};

} // namespace vld
