// Start-up of the window program: the time from spawning it to its first
// presented frame and its resident memory (VmRSS) at that moment, and the
// time until the product list is presented, the median of ten starts. An
// empty GTK window of the same size, started the same way in the same run,
// is the yardstick:
//   startup first frame ms: <ours>
//   startup memory MB: <ours, MiB>
//   startup reference first frame ms: <empty GTK window>
//   startup reference memory MB: <empty GTK window>
//   startup speedup vs empty GTK window: <reference time / our time>
//   product list ms: <ours, until the product list>
//   product list speedup vs empty GTK window: <reference time / product list time>
//
// Both run on a private Xvfb (a display and authorisation cookie of its own,
// no TCP) without a window manager or compositor, so what is drawn into a
// window is what the screen shows. The frame is caught with the X DAMAGE
// extension: one damage object on the root window, made before anything is
// started, reports every drawing anywhere on the screen, so none can slip
// past between a window's creation and its watching. After each batch of
// drawing the screen under the mapped window with the program's title is
// read back: the first frame is presented at the drawing after which none of
// the root window's (unusual) colour is left in it. GDK gives its windows no
// server-side background, so mapping alone paints nothing, and a window
// moved before its first paint carries the root's colour along; only the
// program's own painting covers it.
//
// The product list is presented at the drawing after which the content area
// shows the list's own background: until then the loading overlay darkens it.
//
// The program runs in a root folder of its own whose data folder holds a
// cached catalogue, a logged-in session and stored settings; "--offlineMode"
// serves files from the cache only, "--skipUpdate" leaves out the self-update
// check, and "server.txt" sends the session request, the only one left, to a
// server of this process on 127.0.0.1.

#include "support/ScriptedHttpServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int starts = 10;
constexpr auto serverStartLimit = std::chrono::seconds(10);
constexpr auto frameLimit = std::chrono::seconds(20);
constexpr auto endLimit = std::chrono::seconds(5);

const char* const ourTitle = "Vostrelind Installer";
const char* const referenceTitle = "Empty GTK window";

// A released and a preview version, each with a few products: what a
// returning user's cache holds.
const char* const cachedCatalogue = R"({
  "releases": [
    {"version": 131328, "date": 1700000000, "notes": "Current release",
     "dependencies": {"redist": "redist-2.zip"},
     "plugins": [
       {"id": "core", "displayName": "Engine", "fileName": "Engine", "packageWindows": "core.zip",
        "formats": ["vst3", "aax"]},
       {"id": "comp", "displayName": "Compressor", "fileName": "Compressor", "packageWindows": "comp.zip",
        "packagePresets": "comp-presets.zip", "dependencies": ["redist"], "formats": ["vst3", "vst2", "aax"]},
       {"id": "verb", "displayName": "Reverb", "fileName": "Reverb", "packageWindows": "verb.zip",
        "free": "true", "formats": ["vst3"]}]},
    {"version": 131584, "date": 1710000000, "notes": "Preview", "preview": "true",
     "plugins": [
       {"id": "core", "displayName": "Engine", "fileName": "Engine", "packageWindows": "core-next.zip",
        "formats": ["vst3", "aax"]}]}
  ]
})";

const char* const loggedInSession = R"({
    "id": "startup-benchmark-session",
    "users": [{"email": "bench@example.test", "name": "Bench", "id": "1"}]
})";

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void writeText(const fs::path& path, const std::string& text, fs::perms permissions)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    fs::permissions(path, permissions);
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An Xauthority entry for any display: family "wild", no address, no number.
void writeAuthority(const fs::path& path)
{
    std::array<unsigned char, 16> cookie {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(cookie.data()), cookie.size());
    if (!random)
        throw std::runtime_error("cannot read /dev/urandom");
    std::string entry;
    const auto field = [&entry](const std::string& bytes) {
        entry += static_cast<char>(bytes.size() >> 8);
        entry += static_cast<char>(bytes.size() & 0xff);
        entry += bytes;
    };
    entry += "\xff\xff";
    field("");
    field("");
    field("MIT-MAGIC-COOKIE-1");
    field(std::string(cookie.begin(), cookie.end()));
    writeText(path, entry, fs::perms::owner_read | fs::perms::owner_write);
}

