/*
 * Gives the base window the behaviour of a platform that cannot make a window. Queries answer
 * false, zero, null, a scale of 1, an empty path, (-1, -1) for the restored size or (FLT_MAX,
 * FLT_MAX) for monitor sizes. Actions do nothing, and every file drag fails with a not-implemented
 * error. Only the constructor has logic: it listens to the window's own closeRequested and
 * destroys the window when destroyOnClose is 1.
 */
#include "common/ui/UIWindow.h"

#include <cfloat>

namespace vld {

namespace {

// The default source_location is taken at the call site, so each error points at the doFileDrag
// overload that returned it.
Error notImplemented(std::source_location location = std::source_location::current())
{
    return Error(L"doFileDrag not implemented", location);
}

} // namespace

UIWindow::UIWindow()
{
    closeRequested.connect(boost::shared_from_raw(this), [this](UIWindow&) {
        // destroyOnClose is read at each request, so a later setDestroyOnClose(0) takes effect for
        // later closes.
        if (destroyOnClose == 1)
            destroy();
    });
}

bool UIWindow::setTitle(const std::wstring&)
{
    return false;
}
bool UIWindow::setIcon(const std::wstring&)
{
    return false;
}
bool UIWindow::setMenu(const ptr<OsMenu>&)
{
    return false;
}
bool UIWindow::bringToFront()
{
    return false;
}
bool UIWindow::centerOnMonitor()
{
    return false;
}
bool UIWindow::centerOverWindow(void*)
{
    return false;
}
bool UIWindow::close()
{
    return false;
}
bool UIWindow::minimize()
{
    return false;
}
bool UIWindow::restore()
{
    return false;
}
bool UIWindow::maximize()
{
    return false;
}
bool UIWindow::isMinimized()
{
    return false;
}
bool UIWindow::keepInsideMonitor(std::optional<Point>)
{
    return false;
}
ptr<UIWindow> UIWindow::makeWindow() const
{
    return nullptr;
}

void UIWindow::create(WindowType, WindowFlags, void*, ptr<UI>) { }
void UIWindow::destroy() { }
bool UIWindow::isCreated() const
{
    return false;
}
int UIWindow::runModal()
{
    return 0;
}
void UIWindow::show() { }
void UIWindow::hide() { }
Point UIWindow::clientToScreen(Point)
{
    return {};
}
Point UIWindow::getScreenPosition()
{
    return {};
}
void UIWindow::setScreenPosition(Point) { }
Size UIWindow::getMonitorSize()
{
    // FLT_MAX in both axes marks the size as unknown.
    return { FLT_MAX, FLT_MAX };
}
Size UIWindow::getWorkAreaSize()
{
    return { FLT_MAX, FLT_MAX };
}
Size UIWindow::getRestoredClientSize()
{
    // Negative in both axes, unlike the FLT_MAX of the monitor queries.
    return { -1, -1 };
}
void* UIWindow::getNativeHandle() const
{
    return nullptr;
}
float UIWindow::getScale() const
{
    // One window pixel per logical unit.
    return 1.0f;
}
void UIWindow::setPerMonitorDpi(bool) { }
void UIWindow::setForwardKeys(bool) { }

boost::filesystem::path UIWindow::browseForFolder(const std::wstring&)
{
    return {};
}
boost::filesystem::path UIWindow::openFileDialog(const std::wstring&, const std::wstring&, const std::wstring&)
{
    return {};
}
boost::filesystem::path UIWindow::saveFileDialog(
    const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&)
{
    return {};
}
Result<> UIWindow::doFileDrag(const ptr<ThreadCallback>&, const std::vector<boost::filesystem::path>&, const Image&)
{
    return notImplemented();
}
Result<> UIWindow::doFileDrag(
    const ptr<ThreadCallback>&, const std::vector<ptr<socialapi::StreamPreset>>&, const Image&)
{
    return notImplemented();
}
Result<> UIWindow::doFileDrag(const ptr<ThreadCallback>&, const std::vector<boost::filesystem::path>&, bool)
{
    return notImplemented();
}

} // namespace vld
