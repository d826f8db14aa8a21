/*
 * Table tests for keyboard and menu helpers: keyName and isNamedKey by integer key code, Hotkey
 * formatting and matching, MouseCursor's fallback to the arrow, and how OsMenu finds and runs
 * hotkeys and shows item text. Each case passes raw numbers through static_cast, so the tables
 * also check codes that have no name.
 */
#include "common/ui/Hotkey.h"
#include "common/ui/KeyEvent.h"
#include "common/ui/MouseCursor.h"
#include "common/ui/OsMenu.h"

#include <gtest/gtest.h>

#include <string>

namespace vld {
namespace {

struct KeyNameCase {
    int code;
    const wchar_t* name;
};

class KeyNameTest : public testing::TestWithParam<KeyNameCase> { };

TEST_P(KeyNameTest, NamesByVirtualKeyNumber)
{
    const KeyCode code = static_cast<KeyCode>(GetParam().code);
    EXPECT_EQ(keyName(code), GetParam().name);
    // isNamedKey must agree with keyName: it is true exactly when the name is not "NOKEY".
    EXPECT_EQ(isNamedKey(code), std::wstring(GetParam().name) != L"NOKEY");
}

// Several cases sit on both sides of a boundary, such as 7 against 8 and 135 against 136, and -1
// checks a negative code.
INSTANTIATE_TEST_SUITE_P(Codes, KeyNameTest,
    testing::Values(KeyNameCase { 7, L"NOKEY" }, KeyNameCase { 8, L"Backspace" }, KeyNameCase { 33, L"Page Up" },
        KeyNameCase { 46, L"Delete" }, KeyNameCase { 48, L"0" }, KeyNameCase { 57, L"9" }, KeyNameCase { 65, L"A" },
        KeyNameCase { 90, L"Z" }, KeyNameCase { 91, L"NOKEY" }, KeyNameCase { 96, L"Num 0" },
        KeyNameCase { 105, L"Num 9" }, KeyNameCase { 108, L"Num Separator" }, KeyNameCase { 112, L"F1" },
        KeyNameCase { 135, L"F24" }, KeyNameCase { 136, L"NOKEY" }, KeyNameCase { 161, L"RShift" },
        KeyNameCase { 187, L"+" }, KeyNameCase { 190, L"." }, KeyNameCase { 191, L"NOKEY" },
        KeyNameCase { -1, L"NOKEY" }));

struct HotkeyTextCase {
    std::uint32_t modifiers;
    int key;
    const wchar_t* text;
};

class HotkeyTextTest : public testing::TestWithParam<HotkeyTextCase> { };

TEST_P(HotkeyTextTest, ModifiersInFixedOrderThenTheKey)
{
    const Hotkey hotkey { GetParam().modifiers, static_cast<KeyCode>(GetParam().key) };
    EXPECT_EQ(hotkey.toString(), GetParam().text);
}

// Modifiers come out in the order Ctrl, Shift, Alt, each followed by "+". The command case expects
// its symbol directly before the key with no "+".
INSTANTIATE_TEST_SUITE_P(Hotkeys, HotkeyTextTest,
    testing::Values(HotkeyTextCase { Modifiers::ctrl, 83, L"Ctrl+S" },
        HotkeyTextCase { Modifiers::ctrl | Modifiers::shift, 90, L"Ctrl+Shift+Z" },
        HotkeyTextCase { Modifiers::shift | Modifiers::alt, 65, L"Shift+Alt+A" },
        HotkeyTextCase { Modifiers::command, 83, L"\u2318S" }, HotkeyTextCase { Modifiers::alt, 115, L"Alt+F4" },
        HotkeyTextCase { 0, 112, L"F1" }));

TEST(HotkeyTest, MatchesExactModifiersOnKeyDownOnly)
{
    const Hotkey save { Modifiers::ctrl, letterKey('S') };
    EXPECT_TRUE(save.matches(KeyEvent::keyDown(Modifiers::ctrl, letterKey('S'))));
    // Extra modifiers, a key-up event or a different key all prevent a match; only a key-down with
    // exactly ctrl matches.
    EXPECT_FALSE(save.matches(KeyEvent::keyDown(Modifiers::ctrl | Modifiers::shift, letterKey('S'))));
    EXPECT_FALSE(save.matches(KeyEvent::keyUp(Modifiers::ctrl, letterKey('S'))));
    EXPECT_FALSE(save.matches(KeyEvent::keyDown(Modifiers::ctrl, letterKey('D'))));
    EXPECT_EQ(Modifiers().toString(), L"");
}

TEST(MouseCursorTest, UnknownShapesGiveTheArrow)
{
    // Shape values the test treats as unknown map to the arrow, while a named shape keeps its own
    // shape.
    EXPECT_EQ(MouseCursor::getSystemCursor(static_cast<SystemMouseCursor>(9)), MouseCursor::arrow);
    EXPECT_EQ(MouseCursor::getSystemCursor(static_cast<SystemMouseCursor>(-1)), MouseCursor::arrow);
    EXPECT_EQ(MouseCursor::getSystemCursor(SystemMouseCursor::resizeNS).getShape(), SystemMouseCursor::resizeNS);
}

// bar > file (Open: Ctrl+O and Ctrl+P; separator) and edit (disabled submenu: Undo Ctrl+Z).
struct MenuFixture {
    MenuFixture()
    {
        root = makePtr<OsMenu>();
        file = item(L"File", {});
        open = item(L"Open", { { Modifiers::ctrl, letterKey('O') }, { Modifiers::ctrl, letterKey('P') } });
        const ptr<OsMenu> separator = makePtr<OsMenu>();
        separator->kind = OsMenu::separator;
        file->children = { open, separator };
        edit = item(L"Edit", {});
        undo = item(L"Undo", { { Modifiers::ctrl, letterKey('Z') } });
        edit->children = { undo };
        root->children = { file, edit };
        for (const ptr<OsMenu>& node : { open, undo })
            node->onTriggered.connect(token, [this, name = node->text] { triggered.push_back(name); });
    }

