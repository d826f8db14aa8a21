#include "WindowTestTree.h"
#include "XTestInput.h"

#include "common/system/ThreadCallback.h"
#include "common/ui/MetaModeFilter.h"
#include "common/ui/OSDragDropMetaModePayload.h"
#include "common/ui/StreamPreset.h"
#include "common/ui/graphics/Image.h"
#include "linux/ui/UIWindowGtk.h"
#include "support/ChildProcess.h"
#include "support/FileContent.h"
#include "support/MainLoop.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vld {
namespace {

using test::pumpUntil;

// Takes part in file drags: an accepting spot offers the drop while the
// pointer is over it; every spot records the drops that reach it.
struct DropSpot {
    DropSpot(const ptr<UIComponent>& component, bool accepting)
    {
        if (accepting)
            component->setStyle<styles::MetaModeFilter<OSDragDropMetaModePayload>>(true);
        const auto offer = [](MouseEvent& event, bool over) {
            if (const auto payload = boost::dynamic_pointer_cast<OSDragDropMetaModePayload>(event.payload)) {
                payload->overTarget = over;
                payload->acceptsDrop = over;
            }
        };
        component->mouseEventSlot(MouseEventType::move, EventPhase::targetAndBubbling)
            .connect(token, [offer](MouseEvent& event) { offer(event, true); });
        component->mouseEventSlot(MouseEventType::leave, EventPhase::targetAndBubbling)
            .connect(token, [offer](MouseEvent& event) { offer(event, false); });
        component->mouseEventSlot(MouseEventType::buttonUp, EventPhase::targetAndBubbling)
            .connect(token, [this](MouseEvent& event) {
                if (const auto payload = boost::dynamic_pointer_cast<OSDragDropMetaModePayload>(event.payload)) {
                    payload->dropHandled = true;
                    drops.push_back(payload->files);
                    if (onDrop)
                        onDrop(payload->files);
                }
            });
    }

    ptr<int> token = makePtr<int>();
    std::vector<std::vector<boost::filesystem::path>> drops;
    std::function<void(const std::vector<boost::filesystem::path>&)> onDrop;
};

// The test tree in a window at a screen position: the red box accepts file
// drops, the blue box refuses them.
struct DropWindow {
    explicit DropWindow(Point position)
        : ui(makePtr<UI>())
        , tree(ui)
        , window(new UIWindowGtk)
        , accepting(tree.red, true)
        , refusing(tree.blue, false)
    {
        window->create(UIWindow::WindowType::normal, 0, nullptr, ui);
        window->setScreenPosition(position);
        gtkWindow = static_cast<GtkWidget*>(window->getNativeHandle());
        ui->getRoot()
            ->mouseEventSlot(MouseEventType::buttonDown, EventPhase::capturing)
            .connect(token, [this](MouseEvent&) { ++presses; });
        pumpUntil([this, position] {
            GdkWindow* native = gtk_widget_get_window(gtkWindow);
            return gdk_window_is_viewable(native) && gdk_window_get_width(native) == 200
                && window->clientToScreen({ 0, 0 }) == position;
        });
    }
    ~DropWindow()
    {
        window->destroy();
        test::pumpPending();
    }

    // The screen position of a point of the tree.
    std::pair<int, int> screenPoint(float x, float y)
    {
        const Point screen = window->clientToScreen({ x, y });
        return { static_cast<int>(screen.x), static_cast<int>(screen.y) };
    }

    // The point of the tree at a screen position the window covers.
    std::optional<Point> treePoint(std::pair<int, int> screen) const
    {
        const Point origin = window->clientToScreen({ 0, 0 });
        const Point point { static_cast<float>(screen.first) - origin.x, static_cast<float>(screen.second) - origin.y };
        if (point.x < 0 || point.y < 0 || point.x >= 200 || point.y >= 120)
            return std::nullopt;
        return point;
    }

    // Whether the window holds the files of a drag with the pointer at the
    // point: what the component there offers is then settled.
    bool holdsFilesAt(Point point) const { return ui->getMetaModePayload() && ui->getPointerPosition() == point; }