struct Launch {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    fs::path errorFile;
    // A descriptor the child keeps, beside standard input and output.
    int inheritedDescriptor = -1;
};

pid_t spawn(const Launch& launch)
{
    std::vector<char*> argv;
    for (const std::string& argument : launch.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : launch.environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, launch.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    const int failure = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0)
        throw std::runtime_error("cannot start " + launch.arguments[0] + ": " + std::strerror(failure));
    return child;
}

// The exit status once the child has ended, without waiting for it.
std::optional<int> endedStatus(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != child)
        return std::nullopt;
    return status;
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

// SIGTERM, then SIGKILL when it has not ended within the limit.
void endProcess(pid_t child)
{
    ::kill(child, SIGTERM);
    const Clock::time_point deadline = Clock::now() + endLimit;
    while (!endedStatus(child)) {
        if (Clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

double residentMegabytes(pid_t process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024;
    }
    throw std::runtime_error("no VmRSS for process " + std::to_string(process));
}

// Windows may vanish between an event and a question about them; such errors are answered by the events.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

class PrivateXServer {
public:
    explicit PrivateXServer(const fs::path& folder)
    {
        authority = folder / "xauthority";
        writeAuthority(authority);
        logFile = folder / "xvfb.log";
        int displayPipe[2];
        if (::pipe2(displayPipe, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        // Only the server keeps the write end.
        ::fcntl(displayPipe[1], F_SETFD, 0);
        Launch launch;
        launch.arguments = { "Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-auth", authority.string(),
            "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset" };
        for (char** variable = environ; *variable; ++variable)
            launch.environment.emplace_back(*variable);
        launch.errorFile = logFile;
        try {
            server = spawn(launch);
        } catch (...) {
            ::close(displayPipe[0]);
            ::close(displayPipe[1]);
            throw;
        }
        ::close(displayPipe[1]);
        const std::string number = readDisplayNumber(displayPipe[0]);
        ::close(displayPipe[0]);
        if (number.empty()) {
            stop();
            throw std::runtime_error("Xvfb did not start:\n" + readText(logFile));
        }
        name = ":" + number;
        ::setenv("XAUTHORITY", authority.c_str(), 1);
        display = XOpenDisplay(name.c_str());
        if (!display) {
            stop();
            throw std::runtime_error("cannot open the display of Xvfb (" + name + ")");
        }
        XSetErrorHandler(ignoreXError);
    }

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    ~PrivateXServer()
    {
        if (display)
            XCloseDisplay(display);
        stop();
    }

    Display* display = nullptr;
    std::string name;
    fs::path authority;

private:
    std::string readDisplayNumber(int descriptor) const
    {
        std::string number;
        const Clock::time_point deadline = Clock::now() + serverStartLimit;
        while (Clock::now() < deadline) {
            pollfd wait { descriptor, POLLIN, 0 };
            const int remaining = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (::poll(&wait, 1, std::max(remaining, 1)) <= 0)
                continue;
            char buffer[16];
            const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            if (got <= 0)
                return {};
            number.append(buffer, static_cast<std::size_t>(got));
            if (number.find('\n') != std::string::npos)
                return number.substr(0, number.find('\n'));
        }
        return {};
    }

    void stop()
    {
        if (server > 0)
            endProcess(server);
        server = -1;
    }

    fs::path logFile;
    pid_t server = -1;
};

// The whole screen, read through shared memory: a plain image request for a
// window-sized area takes tens of milliseconds, during which drawing would go unseen.
class ScreenCopy {
public:
    explicit ScreenCopy(Display* display)
        : display(display)
    {
        const int number = DefaultScreen(display);
        const Visual* visual = DefaultVisual(display, number);
        if (DefaultDepth(display, number) != 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00
            || visual->blue_mask != 0xff)
            throw std::runtime_error("the X server's screen is not 24-bit RGB");
        if (!XShmQueryExtension(display))
            throw std::runtime_error("the X server has no MIT-SHM extension");
        image = XShmCreateImage(display, DefaultVisual(display, number), 24, ZPixmap, nullptr, &segment,
            static_cast<unsigned>(DisplayWidth(display, number)),
            static_cast<unsigned>(DisplayHeight(display, number)));
        if (!image || image->bits_per_pixel != 32) {
            if (image)
                XDestroyImage(image);
            throw std::runtime_error("cannot make a 32-bit shared image of the screen");
        }
        segment.shmid
            = ::shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
        segment.shmaddr = segment.shmid < 0 ? nullptr : static_cast<char*>(::shmat(segment.shmid, nullptr, 0));
        if (!segment.shmaddr || segment.shmaddr == reinterpret_cast<char*>(-1)) {
            if (segment.shmid >= 0)
                ::shmctl(segment.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            throw std::runtime_error("cannot make a shared memory segment for the screen");
        }
        image->data = segment.shmaddr;
        segment.readOnly = False;
        XShmAttach(display, &segment);
        XSync(display, False);
        // Gone with the last detach, even if this process is killed.
        ::shmctl(segment.shmid, IPC_RMID, nullptr);
    }

    ScreenCopy(const ScreenCopy&) = delete;
    ScreenCopy& operator=(const ScreenCopy&) = delete;

    ~ScreenCopy()
    {
        XShmDetach(display, &segment);
        XSync(display, False);
        image->data = nullptr;
        XDestroyImage(image);
        ::shmdt(segment.shmaddr);
    }

    void read() const { XShmGetImage(display, DefaultRootWindow(display), image, 0, 0, AllPlanes); }
    const std::uint32_t* row(int y) const
    {
        return reinterpret_cast<const std::uint32_t*>(
            image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
    }
    int width() const { return image->width; }
    int height() const { return image->height; }

private:
    Display* display;
    XShmSegmentInfo segment {};
    XImage* image = nullptr;
};

struct Sample {
    double firstFrameMs;
    double memoryMegabytes;
    // Only when asked for.
    double productListMs = 0;
};

// Follows the top-level windows and every drawing on the screen.
class FrameWatcher {
public:
    explicit FrameWatcher(Display* display)
        : display(display)
        , root(DefaultRootWindow(display))
        , screen(display)
    {
        int errorBase = 0;
        if (!XDamageQueryExtension(display, &damageEventBase, &errorBase))
            throw std::runtime_error("the X server has no DAMAGE extension");
        XSetWindowBackground(display, root, unpaintedPixel);
        XClearWindow(display, root);
        XSelectInput(display, root, SubstructureNotifyMask);
        damage = XDamageCreate(display, root, XDamageReportRawRectangles);
        XSync(display, False);
    }

    FrameWatcher(const FrameWatcher&) = delete;
    FrameWatcher& operator=(const FrameWatcher&) = delete;

    ~FrameWatcher() { XDamageDestroy(display, damage); }

    Sample measure(const Launch& launch, const std::string& title, bool untilProductList)
    {
        drain();
        const Clock::time_point start = Clock::now();
        const pid_t child = spawn(launch);
        try {
            const auto isPainted = [this](Window window) { return isPaintedAllOver(window); };
            const auto [window, presented] = waitForFrame(child, title, launch.errorFile, isPainted);
            Sample sample { milliseconds(presented - start), residentMegabytes(child) };
            if (untilProductList) {
                const auto showsList = [this](Window window) { return showsProductList(window); };
                sample.productListMs
                    = milliseconds(waitForFrame(child, title, launch.errorFile, showsList).second - start);
            }
            endProcess(child);
            waitForDestruction(window);
            return sample;
        } catch (...) {
            endProcess(child);
            throw;
        }
    }

private:
    // The root window's colour. GDK's windows have no background of their
    // own, so until the program paints them they show what lay beneath, and
    // moving one copies that along: a window without this colour in it has
    // been painted all over.
    static constexpr unsigned long unpaintedPixel = 0x5a0a3c;

    // The drawing after which a mapped window of that title passes the test.
    template <class Test>
    std::pair<Window, Clock::time_point> waitForFrame(
        pid_t child, const std::string& title, const fs::path& errorFile, const Test& passes)
    {
        const Clock::time_point deadline = Clock::now() + frameLimit;
        for (;;) {
            std::optional<Clock::time_point> lastDrawing;
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == damageEventBase + XDamageNotify)
                    lastDrawing = Clock::now();
                else
                    track(event);
            }
            if (lastDrawing) {
                for (const Window window : mapped) {
                    if (titleOf(window) == title && passes(window))
                        return { window, *lastDrawing };
                }
            }
            if (const std::optional<int> status = endedStatus(child))
                throw std::runtime_error(
                    "the program " + describeStatus(*status) + " before its first frame:\n" + readText(errorFile));
            if (Clock::now() >= deadline)
                throw std::runtime_error("no frame of \"" + title + "\" within "
                    + std::to_string(std::chrono::seconds(frameLimit).count()) + " s:\n" + readText(errorFile));
            pollfd wait { ConnectionNumber(display), POLLIN, 0 };
            ::poll(&wait, 1, 2);
        }
    }

    bool isPaintedAllOver(Window window) const
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return false;
        const int left = std::max(attributes.x, 0);
        const int top = std::max(attributes.y, 0);
        const int right = std::min(attributes.x + attributes.width, screen.width());
        const int bottom = std::min(attributes.y + attributes.height, screen.height());
        if (right <= left || bottom <= top)
            return false;
        screen.read();
        for (int y = top; y < bottom; ++y) {
            const std::uint32_t* row = screen.row(y);
            if (std::any_of(
                    row + left, row + right, [](std::uint32_t pixel) { return (pixel & 0xffffff) == unpaintedPixel; }))
                return false;
        }
        return true;
    }

    // The product list's background, 0xff222222, left of its groups at half
    // the window's height; the loading overlay halves it.
    bool showsProductList(Window window) const
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return false;
        const int x = attributes.x + 10;
        const int y = attributes.y + attributes.height / 2;
        if (x < 0 || y < 0 || x >= screen.width() || y >= screen.height())
            return false;
        screen.read();
        return (screen.row(y)[x] & 0xffffff) == 0x222222;
    }

    // The next start must not find this one's window still on the screen.
    void waitForDestruction(Window window)
    {
        const Clock::time_point deadline = Clock::now() + endLimit;
        while (mapped.count(window) && Clock::now() < deadline) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                track(event);
            }
            pollfd wait { ConnectionNumber(display), POLLIN, 0 };
            ::poll(&wait, 1, 5);
        }
    }

    void track(const XEvent& event)
    {
        if (event.type == MapNotify && event.xmap.event == root)
            mapped.insert(event.xmap.window);
        else if (event.type == UnmapNotify && event.xunmap.event == root)
            mapped.erase(event.xunmap.window);
        else if (event.type == DestroyNotify && event.xdestroywindow.event == root)
            mapped.erase(event.xdestroywindow.window);
    }

    void drain()
    {
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            track(event);
        }
    }

    std::string titleOf(Window window) const
    {
        char* name = nullptr;
        if (!XFetchName(display, window, &name) || !name)
            return {};
        std::string title = name;
        XFree(name);
        return title;
    }

    Display* display;
    Window root;
    Damage damage = None;
    int damageEventBase = 0;
    ScreenCopy screen;
    std::set<Window> mapped;
};

