/*
 * Tests a real GTK window that shows the test tree, driven by synthetic X input. WindowFixture
 * creates the window and logs the red box's clicks, drags, wheel, keys and characters into shared
 * state. Its constructor only returns once the X server shows the window at 200 by 120. Each test
 * then moves the pointer or presses buttons and keys through XTestInput, and pumps the main loop
 * with pumpUntil until the expected log entries or UI state appear. Rendering is checked by
 * comparing the window's pixels with an offscreen render of the same tree.
 */
#include "ClipboardPeer.h"
#include "WindowTestTree.h"
#include "XTestInput.h"

#include "common/platform/Clipboard.h"
#include "common/system/Utf8.h"
#include "common/ui/ClickHandler.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/OsMenu.h"
#include "linux/ui/UIWindowGtk.h"
#include "support/MainLoop.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vld {
namespace {

using test::pumpUntil;

// A window showing the test tree, with the red box's clicks, keys and typed
// characters logged.
struct WindowFixture {
    WindowFixture()
        : ui(makePtr<UI>())
        , tree(ui)
        , window(new UIWindowGtk)
    {
        // The handler watches only the red box, so every logged mouse entry comes from it.
        click.attach(tree.red);
        // The same onDown signal fires on both press and release, and isDown tells which, so one
        // press and release logs "down" then "up".
        click.onDown.connect(
            token, [this](UIComponent&, MouseEvent&) { log.push_back(click.isDown() ? "down" : "up"); });
        click.onClick.connect(token, [this](UIComponent&, MouseEvent&) { log.push_back("click"); });
        // Only logged while the handler reports a drag under way, so a plain click adds no "drag".
        click.onDrag.connect(token, [this](DragHandler& handler, MouseEvent&) {
            if (handler.isDragging())
                log.push_back("drag");
        });
        tree.red->mouseEventSlot(MouseEventType::wheel, EventPhase::targetAndBubbling)
            .connect(token, [this](MouseEvent& event) {
                // Deltas are cut to int, so one wheel notch logs as e.g. "wheel:0,1".
                log.push_back("wheel:" + std::to_string(static_cast<int>(event.delta.x)) + ","
                    + std::to_string(static_cast<int>(event.delta.y)));
            });
        tree.red->keyEventSlot(KeyEventType::keyDown, EventPhase::targetAndBubbling)
            .connect(token, [this](KeyEvent& event) {
                // The key code and the modifiers' raw value are logged, e.g. "key:65/0" for a
                // plain A.
                log.push_back("key:" + std::to_string(static_cast<int>(event.keyCode)) + "/"
                    + std::to_string(event.modifiers.value()));
            });
        tree.red->keyEventSlot(KeyEventType::character, EventPhase::targetAndBubbling)
            .connect(token, [this](KeyEvent& event) {
                typed += event.character;
                // Marking the character handled keeps it from bubbling past the red box.
                event.setHandled();
            });
        window->create(UIWindow::WindowType::normal, UIWindow::resizable, nullptr, ui);
        gtkWindow = static_cast<GtkWidget*>(window->getNativeHandle());
        // Shown once the X server has the window at the tree's size and GTK laid out its content.
        pumpUntil([this] {
            GdkWindow* native = gtk_widget_get_window(gtkWindow);
            GtkWidget* content = gtk_bin_get_child(GTK_BIN(gtkWindow));
            // The content's allocation is checked too, because the X window can reach its size
            // before GTK has laid out the tree inside it.
            return gdk_window_is_viewable(native) && gdk_window_get_width(native) == 200
                && gdk_window_get_height(native) == 120 && gtk_widget_get_allocated_height(content) == 120;
        });
    }

    ~WindowFixture()
    {
        window->destroy();
        // Pending events from the destruction are handled here, while the fixture's other members
        // still exist.
        test::pumpPending();
    }