    static ptr<OsMenu> item(const std::wstring& text, std::vector<Hotkey> hotkeys)
    {
        ptr<OsMenu> node = makePtr<OsMenu>();
        node->text = text;
        node->hotkeys = std::move(hotkeys);
        return node;
    }

    ptr<OsMenu> root, file, open, edit, undo;
    ptr<int> token = makePtr<int>();
    std::vector<std::wstring> triggered;
};

TEST(OsMenuTest, EveryHotkeyRunsTheItemButOnlyTheFirstIsShown)
{
    MenuFixture f;
    // The displayed text shows only the first hotkey, after a tab, but every hotkey in the list
    // triggers the item.
    EXPECT_EQ(menuItemText(*f.open), L"Open\tCtrl+O");
    EXPECT_TRUE(triggerMenuHotkey(f.root, Modifiers::ctrl, letterKey('O')));
    EXPECT_TRUE(triggerMenuHotkey(f.root, Modifiers::ctrl, letterKey('P')));
    // Hotkeys need exactly the same modifiers, so adding shift finds no item.
    EXPECT_FALSE(triggerMenuHotkey(f.root, Modifiers::ctrl | Modifiers::shift, letterKey('O')));
    EXPECT_EQ(f.triggered, (std::vector<std::wstring> { L"Open", L"Open" }));
}

TEST(OsMenuTest, DisabledSubmenuHidesTheHotkeysOfItsItems)
{
    MenuFixture f;
    EXPECT_TRUE(triggerMenuHotkey(f.root, Modifiers::ctrl, letterKey('Z')));
    f.edit->enabled = false;
    // A disabled submenu hides its items' hotkeys, a disabled item hides its own, and a null root
    // matches nothing.
    EXPECT_FALSE(triggerMenuHotkey(f.root, Modifiers::ctrl, letterKey('Z')));
    f.edit->enabled = true;
    f.undo->enabled = false;
    EXPECT_FALSE(triggerMenuHotkey(f.root, Modifiers::ctrl, letterKey('Z')));
    EXPECT_FALSE(triggerMenuHotkey(nullptr, Modifiers::ctrl, letterKey('Z')));
    EXPECT_EQ(f.triggered, (std::vector<std::wstring> { L"Undo" }));
}

} // namespace
} // namespace vld