    ptr<UI> ui;
    test::WindowTestTree tree;
    ptr<UIWindowGtk> window;
    GtkWidget* gtkWindow = nullptr;
    DropSpot accepting;
    DropSpot refusing;
    ptr<int> token = makePtr<int>();
    int presses = 0;
};

bool payloadIsOffered(const UI& ui)
{
    const auto payload = boost::dynamic_pointer_cast<OSDragDropMetaModePayload>(ui.getMetaModePayload());
    return payload && payload->overTarget && payload->acceptsDrop;
}

// The steps of a hand's glide from one screen point to another, the last one on it.
constexpr int glideSteps = 8;
std::pair<int, int> glideStep(std::pair<int, int> from, std::pair<int, int> to, int step)
{
    return { from.first + (to.first - from.first) * step / glideSteps,
        from.second + (to.second - from.second) * step / glideSteps };
}

// Moves the pointer there in small steps, as a hand would, during a drag.
// Over a window of this process each step waits until the window has
// answered the drag there (or the drag has ended): the drag's source sends
// the next position only after that answer, and a move that comes before it
// would be lost to the window.
void glide(test::XTestInput& input, std::pair<int, int> from, std::pair<int, int> to,
    const std::vector<DropWindow*>& windows, const std::function<bool()>& dragEnded)
{
    for (int step = 1; step <= glideSteps; ++step) {
        const std::pair<int, int> at = glideStep(from, to, step);
        input.moveTo(at.first, at.second);
        bool answered = false;
        for (DropWindow* window : windows)
            if (const std::optional<Point> point = window->treePoint(at)) {
                EXPECT_TRUE(pumpUntil([&] { return dragEnded() || window->ui->getPointerPosition() == *point; }));
                answered = true;
            }
        if (answered)
            gdk_display_sync(gdk_display_get_default());
        else
            pumpUntil([] { return false; }, 30);
    }
}

// Reaps the process once it has ended.
bool reaped(int processId, bool& exited)
{
    int status = 0;
    exited = exited || waitpid(processId, &status, WNOHANG) == processId;
    return exited;
}

// Releases the left button once what this process told the drag's other
// end (whether it takes the drop) has reached the X server: a release that
// overtook it would end the drag on the answer before.
void letGo(test::XTestInput& input)
{
    gdk_display_sync(gdk_display_get_default());
    input.button(1, false);
}

// Whether the marker file that a helper program writes says that.
bool markerSays(const boost::filesystem::path& marker, const std::string& state)
{
    return boost::filesystem::exists(marker) && test::readFile(marker) == state;
}

// Drags the file from another program's window onto the point of the tree,
// holds the pointer still there until the files have arrived, and drops them.
void dropFromAnotherProgram(DropWindow& target, const boost::filesystem::path& file, Point point, bool offered)
{
    const boost::filesystem::path marker = test::makeScratchFolder("drag-source") / "state";
    const int source = test::startHelper("gtk_drag_source", { file.string(), "600", "500", marker.string() });
    ASSERT_GT(source, 0);
    ASSERT_TRUE(pumpUntil([&] { return markerSays(marker, "shown"); }));
    test::XTestInput input;
    input.moveTo(650, 550);
    input.button(1, true);
    bool exited = false;
    const std::function<bool()> dragEnded = [&] { return reaped(source, exited); };
    // Motion before the drag holds the pointer would be lost to it.
    if (pumpUntil([&] { return markerSays(marker, "dragging"); })) {
        glide(input, { 650, 550 }, target.screenPoint(point.x, point.y), { &target }, dragEnded);
        EXPECT_TRUE(pumpUntil([&] { return target.holdsFilesAt(point); }));
        EXPECT_EQ(payloadIsOffered(*target.ui), offered);
    } else {
        ADD_FAILURE() << "the other program's drag did not start";
    }
    // Whatever failed, the button goes up: the drag ends, and the next one starts afresh.
    letGo(input);
    EXPECT_TRUE(pumpUntil([&] { return dragEnded() && !target.ui->getMetaModePayload(); }));
}

TEST(DragDropGtkTest, FileFromAnotherProgramReachesTheAcceptingComponentOnly)
{
    test::StaticWindowScope staticWindow;
    const boost::filesystem::path file = test::makeScratchFolder("drop") / "Preset \xc3\xa4 #1.vstpreset";
    test::writeFile(file, "preset");
    DropWindow target({ 40, 40 });

    dropFromAnotherProgram(target, file, { 60, 50 }, true);
    ASSERT_EQ(target.accepting.drops.size(), 1u);
    EXPECT_EQ(target.accepting.drops[0], std::vector<boost::filesystem::path> { file });

    dropFromAnotherProgram(target, file, { 150, 50 }, false);
    EXPECT_TRUE(target.refusing.drops.empty());
    EXPECT_EQ(target.accepting.drops.size(), 1u);
}

// A preset whose bytes are ready once its transfer has started.
class ReadyPreset : public socialapi::StreamPreset {
public:
    ReadyPreset(std::wstring name, std::string bytes)
        : name(std::move(name))
        , bytes(std::move(bytes))
    {
    }
    std::wstring getFileName() const override { return name; }
    std::uint64_t getSize() const override { return bytes.size(); }
    bool hasStartedTransfer() const override { return started; }
    void startTransfer() override { started = true; }
    bool hasFailed() const override { return false; }
    bool isDataReady() const override { return started; }
    std::size_t read(char* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, bytes.size() - position);
        std::copy_n(bytes.data() + position, count, buffer);
        position += count;
        return count;
    }
    void abandon() override { abandoned = true; }

