/*
 * Drives real GTK windows with synthetic X input to check edit boxes, focus traversal, mouse
 * capture and popups end to end. GtkWindowFixture holds a UI whose root is fixed at 200 × 120 and
 * a UIWindowGtk that shows it. Tests place components in logical units, call show, then send input
 * through XTestInput and pump the main loop until the expected state appears. countClicksOn counts
 * clicks through one ClickHandler. clickAt maps client coordinates to the screen before clicking.
 * When the fixture goes out of scope, it destroys the window and drains what is still queued.
 */
#include "ClipboardPeer.h"
#include "XTestInput.h"

#include "common/ui/ClickHandler.h"
#include "common/ui/EditBox.h"
#include "common/ui/PopupHost.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "linux/ui/UIWindowGtk.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace vld {
namespace {

using test::pumpUntil;

// A shown 200 × 120 window with a white root.
struct GtkWindowFixture {
    GtkWindowFixture()
        : ui(makePtr<UI>())
        , window(makePtr<UIWindowGtk>())
    {
        root()->setFixedSize(200, 120);
        root()->setBackgroundColor(0xffffffff);
    }

    ~GtkWindowFixture()
    {
        // The destructor body runs before any member is destroyed, so queued GTK callbacks drained
        // here still find ui and window alive.
        window->destroy();
        test::pumpPending();
    }

    const ptr<UIRoot>& root() const { return ui->getRoot(); }

    bool show()
    {
        // The window is created only here, so a test can place its components first. The pump
        // waits until the X window is viewable at 200 × 120 and the GTK child is allocated the
        // full height, so later screen coordinates hit the laid-out tree.
        window->create(UIWindow::WindowType::normal, 0, nullptr, ui);
        GtkWidget* native = static_cast<GtkWidget*>(window->getNativeHandle());
        return pumpUntil([native] {
            GdkWindow* gdk = gtk_widget_get_window(native);
            GtkWidget* content = gtk_bin_get_child(GTK_BIN(native));
            return gdk && gdk_window_is_viewable(gdk) && gdk_window_get_width(gdk) == 200
                && gdk_window_get_height(gdk) == 120 && gtk_widget_get_allocated_height(content) == 120;
        });
    }

    // Adds a component to the root at a rectangle of logical units.
    template <class T> ptr<T> place(ptr<T> component, Rect rect)
    {
        component->setFixedSize(rect.width(), rect.height());
        component->setMarginLeftTop(rect.left, rect.top);
        root()->addChild(component);
        return component;
    }

    void countClicksOn(const ptr<UIComponent>& component)
    {
        clicks.attach(component);
        // Every click the handler reports bumps clicked, which tests poll through pumpUntil.
        clicks.onClick.connect(token, [this](UIComponent&, MouseEvent&) { ++clicked; });
    }

    void clickAt(float x, float y)
    {
        // Logical client coordinates go through clientToScreen and are truncated to whole screen
        // pixels for XTest. For example, (50, 20) lands inside a box placed at top 10 to 30.
        const Point screen = window->clientToScreen({ x, y });
        input.moveTo(static_cast<int>(screen.x), static_cast<int>(screen.y));
        input.click(1);
    }

