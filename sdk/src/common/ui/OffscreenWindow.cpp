/*
 * Drives a UI without a display. The window registers itself with the UI and collects the regions
 * the UI reports dirty. On each pump it runs the UI's update pass, then renders only the collected
 * area into an image back buffer. The buffer follows the UI's pixel size and is remade when that
 * size changes. A frame advances animations first and then pumps.
 */
#include "common/ui/OffscreenWindow.h"

#include "common/system/Log.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/graphics/Canvas.h"

#include <algorithm>
#include <utility>

namespace vld {

ptr<OffscreenWindow> OffscreenWindow::create(const ptr<UI>& ui, Size clientSize)
{
    ptr<OffscreenWindow> window(new OffscreenWindow(ui));
    window->attach(clientSize);
    return window;
}

OffscreenWindow::OffscreenWindow(ptr<UI> ui)
    : ui(std::move(ui))
{
}

OffscreenWindow::~OffscreenWindow()
{
    // Detaches from the UI so the UI keeps no window that is being destroyed.
    ui->setWindow(nullptr);
}

void OffscreenWindow::attach(Size clientSize)
{
    ui->setWindow(sharedFromRaw(this));
    ui->dirtyRegionChanged.connect(
        boost::shared_from_raw(this), [this](const Region& region) { pending.unite(region); });
    ui->sizeChanged.then(this, &OffscreenWindow::fitBackBuffer);
    ui->cursorChanged.connect(boost::shared_from_raw(this), [this](MouseCursor newCursor) { cursor = newCursor; });
    // Order matters: size the root, let update settle the pixel size, fit the buffer to it, mark
    // everything dirty, then pump to paint the first frame.
    setClientSize(clientSize);
    ui->update();
    fitBackBuffer();
    ui->invalidateRect(Rect::fromSize(ui->getRoot()->getSize()));
    pump();
}

void OffscreenWindow::setClientSize(Size clientSize)
{
    ui->getRoot()->setFixedSize(clientSize);
}

void OffscreenWindow::fitBackBuffer()
{
    const UI::PixelSize size = ui->getPixelSize();
    if (backBuffer.width() == size.width && backBuffer.height() == size.height)
        return;
    // Negative sizes become zero; an image that cannot be made is null, and present then skips
    // drawing.
    backBuffer = Image(std::max(size.width, 0), std::max(size.height, 0));
    if (backBuffer.isNull()) {
        // Static, so the warning appears once per process rather than once per resize.
        static bool reported = false;
        if (!std::exchange(reported, true))
            logWarningLine(L"A back buffer of ", size.width, L" x ", size.height, L" pixels cannot be allocated; frames are skipped");
    }
    // The new image holds no frame yet, so its whole area must be repainted.
    pending.unite(IntRect { 0, 0, size.width, size.height });
}

void OffscreenWindow::frame(float elapsedSeconds)
{
    ui->runAnimationFrame(elapsedSeconds);
    pump();
}

void OffscreenWindow::pump()
{
    ui->update();
    present();
}

void OffscreenWindow::present()
{
    // Pending is moved out before the checks, so a skipped present still empties it.
    presented = pending;
    pending.clear();
    if (presented.isEmpty() || backBuffer.isNull())
        return;
    Canvas canvas(backBuffer);
    ui->render(canvas, presented);
}

} // namespace vld