    // Screen position of a point of the tree (logical units).
    void pointAt(float x, float y)
    {
        // clientToScreen maps logical tree units to screen pixels; the cast truncates any
        // fraction.
        const Point screen = window->clientToScreen({ x, y });
        input.moveTo(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }

    bool logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    // Pixels the X server shows for the window's client area, as opaque ARGB.
    std::vector<Color> screenshot(int width, int height)
    {
        std::vector<Color> pixels;
        // A failed grab returns an empty vector, which largestChannelDifference always treats as a
        // mismatch.
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(gtkWindow), 0, 0, width, height);
        if (!shot)
            return pixels;
        // Stride and channel count come from the pixbuf, so rows with or without alpha and with
        // padding are both read correctly.
        const int stride = gdk_pixbuf_get_rowstride(shot);
        const int channels = gdk_pixbuf_get_n_channels(shot);
        const guchar* data = gdk_pixbuf_get_pixels(shot);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const guchar* p = data + y * stride + x * channels;
                // The first three bytes are taken as red, green and blue, and alpha is forced
                // opaque to match offscreenRender.
                pixels.push_back(makeColor(255, p[0], p[1], p[2]));
            }
        // Each call writes the latest grab to the same file, so a failing comparison leaves its
        // last shot on disk.
        const std::string saved = (test::makeScratchFolder("shots") / "window.png").string();
        gdk_pixbuf_save(shot, saved.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
        return pixels;
    }

    test::StaticWindowScope staticWindow;
    ptr<UI> ui;
    test::WindowTestTree tree;
    ptr<UIWindowGtk> window;
    GtkWidget* gtkWindow = nullptr;
    ClickHandler click;
    test::XTestInput input;
    ptr<int> token = makePtr<int>();
    std::vector<std::string> log;
    std::wstring typed;
};

std::vector<Color> offscreenRender(int width, int height)
{
    const ptr<UI> ui = makePtr<UI>();
    test::WindowTestTree tree(ui);
    // The render is always 200 by 120; width and height only limit how much of it is read.
    const ptr<OffscreenWindow> offscreen = OffscreenWindow::create(ui, Size { 200, 120 });
    std::vector<Color> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(offscreen->getBackBuffer().pixel(x, y) | 0xff000000);
    return pixels;
}

int largestChannelDifference(const std::vector<Color>& a, const std::vector<Color>& b)
{
    // 256 is larger than any single channel difference, which is at most 255, so a size mismatch
    // always fails the tolerance check.
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    // Shifts 0, 8 and 16 compare the three low bytes and ignore alpha, e.g. 0xff102030 against
    // 0xff112032 gives 2.
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : { 0, 8, 16 })
            largest = std::max(
                largest, std::abs(static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff)));
    return largest;
}

TEST(UIWindowGtkTest, ShowsTheTreeAtItsClientSizeAsTheOffscreenRenderDoes)
{
    WindowFixture f;
    GdkWindow* native = gtk_widget_get_window(f.gtkWindow);
    EXPECT_EQ(gdk_window_get_width(native), 200);
    EXPECT_EQ(gdk_window_get_height(native), 120);
    const std::vector<Color> expected = offscreenRender(200, 120);
    // Starting at 256 makes the test fail if the comparison never runs.
    int difference = 256;
    pumpUntil([&] {
        difference = largestChannelDifference(f.screenshot(200, 120), expected);
        // A difference of at most 2 per channel allows for small rounding between the two render
        // paths.
        return difference <= 2;
    });
    EXPECT_LE(difference, 2);
}

TEST(UIWindowGtkTest, ClicksDoubleClicksAndWheelReachTheComponentUnderThePointer)
{
    WindowFixture f;
    int doubleClicks = 0;
    f.click.onDoubleClick.connect(f.token, [&](UIComponent&, MouseEvent&) {
        f.log.push_back("double");
        ++doubleClicks;
    });
    // This point lies in the red box.
    f.pointAt(50, 50);
    f.input.click(1);
    f.input.click(1);
    // Waiting for both the double click and four entries keeps the check from seeing a partial
    // log.
    ASSERT_TRUE(pumpUntil([&] { return doubleClicks == 1 && f.log.size() >= 4; }));
    // The second press is the double click: no press of its own before it.
    EXPECT_EQ(f.log, (std::vector<std::string> { "down", "up", "click", "double" }));

    f.log.clear();
    // X buttons 4 and 5 are the wheel's up and down notches, expected as y deltas of 1 and -1.
    f.input.click(4);
    f.input.click(5);
    ASSERT_TRUE(pumpUntil([&] { return f.log.size() >= 2; }));
    EXPECT_EQ(f.log, (std::vector<std::string> { "wheel:0,1", "wheel:0,-1" }));
}

