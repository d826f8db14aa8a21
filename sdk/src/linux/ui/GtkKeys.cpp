/*
 * Translates GDK key values, modifier masks and button numbers into the toolkit's KeyCode,
 * Modifiers and MouseButton. keyCodeFromGdk first checks the reported keyval against the keypad,
 * then checks the unmodified base keyval against letters, digits, function keys and a table of
 * named keys. modifiersFromGdk reads a state mask, and modifiersAfterKey corrects that mask for
 * the modifier key that the event itself concerns. None of the functions keeps state between
 * calls.
 */
#include "linux/ui/GtkKeys.h"

#include <gdk/gdk.h>

namespace vld {
namespace {

// The GDK value becomes the key code unchanged; it is used only for A to Z and 0 to 9, whose GDK
// values equal their ASCII codes (GDK_KEY_A is 0x41).
KeyCode code(int value)
{
    return static_cast<KeyCode>(value);
}

// Works on the reported keyval, not the base one, because the keypad's meaning depends on Num
// Lock: with it on GDK reports KP_0 to KP_9, without it KP_Home and the like. Any other key gives
// none, so the caller goes on to its own tests.
KeyCode keypadCode(unsigned keyval)
{
    // KP_0 to KP_9 are consecutive values, so KP_7 gives numpadKey(7).
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
        return numpadKey(static_cast<int>(keyval - GDK_KEY_KP_0));
    switch (keyval) {
    case GDK_KEY_KP_Multiply:
        return KeyCode::multiply;
    case GDK_KEY_KP_Add:
        return KeyCode::add;
    case GDK_KEY_KP_Separator:
        return KeyCode::separator;
    case GDK_KEY_KP_Subtract:
        return KeyCode::subtract;
    case GDK_KEY_KP_Decimal:
        return KeyCode::decimal;
    case GDK_KEY_KP_Divide:
        return KeyCode::divide;
    case GDK_KEY_KP_Enter:
        return KeyCode::enter;
    // Without Num Lock the keypad moves the caret, as the keys it stands for.
    case GDK_KEY_KP_Home:
        return KeyCode::home;
    case GDK_KEY_KP_End:
        return KeyCode::end;
    case GDK_KEY_KP_Page_Up:
        return KeyCode::pageUp;
    case GDK_KEY_KP_Page_Down:
        return KeyCode::pageDown;
    case GDK_KEY_KP_Left:
        return KeyCode::left;
    case GDK_KEY_KP_Up:
        return KeyCode::up;
    case GDK_KEY_KP_Right:
        return KeyCode::right;
    case GDK_KEY_KP_Down:
        return KeyCode::down;
    case GDK_KEY_KP_Insert:
        return KeyCode::insert;
    case GDK_KEY_KP_Delete:
        return KeyCode::del;
    default:
        return KeyCode::none;
    }
}

} // namespace

KeyCode keyCodeFromGdk(unsigned baseKeyval, unsigned keyval)
{
    // The keypad is tested before the base value, so a keypad 7 pressed with Num Lock on stays
    // numpad 7; its unmodified value may not show that.
    if (const KeyCode keypad = keypadCode(keyval); keypad != KeyCode::none)
        return keypad;
    // Uppercasing makes 'q' and 'Q' the same key. Because the base value has no modifiers, Shift+1
    // is still the '1' key and not '!'.
    const unsigned key = gdk_keyval_to_upper(baseKeyval);
    // For example, pressing q gives base 'q', which becomes 'Q' (0x51) and then code(0x51).
    if ((key >= GDK_KEY_A && key <= GDK_KEY_Z) || (key >= GDK_KEY_0 && key <= GDK_KEY_9))
        return code(static_cast<int>(key));
    // F1 to F24 are consecutive, so F5 gives 5 - 1 + 1 and thus functionKey(5).
    if (key >= GDK_KEY_F1 && key <= GDK_KEY_F24)
        return functionKey(static_cast<int>(key - GDK_KEY_F1) + 1);
    switch (key) {
    case GDK_KEY_BackSpace:
        return KeyCode::backspace;
    case GDK_KEY_Tab:
    // Shift+Tab may arrive as ISO_Left_Tab; it stays the Tab key.
    case GDK_KEY_ISO_Left_Tab:
        return KeyCode::tab;
    case GDK_KEY_Return:
        return KeyCode::enter;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        return KeyCode::shift;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        return KeyCode::control;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    // Meta counts as Alt here, as it does in modifiersAfterKey.
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
        return KeyCode::alt;
    case GDK_KEY_Pause:
        return KeyCode::pause;
    case GDK_KEY_Escape:
        return KeyCode::escape;
    case GDK_KEY_space:
        return KeyCode::space;
    case GDK_KEY_Page_Up:
        return KeyCode::pageUp;
    case GDK_KEY_Page_Down:
        return KeyCode::pageDown;
    case GDK_KEY_End:
        return KeyCode::end;
    case GDK_KEY_Home:
        return KeyCode::home;
    case GDK_KEY_Left:
        return KeyCode::left;
    case GDK_KEY_Up:
        return KeyCode::up;
    case GDK_KEY_Right:
        return KeyCode::right;
    case GDK_KEY_Down:
        return KeyCode::down;
    case GDK_KEY_Insert:
        return KeyCode::insert;
    case GDK_KEY_Delete:
        return KeyCode::del;
    // The key that carries "=" and "+" on US keyboards.
    case GDK_KEY_equal:
    case GDK_KEY_plus:
        return KeyCode::plus;
    case GDK_KEY_comma:
        return KeyCode::comma;
    case GDK_KEY_minus:
        return KeyCode::minus;
    case GDK_KEY_period:
        return KeyCode::period;
    default:
        return KeyCode::none;
    }
}

// Only Shift, Control and Mod1 are read, and Mod1 is taken as Alt. Other bits, such as Super, Num
// Lock or the button masks, are ignored.
Modifiers modifiersFromGdk(unsigned state)
{
    Modifiers modifiers;
    modifiers.set(Modifiers::shift, (state & GDK_SHIFT_MASK) != 0);
    modifiers.set(Modifiers::ctrl, (state & GDK_CONTROL_MASK) != 0);
    modifiers.set(Modifiers::alt, (state & GDK_MOD1_MASK) != 0);
    return modifiers;
}

// Sets or clears only the flag that the key itself stands for. For example, a Left Ctrl press with
// state 0 gives ctrl set, and its release with CONTROL_MASK still set gives ctrl cleared. Any
// other key leaves the flags unchanged.
Modifiers modifiersAfterKey(Modifiers before, unsigned keyval, bool pressed)
{
    switch (keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        before.set(Modifiers::shift, pressed);
        break;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        before.set(Modifiers::ctrl, pressed);
        break;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
        before.set(Modifiers::alt, pressed);
        break;
    default:
        break;
    }
    return before;
}

// X numbers buttons 4 to 7 as scroll steps; they fall to none here.
MouseButton buttonFromGdk(unsigned button)
{
    switch (button) {
    case 1:
        return MouseButton::left;
    case 2:
        return MouseButton::middle;
    case 3:
        return MouseButton::right;
    case 8:
        return MouseButton::extra1;
    case 9:
        return MouseButton::extra2;
    default:
        return MouseButton::none;
    }
}

} // namespace vld
