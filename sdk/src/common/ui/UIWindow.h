#pragma once
// A window that shows one UI: a top-level, pop-up or child window of the
// platform's window system. Every operation has a base behaviour for a window
// that the platform cannot make (false, zero, empty); the platform hosts
// override what they can do. The UI calls the pointer operations, and the
// frame ticker drives the frames.
//
// Main thread only. Listeners and the platform's callbacks hold the window weakly.

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/system/Result.h"
#include "common/ui/Modifiers.h"
#include "common/ui/graphics/Point.h"
#include "common/ui/graphics/Size.h"

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vld {

class Image;
class OsMenu;
class ThreadCallback;
class UI;

namespace socialapi {
class StreamPreset;
}

class UIWindow : public SharedFromRaw {
public:
    enum class WindowType : int {
        // Caption, system menu and close box.
        normal = 0,
        // No frame; per-pixel alpha where the screen composites.
        layeredPopup = 1,
        // Inside the parent window.
        child = 2,
        // Caption only.
        captioned = 3,
    };

    enum WindowFlag : int {
        resizable = 1,
        // Not shown by create, and not following the owner's visibility until shown.
        startHidden = 2,
        dropShadow = 4,
        topMost = 16,
    };
    using WindowFlags = int;

    // Connects the window's own close listener: a close destroys the window
    // while destroyOnClose is 1.
    UIWindow();
    UIWindow(const UIWindow&) = delete;
    UIWindow& operator=(const UIWindow&) = delete;
    virtual ~UIWindow() = default;

    // The user or close() asked to close; the window stays until someone destroys it.
    Event<UIWindow&> closeRequested;
    Event<UIWindow&> destroyed;
    // Every 10 ms while the window exists.
    Event<UIWindow&> timerTick;
    // The user finished moving or resizing the window.
    Event<UIWindow&> moveSizeEnded;
    // The freshly read modifier state, at every input refresh.
    Event<Modifiers> modifiersRefreshed;
    // After every doFileDrag, once its drag has ended.
    Event<> dragFinished;

    // 1 destroys the window on a close request; pop-up hosts set 0 and hide it themselves.
    void setDestroyOnClose(int destroy) { destroyOnClose = destroy; }

    virtual bool setTitle(const std::wstring& title);
    // The name of an icon among the program's resources; a missing icon is ignored.
    virtual bool setIcon(const std::wstring& name);
    // The menu bar's tree; kept also before create.
    virtual bool setMenu(const ptr<OsMenu>& menu);
    virtual bool bringToFront();
    virtual bool centerOnMonitor();
    virtual bool centerOverWindow(void* other);
    virtual bool close();
    virtual bool minimize();
    virtual bool restore();
    virtual bool maximize();
    virtual bool isMinimized();
    // Moves the window fully onto the monitor under the client point (in
    // logical units), or under the window without one.
    virtual bool keepInsideMonitor(std::optional<Point> clientPoint);

    // A new window of the same platform kind, not created yet; null where the platform makes none.
    virtual ptr<UIWindow> makeWindow() const;
    // Makes the platform window for the UI; parent is the owner's native handle or null.
    virtual void create(WindowType type, WindowFlags flags, void* parent, ptr<UI> ui);
    virtual void destroy();
    virtual bool isCreated() const;
    // Runs the main loop until the window is destroyed (or the program quits),
    // with the owner's whole window chain disabled.
    virtual int runModal();
    virtual void show();
    virtual void hide();

    // Client logical units to screen pixels.
    virtual Point clientToScreen(Point clientPoint);
    virtual Point getScreenPosition();
    virtual void setScreenPosition(Point screenPosition);
    // (FLT_MAX, FLT_MAX) when unknown.
    virtual Size getMonitorSize();
    // The work area (the monitor less the desktop's panels) of the monitor
    // the window is on, or opens on before it is created, in window pixels;
    // (FLT_MAX, FLT_MAX) when unknown.
    virtual Size getWorkAreaSize();
    // The client size of the normal (not minimised or maximised) placement.
    virtual Size getRestoredClientSize();
    virtual void* getNativeHandle() const;
    // Window pixels per logical unit at zoom 1.
    virtual float getScale() const;
    // Read by the next create.
    virtual void setPerMonitorDpi(bool perMonitor);
    // Hands the key events of this window to its owner.
    virtual void setForwardKeys(bool forward);

    // The desktop's dialogs over this window; an empty path when cancelled.
    // The open and save dialogs show one filter: the description, matching
    // "*." and the extension; the save dialog adds the extension to a name
    // typed without one, and asks before replacing a file.
    virtual boost::filesystem::path browseForFolder(const std::wstring& title);
    virtual boost::filesystem::path openFileDialog(
        const std::wstring& description, const std::wstring& extension, const std::wstring& title);
    virtual boost::filesystem::path saveFileDialog(const std::wstring& defaultName, const std::wstring& description,
        const std::wstring& extension, const std::wstring& title);

    // Drags out of the window, started while the left button is held; each
    // returns once the drag has ended. The callback (when given) is
    // requested at a drop. A drag the user cancels is a success.
    virtual Result<> doFileDrag(
        const ptr<ThreadCallback>& dropCallback, const std::vector<boost::filesystem::path>& files, const Image& image);
    // The presets are offered as files once a drop target asks for them.
    virtual Result<> doFileDrag(const ptr<ThreadCallback>& dropCallback,
        const std::vector<ptr<socialapi::StreamPreset>>& presets, const Image& image);
    // Internal: the files go only to the program's own windows, which may take them as a move.
    virtual Result<> doFileDrag(
        const ptr<ThreadCallback>& dropCallback, const std::vector<boost::filesystem::path>& files, bool internal);

    virtual ptr<UI> getUI() const = 0;
    virtual void setCursorVisible(bool visible) = 0;
    // In window pixels.
    virtual void setCursorPosition(Point position) = 0;
    // Whether the window holds a locked pointer in place by itself; otherwise
    // the UI puts the cursor back after every move.
    virtual bool keepsPointerLocked() const = 0;
    virtual void setPointerLocked(bool locked) = 0;

    // One animation frame: the UI's frame step, its update pass, then presenting the dirty area.
    virtual void frame(float elapsedSeconds) = 0;

protected:
    int destroyOnClose = 1;
};

} // namespace vld