TEST(UIWindowGtkTest, DragKeepsTheCaptureOutsideTheComponent)
{
    WindowFixture f;
    f.pointAt(50, 50);
    // The button stays down, so the pointer moves away while it is still pressed.
    f.input.button(1, true);
    ASSERT_TRUE(pumpUntil([&] { return f.logged("down"); }));
    // This point is outside the red box, so only the capture can keep the events going to it.
    f.pointAt(190, 110);
    ASSERT_TRUE(pumpUntil([&] { return f.logged("drag"); }));
    EXPECT_EQ(f.ui->getMouseCapture(), f.tree.red);
    f.input.button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return f.logged("up"); }));
    // A release away from the component ends the drag without a click.
    EXPECT_FALSE(f.logged("click"));
    EXPECT_EQ(f.ui->getMouseCapture(), nullptr);
}

TEST(UIWindowGtkTest, KeysReachTheFocusedComponentWithTheirOwnModifier)
{
    WindowFixture f;
    f.pointAt(50, 50);
    f.input.click(1);
    // The click is what gives the red box keyboard focus.
    ASSERT_TRUE(pumpUntil([&] { return f.ui->getFocus() == f.tree.red; }));
    // Ctrl pressed and released alone must still reach the component as a keyDown of its own.
    f.input.key(GDK_KEY_Control_L, true);
    f.input.key(GDK_KEY_Control_L, false);
    f.input.tap(GDK_KEY_a);
    f.input.key(GDK_KEY_Shift_L, true);
    f.input.tap(GDK_KEY_b);
    f.input.key(GDK_KEY_Shift_L, false);
    // A dead accent composes with the next letter; it is never a character of its own.
    f.input.tap(GDK_KEY_dead_acute);
    f.input.tap(GDK_KEY_e);
    // Three characters are expected, because the dead accent adds none of its own.
    ASSERT_TRUE(pumpUntil([&] { return f.typed.size() >= 3; }));
    EXPECT_EQ(f.typed, L"aB\u00e9");
    EXPECT_TRUE(f.logged("key:17/2"));
    EXPECT_TRUE(f.logged("key:65/0"));
    EXPECT_TRUE(f.logged("key:66/1"));

    // Tab moves focus on to the blue box.
    f.input.tap(GDK_KEY_Tab);
    ASSERT_TRUE(pumpUntil([&] { return f.ui->getFocus() == f.tree.blue; }));
}

TEST(UIWindowGtkTest, MenuHotkeyRunsItsItem)
{
    WindowFixture f;
    const ptr<OsMenu> bar = makePtr<OsMenu>();
    const ptr<OsMenu> file = makePtr<OsMenu>();
    const ptr<OsMenu> save = makePtr<OsMenu>();
    file->text = L"File";
    save->text = L"Save";
    // The only route to Save is its Ctrl+S hotkey; no menu is opened.
    save->hotkeys = { Hotkey { Modifiers::ctrl, letterKey('S') } };
    file->children = { save };
    bar->children = { file };
    int saves = 0;
    save->onTriggered.connect(f.token, [&saves] { ++saves; });
    EXPECT_TRUE(f.window->setMenu(bar));
    f.pointAt(50, 50);
    f.input.key(GDK_KEY_Control_L, true);
    f.input.tap(GDK_KEY_s);
    f.input.key(GDK_KEY_Control_L, false);
    ASSERT_TRUE(pumpUntil([&] { return saves == 1; }));
    // The hotkey is used up by the menu, so no "s" reaches the focused component.
    EXPECT_TRUE(f.typed.empty());
}

TEST(UIWindowGtkTest, ResizedWindowResizesTheRoot)
{
    WindowFixture f;
    gtk_window_resize(GTK_WINDOW(f.gtkWindow), 300, 200);
    ASSERT_TRUE(pumpUntil([&] { return f.ui->getRoot()->getSize() == (Size { 300, 200 }); }));
    // The render after the resize must cover the whole new client area.
    ASSERT_TRUE(pumpUntil([&] { return f.window->getLastRenderedRegion().bounds() == (IntRect { 0, 0, 300, 200 }); }));
}