std::vector<std::string> childEnvironment(const fs::path& root, const PrivateXServer& server)
{
    const fs::path home = root / "home";
    const fs::path runtime = root / "run";
    fs::create_directories(home);
    fs::create_directories(root / "tmp");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    return { "PATH=" + std::string(path ? path : "/usr/bin:/bin"), "LANG=C.UTF-8", "DISPLAY=" + server.name,
        "XAUTHORITY=" + server.authority.string(), "VOSTRELIND_ROOT=" + root.string(), "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(), "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(), "XDG_RUNTIME_DIR=" + runtime.string(),
        "TMPDIR=" + (root / "tmp").string(), "GDK_BACKEND=x11", "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1" };
}

// What a returning, logged-in user has in the data folder, laid out as the
// program leaves it; the session request goes to the server at that address.
void prepareDataFolder(const fs::path& root, const std::string& serverAddress)
{
    const fs::path data = root / "var" / "lib" / "Vostrelind";
    const fs::perms sharedFolder = fs::perms::all | fs::perms::sticky_bit;
    fs::create_directories(data);
    fs::permissions(data, sharedFolder);
    for (const char* name : { "cache", "banks", "presets", "dependencies" }) {
        fs::create_directory(data / name);
        fs::permissions(data / name, sharedFolder);
    }
    const fs::perms stateFile = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
        | fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    const fs::perms ownerOnly
        = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    writeText(data / "session", loggedInSession, stateFile);
    writeText(data / "vostreLind.conf", R"({"vst3_64_enabled": "true", "startMenu": "false"})", stateFile);
    // The download in the cache and the address override choose what is
    // loaded: honoured only when nobody else may write them.
    writeText(data / "cache" / "index.json", cachedCatalogue, ownerOnly);
    writeText(data / "server.txt", serverAddress + "\n", ownerOnly);
}

} // namespace