    bool abandoned = false;

private:
    std::wstring name;
    std::string bytes;
    bool started = false;
    std::size_t position = 0;
};

struct HandDrag {
    Result<> result;
    // The drag went on until the hand gave up holding the button.
    bool heldTooLong = false;
};

// Presses the left button on the window's point, once the window has seen the press.
void pressOn(test::XTestInput& input, DropWindow& window, std::pair<int, int> point)
{
    input.moveTo(point.first, point.second);
    const int presses = window.presses;
    input.button(1, true);
    EXPECT_TRUE(pumpUntil([&] { return window.presses > presses; }));
}

// The drawing area that shows the window's tree: the widget that drags start from.
GtkWidget* drawingAreaOf(GtkWidget* window)
{
    GtkWidget* area = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(window))));
    for (GList* child = children; child; child = child->next)
        if (GTK_IS_DRAWING_AREA(child->data))
            area = GTK_WIDGET(child->data);
    g_list_free(children);
    return area;
}

// A drag out of the source window by hand: the button goes down on the
// source point and the drag starts; from inside the drag's own loop the hand
// glides to the target point over the windows on its way. There it lets go
// once mayRelease holds, or, without one, keeps the button down and lets go
// only after a long while.
HandDrag dragByHand(DropWindow& source, std::pair<int, int> from, std::pair<int, int> to,
    const std::vector<DropWindow*>& windows, const std::function<bool()>& mayRelease,
    const std::function<Result<>()>& drag)
{
    HandDrag outcome;
    test::XTestInput input;
    pressOn(input, source, from);
    bool dragEnded = false;
    GtkWidget* area = drawingAreaOf(source.gtkWindow);
    const gulong endHandler = g_signal_connect(area, "drag-end",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer ended) { *static_cast<bool*>(ended) = true; }),
        &dragEnded);
    bool moved = false;
    guint giveUp = 0;
    std::function<void()> hand = [&] {
        moved = true;
        glide(input, from, to, windows, [&] { return dragEnded; });
        if (mayRelease) {
            EXPECT_TRUE(pumpUntil(mayRelease));
            letGo(input);
            return;
        }
        giveUp = g_timeout_add(
            5000,
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                test::XTestInput().button(1, false);
                return G_SOURCE_REMOVE;
            },
            &outcome.heldTooLong);
    };
    // The hand moves once the drag runs its loop.
    const guint handSource = g_idle_add(
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        &hand);
    outcome.result = drag();
    input.button(1, false);
    g_signal_handler_disconnect(area, endHandler);
    if (!moved)
        g_source_remove(handSource);
    if (giveUp && !outcome.heldTooLong)
        g_source_remove(giveUp);
    return outcome;
}

// Lets go over the window's point once the component there offers the drop.
std::function<bool()> offeredAt(DropWindow& target, Point point)
{
    return [&target, point] { return target.holdsFilesAt(point) && payloadIsOffered(*target.ui); };
}