TEST(UIWindowGtkTest, MoveSizeEndedFiresOnceWhenTheGeometryHasSettled)
{
    WindowFixture f;
    int ended = 0;
    f.window->moveSizeEnded.connect(f.token, [&](UIWindow&) { ++ended; });
    // Showing the window is no move.
    pumpUntil([] { return false; }, 600);
    EXPECT_EQ(ended, 0);
    gtk_window_resize(GTK_WINDOW(f.gtkWindow), 300, 200);
    ASSERT_TRUE(pumpUntil([&] { return ended > 0; }));
    // Pumping on after the first signal gives any second, late signal time to arrive, so the count
    // proves exactly one.
    pumpUntil([] { return false; }, 600);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(f.ui->getRoot()->getSize(), (Size { 300, 200 }));
}

TEST(UIWindowGtkTest, ChangedComponentRepaintsOnlyItsRectangle)
{
    WindowFixture f;
    f.tree.blue->setBackgroundColor(0xff00ff00);
    ASSERT_TRUE(pumpUntil([&] {
        // Only the blue box's rectangle is redrawn, not the whole window.
        return f.window->getLastRenderedRegion().bounds() == (IntRect { 120, 20, 180, 80 });
    }));
}

// Moves for a few frames, then stops asking for them.
class Animated : public UIComponent {
public:
    void animate() override
    {
        // Trace: the first call makes steps 1 and asks again, the second makes steps 2 and asks
        // again, the third makes steps 3 and stops asking.
        if (++steps < 3)
            requestAnimationFrame();
    }

    int steps = 0;
};

TEST(UIWindowGtkTest, AnimationAdvancesOnFramesAndStopsAskingWhenDone)
{
    WindowFixture f;
    const ptr<Animated> animated = makePtr<Animated>();
    f.ui->getRoot()->addChild(animated);
    int frames = 0;
    f.ui->frameDone.connect(f.token, [&frames](UI&) { ++frames; });
    animated->requestAnimationFrame();
    ASSERT_TRUE(pumpUntil([&] { return animated->steps == 3; }));
    const int framesAtRest = frames;
    // Five more frames with steps still at 3 show that animate is no longer called.
    ASSERT_TRUE(pumpUntil([&] { return frames >= framesAtRest + 5; }));
    EXPECT_EQ(animated->steps, 3);
}

TEST(UIWindowGtkTest, ClipboardTextRoundTripsThroughAnotherClient)
{
    WindowFixture f;
    // The peer is a separate X client, so the text really crosses the clipboard.
    test::ClipboardPeer peer;
    // Non-ASCII text checks the conversion from wide strings to UTF-8 in both directions.
    ASSERT_TRUE(setClipboardText(L"Grüße \u2318"));
    EXPECT_EQ(peer.read(), "Grüße \u2318");

    ASSERT_TRUE(peer.write("from xclip"));
    EXPECT_EQ(getClipboardText(), L"from xclip");
}

TEST(UIWindowGtkTest, DestroyedListenerMayDropTheLastReference)
{
    WindowFixture f;
    ptr<UIWindowGtk> holder = std::move(f.window);
    // The fixture gets a fresh window so its destructor has one of its own, while holder keeps the
    // only reference to the created one.
    f.window.reset(new UIWindowGtk);
    int destroyedCount = 0;
    holder->destroyed.connect(f.token, [&](UIWindow&) {
        ++destroyedCount;
        // Dropping the last reference inside the listener must not end the destroy call under it.
        holder.reset();
    });
    // destroy is called through a raw pointer, because holder is reset while the call is still
    // running.
    UIWindowGtk* raw = holder.get();
    raw->destroy();
    EXPECT_EQ(destroyedCount, 1);
    EXPECT_EQ(holder, nullptr);
}

TEST(UIWindowGtkTest, ModalLoopEndsWhenTheWindowIsDestroyed)
{
    WindowFixture f;
    // The idle callback runs only once runModal has started pumping, so close happens from inside
    // the modal loop.
    g_idle_add(
        [](gpointer window) -> gboolean {
            static_cast<UIWindowGtk*>(window)->close();
            return G_SOURCE_REMOVE;
        },
        f.window.get());
    f.window->runModal();
    EXPECT_FALSE(f.window->isCreated());
}

} // namespace
} // namespace vld