    // Declared first, so it is destroyed last: the static window outlives ui and window, because
    // members die in reverse order.
    test::StaticWindowScope staticWindow;
    ptr<UI> ui;
    ptr<UIWindowGtk> window;
    test::XTestInput input;
    ptr<int> token = makePtr<int>();
    ClickHandler clicks;
    int clicked = 0;
};

TEST(WidgetsGtkTest, editBoxCopiesCutsAndPastesThroughTheDesktopClipboard)
{
    GtkWindowFixture f;
    test::ClipboardPeer peer;
    const auto box = makePtr<EditBox>();
    box->setMultiLine(false);
    box->setFixedSize(180, 20);
    box->setMarginLeftTop(10, 10);
    f.root()->addChild(box);
    ASSERT_TRUE(f.show());
    box->setText(L"Grüße aus Wien");
    f.ui->setFocus(box);
    // Ctrl is set only around the one key, so later keys arrive unmodified.
    const auto ctrlKey = [&f](char letter) {
        f.ui->setModifiers(Modifiers(Modifiers::ctrl));
        f.ui->keyDown(letterKey(letter));
        f.ui->setModifiers(Modifiers());
    };

    // An anchor at 0 extended to 5 selects "Grüße", which Ctrl+C must put on the desktop
    // clipboard.
    box->moveCaret(0, false);
    box->moveCaret(5, true);
    ctrlKey('C');
    EXPECT_EQ(peer.read(), "Grüße");
    // Selecting 6 to 10 takes "aus " with its trailing blank, so the cut leaves "Grüße Wien" with
    // a single space.
    box->moveCaret(6, false);
    box->moveCaret(10, true);
    ctrlKey('X');
    EXPECT_EQ(box->getText(), L"Grüße Wien");
    EXPECT_EQ(peer.read(), "aus ");

    // A pasted path never carries a line break or a control character into a single-line box.
    ASSERT_TRUE(peer.write("C:\\a\r\nb\tc\001"));
    // The box is emptied first, so the result is the pasted text alone: "\r\n", "\t" and "\001"
    // drop out, leaving "C:\abc".
    box->setText(L"");
    ctrlKey('V');
    EXPECT_EQ(box->getText(), L"C:\\abc");
}

TEST(WidgetsGtkTest, tabAndShiftTabMoveTheFocusBetweenEditBoxes)
{
    GtkWindowFixture f;
    // As the folder boxes and the login field do: Tab is left to the window.
    const auto makeBox = [&f](float top) {
        // Each box spans 10 to 190 across and top to top + 20 down, so the two boxes sit at 10–30
        // and 50–70.
        const ptr<EditBox> box = f.place(makePtr<EditBox>(), Rect { 10, top, 190, top + 20 });
        box->setMultiLine(false);
        box->setPassThroughKeys(EditBox::passTab);
        return box;
    };
    const ptr<EditBox> first = makeBox(10);
    const ptr<EditBox> second = makeBox(50);
    ASSERT_TRUE(f.show());
    // The click at (50, 20) falls inside the first box and gives it focus.
    f.clickAt(50, 20);
    ASSERT_TRUE(pumpUntil([&] { return f.ui->getFocus() == first; }));

    // Keys go through the X server and GTK, not straight to ui, so the window's own Tab handling
    // is what moves the focus.
    f.input.tap(GDK_KEY_Tab);
    ASSERT_TRUE(pumpUntil([&] { return f.ui->getFocus() == second; }));
    f.input.key(GDK_KEY_Shift_L, true);
    f.input.tap(GDK_KEY_Tab);
    f.input.key(GDK_KEY_Shift_L, false);
    ASSERT_TRUE(pumpUntil([&] { return f.ui->getFocus() == first; }));
    // From the last box Tab wraps around to the first.
    f.input.tap(GDK_KEY_Tab);
    ASSERT_TRUE(pumpUntil([&] { return f.ui->getFocus() == second; }));
    f.input.tap(GDK_KEY_Tab);
    ASSERT_TRUE(pumpUntil([&] { return f.ui->getFocus() == first; }));
    // Tab was passed through, so neither box received a tab character.
    EXPECT_EQ(first->getText(), L"");
    EXPECT_EQ(second->getText(), L"");
}

TEST(WidgetsGtkTest, pressedButtonTakenOutOfTheTreeGivesUpTheMouse)
{
    GtkWindowFixture f;
    // Kept alive while out of the tree, as a screen swapped out with its members is.
    const ptr<TextButton> button = f.place(makePtr<TextButton>(), Rect { 10, 10, 70, 40 });
    button->setText(L"Go");
    f.countClicksOn(f.place(makePtr<UIComponent>(), Rect { 120, 60, 180, 100 }));
    ASSERT_TRUE(f.show());

    const Point press = f.window->clientToScreen({ 15, 15 });
    f.input.moveTo(static_cast<int>(press.x), static_cast<int>(press.y));
    // Press only: the button stays down while it is taken out of the tree.
    f.input.button(1, true);
    ASSERT_TRUE(pumpUntil([&] { return button->isDown(); }));
    // The release that follows comes after the removal, and neither the capture nor the down state
    // may survive it.
    f.root()->removeChild(button);
    f.input.button(1, false);
    EXPECT_EQ(f.ui->getMouseCapture(), nullptr);
    EXPECT_FALSE(button->isDown());

    // A later click elsewhere still reaches a component, so input is no longer held by the removed
    // button.
    f.clickAt(150, 80);
    ASSERT_TRUE(pumpUntil([&f] { return f.clicked == 1; }));
}

TEST(WidgetsGtkTest, modalOverlayCatchesClicksUntilAnOutsidePressClosesIt)
{
    GtkWindowFixture f;
    const ptr<UIComponent> below = f.place(makePtr<UIComponent>(), Rect { 10, 10, 70, 70 });
    below->setBackgroundColor(0xff00ff00);
    f.countClicksOn(below);
    ASSERT_TRUE(f.show());

    const auto content = makePtr<UIComponent>();
    content->setFixedSize(40, 40);
    content->setMarginLeftTop(140, 60);
    // The overlay covers the whole root and starts with flags 0, so no press closes it yet. Its
    // content sits at 140–180 across, 60–100 down.
    const ptr<PopupHost> host = PopupHost::createOverlay(f.root(), content, 0, 0x80000000);
    int presses = 0;
    // A capture-phase listener on the root sees every press that enters the tree. This lets the
    // test wait for both clicks even though neither should reach below.
    f.root()
        ->mouseEventSlot(MouseEventType::buttonDown, EventPhase::capturing)
        .connect(f.token, [&presses](MouseEvent&) { ++presses; });
    // One click lands on the covered component and one on the overlay content.
    f.clickAt(30, 30);
    f.clickAt(150, 70);
    ASSERT_TRUE(pumpUntil([&presses] { return presses == 2; }));
    // One more drain, so a late delivery to below would show in clicked.
    test::pumpPending();
    EXPECT_EQ(f.clicked, 0);
    EXPECT_FALSE(host->isClosing());

    // With closeOnOutsidePress set, the press on the content keeps the host open. The press
    // outside closes it, and that press is still kept from below.
    host->setFlags(PopupHost::closeOnOutsidePress);
    f.clickAt(150, 70);
    f.clickAt(30, 30);
    ASSERT_TRUE(pumpUntil([&host] { return host->getParent() == nullptr; }));
    EXPECT_EQ(f.clicked, 0);
    // Only after the host has left the tree does a click reach below.
    f.clickAt(30, 30);
    ASSERT_TRUE(pumpUntil([&f] { return f.clicked == 1; }));
}

TEST(WidgetsGtkTest, popupWindowClosesWhenItLosesTheFocus)
{
    GtkWindowFixture f;
    ASSERT_TRUE(f.show());
    const auto content = makePtr<UIComponent>();
    content->setFixedSize(80, 40);
    content->setBackgroundColor(0xff0000ff);
    // The host gets its own layered popup window at (20, 30) in the owner's client coordinates.
    const auto host = makePtr<PopupHost>(content, f.ui, Point { 20, 30 }, UIWindow::WindowType::layeredPopup, 0, false);
    host->setFlags(PopupHost::closeOnFocusLoss);
    ASSERT_NE(host->getOwnWindow(), nullptr);
    const ptr<UI> popupUI = host->getOwnUI();
    // Focus must reach the popup first; otherwise closeOnFocusLoss could fire before the checks
    // below.
    ASSERT_TRUE(pumpUntil([&popupUI] { return popupUI->isWindowFocused(); }));
    EXPECT_EQ(popupUI->getRoot()->getSize(), (Size { 80, 40 }));
    const Point owner = f.window->clientToScreen({ 20, 30 });
    EXPECT_TRUE(
        pumpUntil([&] { return host->isClosing() || host->getOwnWindow()->getScreenPosition() == owner; }, 5000));
    ASSERT_FALSE(host->isClosing());

    // The popup's root carries a weak link back to the host that owns it.
    EXPECT_EQ(popupUI->getRoot()->readStyle<styles::OwningPopupHost>().host.lock(), host);

    // Standing in the owner's tree, the host announces the modal mode it brings and ends.
    std::vector<bool> modes;
    f.root()->eventSlot<ModalModeEvent>().connect(f.token, [&modes, &host](ModalModeEvent& event) {
        EXPECT_EQ(event.target, host);
        modes.push_back(event.modal);
    });
    f.root()->addChild(host);
    EXPECT_EQ(modes, (std::vector<bool> { true }));

    // Raising the owner takes the focus from the popup. The popup should then drop its window and
    // content, and the host leaves the owner's tree, announcing modal false.
    f.window->bringToFront();
    ASSERT_TRUE(pumpUntil([&host] { return host->isClosing(); }));
    EXPECT_EQ(host->getOwnWindow(), nullptr);
    EXPECT_EQ(content->getParent(), nullptr);
    ASSERT_TRUE(pumpUntil([&host] { return host->getParent() == nullptr; }));
    EXPECT_EQ(modes, (std::vector<bool> { true, false }));
}

} // namespace
} // namespace vld