TEST(DragDropGtkTest, PresetDraggedOutArrivesAsAFileWithTheOfferedBytes)
{
    test::StaticWindowScope staticWindow;
    DropWindow source({ 40, 40 });
    // On the way to the target: a window that asks for the data too.
    DropWindow passed({ 380, 170 });
    DropWindow target({ 700, 300 });
    std::string offered;
    for (int i = 0; i < 300000; ++i)
        offered += static_cast<char>(i * 7 % 251);
    const ptr<ReadyPreset> preset = makePtr<ReadyPreset>(L"Warm Pad.vstpreset", offered);
    std::string received;
    boost::filesystem::path receivedPath;
    target.accepting.onDrop = [&](const std::vector<boost::filesystem::path>& files) {
        ASSERT_EQ(files.size(), 1u);
        receivedPath = files[0];
        received = test::readFile(files[0]);
    };
    const ptr<ThreadCallback> dropped = makePtr<ThreadCallback>();
    bool dropReported = false;
    const ptr<int> token = makePtr<int>();
    dropped->event().connect(token, [&] { dropReported = true; });
    bool finished = false;
    source.window->dragFinished.connect(token, [&] { finished = true; });
    int passedPayloads = 0;
    passed.ui->dragStarted.connect(token, [&](const ptr<MetaModePayload>&) { ++passedPayloads; });

    const Image icon(16, 16);
    const HandDrag drag
        = dragByHand(source, source.screenPoint(60, 50), target.screenPoint(60, 50), { &source, &passed, &target },
            offeredAt(target, { 60, 50 }), [&] { return source.window->doFileDrag(dropped, { preset }, icon); });
    EXPECT_TRUE(drag.result.ok());
    EXPECT_TRUE(finished);
    // Both windows got the files; the second reader still finds every byte.
    EXPECT_EQ(passedPayloads, 1);
    EXPECT_EQ(receivedPath.filename(), "Warm Pad.vstpreset");
    EXPECT_TRUE(received == offered);
    EXPECT_FALSE(preset->abandoned);
    EXPECT_TRUE(pumpUntil([&] { return dropReported; }));
}

// A preset whose bytes are ready a while after its transfer started, as a
// download's would be.
class SlowPreset : public ReadyPreset {
public:
    using ReadyPreset::ReadyPreset;
    void startTransfer() override
    {
        ReadyPreset::startTransfer();
        readyAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    }
    bool isDataReady() const override { return hasStartedTransfer() && std::chrono::steady_clock::now() >= readyAt; }

private:
    std::chrono::steady_clock::time_point readyAt;
};