int main()
{
    char folderTemplate[] = "/tmp/vld-startup-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) {
        std::cerr << "startup benchmark: cannot make a scratch folder\n";
        return 1;
    }
    const fs::path scratch(folder);
    int exitCode = 0;
    try {
        if (::access(VLD_INSTALLER_EXECUTABLE, X_OK) != 0)
            throw std::runtime_error(std::string("the program is missing: ") + VLD_INSTALLER_EXECUTABLE);
        const vld::test::ScriptedHttpServer sessionServer([](const vld::test::RecordedRequest&) {
            vld::test::ScriptedReply reply;
            reply.body = std::string(R"({"session": )") + loggedInSession + "}";
            return reply;
        });
        const fs::path root = scratch / "root";
        prepareDataFolder(root, sessionServer.baseUrl());
        PrivateXServer server(scratch);
        FrameWatcher watcher(server.display);

        Launch ours;
        ours.arguments = { VLD_INSTALLER_EXECUTABLE, "--offlineMode", "--skipUpdate" };
        ours.environment = childEnvironment(root, server);
        ours.errorFile = scratch / "program.stderr";
        Launch reference;
        reference.arguments = { VLD_EMPTY_WINDOW_EXECUTABLE };
        reference.environment = ours.environment;
        reference.errorFile = scratch / "reference.stderr";

        std::vector<double> ourFrames, ourMemory, ourLists, referenceFrames, referenceMemory;
        // Alternating, so that a busy moment of the machine weighs on both.
        for (int round = 0; round < starts; ++round) {
            const Sample our = watcher.measure(ours, ourTitle, true);
            ourFrames.push_back(our.firstFrameMs);
            ourMemory.push_back(our.memoryMegabytes);
            ourLists.push_back(our.productListMs);
            const Sample empty = watcher.measure(reference, referenceTitle, false);
            referenceFrames.push_back(empty.firstFrameMs);
            referenceMemory.push_back(empty.memoryMegabytes);
        }
        std::printf("startup first frame ms: %.1f\n", median(ourFrames));
        std::printf("startup memory MB: %.1f\n", median(ourMemory));
        std::printf("startup reference first frame ms: %.1f\n", median(referenceFrames));
        std::printf("startup reference memory MB: %.1f\n", median(referenceMemory));
        std::printf("startup speedup vs empty GTK window: %.2f\n", median(referenceFrames) / median(ourFrames));
        std::printf("product list ms: %.1f\n", median(ourLists));
        std::printf("product list speedup vs empty GTK window: %.2f\n", median(referenceFrames) / median(ourLists));
    } catch (const std::exception& error) {
        std::cerr << "startup benchmark: " << error.what() << "\n";
        exitCode = 1;
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return exitCode;
}
