/*
 * Fakes pointer motion, button presses and keys through the XTest extension on an Xlib connection
 * of its own. Each event is flushed, so it reaches the server at once. key asks strokeFor for the
 * key code and shift level of a symbol. When the symbol lies on the second level, it wraps the key
 * in a Shift press and release.
 */
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
    // Screen -1 tells XTest to use the current screen.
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
    const Stroke stroke = strokeFor(symbol);
    const ::KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    // Shift goes down before the key and comes up after its release, so a tap of '@' sends Shift
    // down, key down, key up, Shift up.
    if (stroke.shifted && press)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.code, press, CurrentTime);
    if (stroke.shifted && !press)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XFlush(display);
}

void XTestInput::tap(unsigned long symbol)
{
    key(symbol, true);
    key(symbol, false);
}

XTestInput::Stroke XTestInput::strokeFor(unsigned long symbol)
{
    // Capitals and symbols such as '@' sit on the second level of a key of the
    // keyboard: Shift gives them, without remapping a key while the window
    // under test may still read the old map.
    if (const ::KeyCode code = XKeysymToKeycode(display, symbol)) {
        int perCode = 0;
        KeySym* mapped = XGetKeyboardMapping(display, code, 1, &perCode);
        // Only the first two key symbols of the code are checked: index 0 without Shift, index 1
        // with it.
        const bool unshifted = mapped && perCode > 0 && mapped[0] == symbol;
        const bool shifted = mapped && perCode > 1 && mapped[1] == symbol;
        if (mapped)
            XFree(mapped);
        // A symbol present on level 0 is always sent unshifted, even when level 1 holds it too.
        if (unshifted || shifted)
            return { code, !unshifted };
    }
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    KeySym symbols[] = { symbol, symbol };
    // Otherwise the symbol is bound on both levels of the second-highest key code. XSync waits
    // until the server holds the new map before any key is sent.
    XChangeKeyboardMapping(display, maxCode - 1, 2, symbols, 1);
    XSync(display, False);
    return { static_cast<unsigned char>(maxCode - 1), false };
}

} // namespace vld::test
