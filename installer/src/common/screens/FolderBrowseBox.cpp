/*
 * Lays out a framed, horizontally scrolling edit box with a folder button beside it, and reports
 * edits and picks through one changed event. The edit box is much wider than any path, and it sits
 * inside the scroller, which follows the caret. setPath sets the text and raises a flag.
 * afterLayout clears that flag once and scrolls back to the start. Folder picks go through
 * setPath, so they also open at the path's root.
 */
#include "common/screens/FolderBrowseBox.h"

#include "common/platform/Shell.h"
#include "common/system/FilesystemEncoding.h"
#include "common/ui/EditBox.h"
#include "common/ui/Scroller.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIWindow.h"

namespace vld {

FolderBrowseBox::FolderBrowseBox()
    : frame(makePtr<UIComponent>())
    , scroller(makePtr<Scroller>(Orientation::horizontal))
    , editBox(makePtr<EditBox>())
    , browseButton(makePtr<TextButton>())
{
    frame->setPadding(3, 5, 3, 5);
    frame->setHorizontalAlignment(Alignment::fill);
    frame->setVerticalAlignment(Alignment::center);
    frame->setStyle<styles::TextColor>(0xFF000000);

    scroller->setMargin(0, 20, 0, 0);
    scroller->setHorizontalAlignment(Alignment::fill);
    scroller->setVerticalAlignment(Alignment::center);

    // Wide enough that a path never wraps; the scroller shows the part around the caret.
    editBox->setFixedWidth(10000);
    editBox->setMultiLine(false);
    // Every edit of the text is passed on as the box's own changed event through onTextChanged.
    editBox->textChanged().then(this, &FolderBrowseBox::onTextChanged);
    editBox->setScroller(scroller);
    editBox->setPassThroughKeys(EditBox::passEnter | EditBox::passTab);
    scroller->getContent()->addChild(editBox);
    frame->addChild(scroller);
    addChild(frame);

    browseButton->setIcon(L"icons/folder.vec");
    browseButton->setMarginLeftRight(5, 5);
    browseButton->setHorizontalAlignment(Alignment::center);
    browseButton->setVerticalAlignment(Alignment::center);
    browseButton->clicked.then(this, &FolderBrowseBox::onBrowseClicked);
    addChild(browseButton);
}

FolderBrowseBox::~FolderBrowseBox() = default;

void FolderBrowseBox::propertiesChanged(const ChangeSet& changes)
{
    ListContainer::propertiesChanged(changes);
    // Black on white whatever the screen's theme passes down.
    frame->setBackgroundColor(0xFFFFFFFF);
    frame->setBorderColor(0xFF000000);
}

void FolderBrowseBox::setPath(const std::wstring& path)
{
    editBox->setText(path);
    showStartPending = true;
    // Asks for a layout pass so that afterLayout sees the flag after the edit box has scrolled to
    // its caret.
    invalidate(&showStartPending);
}

void FolderBrowseBox::afterLayout()
{
    HListContainer::afterLayout();
    if (!showStartPending)
        return;
    // Cleared first, so later layouts leave the view where the user's caret put it.
    showStartPending = false;
    scroller->scrollTo(0);
}

void FolderBrowseBox::onTextChanged()
{
    onChanged.emit(*this);
}

void FolderBrowseBox::onBrowseClicked()
{
    const ptr<UI> ui = getUI();
    const ptr<UIWindow> window = ui ? ui->getWindow() : nullptr;
    // A box not yet in a window cannot open the chooser; the click is ignored.
    if (!window)
        return;
    const boost::filesystem::path chosen = browseForFolder(L"Select folder", editBox->getText(), window.get());
    // An empty result leaves the shown text and its listeners untouched.
    if (chosen.empty())
        return;
    // Shown as text, U+FFFD for bytes that are not UTF-8; the format row refuses such a folder.
    setPath(pathText(chosen));
    // Emitted here too, so picking the folder already shown, which changes no text, still reaches
    // listeners.
    onChanged.emit(*this);
}

} // namespace vld