// A hand on a thread of its own, for a drag whose source turns its loop only
// while it waits for data: glides from one screen point to another and lets
// go once mayRelease holds, or after 20 seconds.
class HandThread {
public:
    HandThread(std::pair<int, int> from, std::pair<int, int> to, std::function<bool()> mayRelease)
        : thread([from, to, mayRelease] {
            test::XTestInput input;
            for (int step = 1; step <= glideSteps; ++step) {
                const std::pair<int, int> at = glideStep(from, to, step);
                input.moveTo(at.first, at.second);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!mayRelease() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            input.button(1, false);
        })
    {
    }
    HandThread(const HandThread&) = delete;
    HandThread& operator=(const HandThread&) = delete;
    ~HandThread() { thread.join(); }

private:
    std::thread thread;
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

// Another program asks for the files while the source still waits for the
// presets it asked for first (on the first motion over the source window):
// both are answered once the presets are there, and presets that share a
// name arrive as two files.
TEST(DragDropGtkTest, SlowPresetsReachAnotherProgramEachAsAFileOfItsOwn)
{
    test::StaticWindowScope staticWindow;
    DropWindow source({ 40, 40 });
    const boost::filesystem::path scratch = test::makeScratchFolder("drop-target");
    const boost::filesystem::path marker = scratch / "state";
    const boost::filesystem::path dropped = scratch / "dropped";
    const int target = test::startHelper("gtk_drop_target", { "700", "300", marker.string(), dropped.string() });
    ASSERT_GT(target, 0);
    ASSERT_TRUE(pumpUntil([&] { return markerSays(marker, "shown"); }));
    const std::vector<ptr<SlowPreset>> presets { makePtr<SlowPreset>(L"Warm Pad.vstpreset", "first pad"),
        makePtr<SlowPreset>(L"Warm Pad.vstpreset", "second pad") };
    const ptr<ThreadCallback> dropCallback = makePtr<ThreadCallback>();
    bool dropReported = false;
    const ptr<int> token = makePtr<int>();
    dropCallback->event().connect(token, [&] { dropReported = true; });

    test::XTestInput input;
    const std::pair<int, int> from = source.screenPoint(60, 50);
    pressOn(input, source, from);
    Result<> result;
    {
        HandThread hand(from, { 775, 375 }, [&] { return markerSays(marker, "offered"); });
        result = source.window->doFileDrag(dropCallback, { presets[0], presets[1] }, Image(16, 16));
    }

    EXPECT_TRUE(result.ok());
    bool exited = false;
    if (!pumpUntil([&] { return reaped(target, exited); })) {
        ::kill(target, SIGKILL);
        pumpUntil([&] { return reaped(target, exited); });
        FAIL() << "the drop target did not get the drop";
    }
    const std::vector<std::string> files = lines(test::readFile(dropped));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(boost::filesystem::path(files[0]).filename(), "Warm Pad.vstpreset");
    EXPECT_EQ(boost::filesystem::path(files[1]).filename(), "Warm Pad (2).vstpreset");
    EXPECT_EQ(test::readFile(files[0]), "first pad");
    EXPECT_EQ(test::readFile(files[1]), "second pad");
    for (const ptr<SlowPreset>& preset : presets)
        EXPECT_FALSE(preset->abandoned);
    EXPECT_TRUE(pumpUntil([&] { return dropReported; }));
}

TEST(DragDropGtkTest, InternalDragOnItsOwnWindowMovesUnlessCtrlIsHeld)
{
    test::StaticWindowScope staticWindow;
    DropWindow window({ 40, 40 });
    const boost::filesystem::path file = test::makeScratchFolder("internal-effect") / "Moved.fxp";
    test::writeFile(file, "moved");
    GdkDragAction chosen {};
    const gulong ended = g_signal_connect(drawingAreaOf(window.gtkWindow), "drag-end",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer action) {
            *static_cast<GdkDragAction*>(action) = gdk_drag_context_get_selected_action(context);
        }),
        &chosen);
    test::XTestInput keys;
    for (const bool ctrl : { false, true }) {
        if (ctrl)
            keys.key(GDK_KEY_Control_L, true);
        const HandDrag drag = dragByHand(window, window.screenPoint(150, 50), window.screenPoint(60, 50), { &window },
            offeredAt(window, { 60, 50 }), [&] { return window.window->doFileDrag(nullptr, { file }, true); });
        if (ctrl)
            keys.key(GDK_KEY_Control_L, false);
        EXPECT_TRUE(drag.result.ok());
        EXPECT_EQ(chosen, ctrl ? GDK_ACTION_COPY : GDK_ACTION_MOVE) << "ctrl " << ctrl;
    }
    ASSERT_EQ(window.accepting.drops.size(), 2u);
    EXPECT_EQ(window.accepting.drops[1], std::vector<boost::filesystem::path> { file });
    g_signal_handler_disconnect(drawingAreaOf(window.gtkWindow), ended);
}

// A preset whose transfer fails once started.
class FailingPreset : public ReadyPreset {
public:
    FailingPreset()
        : ReadyPreset(L"Lost.vstpreset", "never")
    {
    }
    bool hasFailed() const override { return hasStartedTransfer(); }
    bool isDataReady() const override { return false; }
};

TEST(DragDropGtkTest, FailedPresetTransferEndsTheDragAsAborted)
{
    test::StaticWindowScope staticWindow;
    DropWindow source({ 40, 40 });
    DropWindow target({ 400, 300 });
    const ptr<FailingPreset> preset = makePtr<FailingPreset>();
    // The hand holds the button over the target: the failed transfer alone ends the drag.
    const HandDrag drag = dragByHand(source, source.screenPoint(60, 50), target.screenPoint(60, 50),
        { &source, &target }, nullptr, [&] { return source.window->doFileDrag(nullptr, { preset }, Image()); });
    EXPECT_FALSE(drag.result.ok());
    EXPECT_FALSE(drag.heldTooLong);
    EXPECT_TRUE(preset->abandoned);
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(target.accepting.drops.empty());
    EXPECT_EQ(target.ui->getMetaModePayload(), nullptr);
}

TEST(DragDropGtkTest, DragImageKeepsEveryRowOfASurfaceWithWideRows)
{
    // Rows wider than the pixels: a copy that ignores the row stride shears the image.
    const int width = 5, height = 4, stride = width * 4 + 24;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<std::uint32_t*>(pixels.data() + y * stride)[x] = 0xff000000u | (y << 16) | x;
    const Image padded
        = Image::adopt(cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, stride));
    ASSERT_FALSE(padded.isNull());
    const Image icon = padded.copy();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(icon.pixel(x, y), 0xff000000u | (y << 16) | x) << x << "," << y;
}

} // namespace
} // namespace vld
