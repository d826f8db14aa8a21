#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vld::test {

XTestInput::XTestInput()
    : display(XOpenDisplay(nullptr))
{
}

XTestInput::~XTestInput()
{
    if (display)
        XCloseDisplay(display);
}

void XTestInput::moveTo(int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
}

void XTestInput::button(unsigned number, bool press)
{
    XTestFakeButtonEvent(display, number, press, CurrentTime);
    XFlush(display);
}

void XTestInput::click(unsigned number)
{
    button(number, true);
    button(number, false);
}

void XTestInput::key(unsigned long symbol, bool press)
{
    XTestFakeKeyEvent(display, keycodeFor(symbol), press, CurrentTime);
    XFlush(display);
}

void XTestInput::tap(unsigned long symbol)
{
    key(symbol, true);
    key(symbol, false);
}

unsigned char XTestInput::keycodeFor(unsigned long symbol)
{
    // A key that gives the symbol only with Shift ('@', capitals) would type
    // its unshifted symbol: such symbols go on the spare key too.
    if (const ::KeyCode code = XKeysymToKeycode(display, symbol)) {
        int perCode = 0;
        KeySym* mapped = XGetKeyboardMapping(display, code, 1, &perCode);
        const bool unshifted = mapped && perCode > 0 && mapped[0] == symbol;
        if (mapped)
            XFree(mapped);
        if (unshifted)
            return code;
    }
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    KeySym symbols[] = { symbol, symbol };
    XChangeKeyboardMapping(display, maxCode - 1, 2, symbols, 1);
    XSync(display, False);
    return static_cast<unsigned char>(maxCode - 1);
}

} // namespace vld::test
