// A format's row on the settings screen: turning the format on and off, where
// a format with its own folder goes, and the checks of a chosen folder.

#include "FolderChooserStub.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"

#include "common/engine/FormatSetting.h"
#include "common/screens/FolderBrowseBox.h"
#include "common/screens/FormValidator.h"
#include "common/screens/FormatConfiguration.h"
#include "common/ui/EditBox.h"
#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextButton.h"
#include "common/ui/ThemeColors.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vld;
using namespace vld::test;

namespace {

// This builds a setting with id 0 and no folder of its own, unlike the VST3 case below that passes
// a seventh argument. Its row therefore shows a folder box and an error line. `enabled` and
// `folder` are then overwritten with the test's values.
FormatSetting chosenFolderFormat(bool enabled, const std::wstring& folder)
{
    FormatSetting setting(0, true, L"vst2", L"VST2", L"vst2_64", L"dll");
    setting.enabled = enabled;
    setting.folder = folder;
    return setting;
}

// Every row a test shows is added to the same root of an 800 by 600 window.
class FormatConfigurationTest : public testing::Test {
protected:
    FormatConfigurationTest() { window = OffscreenWindow::create(ui, Size { 800, 600 }); }

    ptr<FormatConfiguration> show(FormatSetting& setting)
    {
        // The row writes back into the setting passed in, which is why tests read
        // `setting.enabled` and `setting.folder` after clicks and typing. The caller's setting
        // must therefore stay alive while the row is used.
        const ptr<FormatConfiguration> row = makePtr<FormatConfiguration>(setting);
        row->setFixedWidth(700);
        ui->getRoot()->addChild(row);
        // The signals are connected only after the row is built. Whatever the row does while it is
        // constructed, such as its first check of the folder, leaves `events` empty.
        row->enabledChanged().then(row, [this] { events.push_back("enabled"); });
        row->changed().then(row, [this] { events.push_back("changed"); });
        // One frame lays the row out, so heights can be compared.
        runFrames(*window, clock, 1);
        return row;
    }

    // The checkbox shows its state through the icon's name.
    static std::wstring icon(const FormatConfiguration& row) { return row.getCheckBox()->getIconName(); }

    // The shown message; empty while the line is out of the layout.
    static std::wstring message(const FormatConfiguration& row)
    {
        const ptr<Label>& line = row.getErrorLine();
        return line->getVisibility() == Visibility::visible ? line->getText() : L"";
    }

    DrivenClock clock;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    std::vector<std::string> events;
};

TEST_F(FormatConfigurationTest, TickingADisabledFormatOpensItsFolderSectionAndFocusesTheBox)
{
    FormatSetting setting = chosenFolderFormat(false, L"");
    const ptr<FormatConfiguration> row = show(setting);
    EXPECT_EQ(row->getCheckBox()->getLabel()->getText(), L"VST2");
    EXPECT_EQ(icon(*row), L"icons/checkbox_unchecked.vec");
    EXPECT_EQ(row->getFolderSection()->getVisibility(), Visibility::collapsed);
    // This height is measured while the folder section is collapsed. Unticking must bring the row
    // back to exactly this value.
    const float closedHeight = row->getSize().height;
    // A disabled format with an empty folder has nothing to complain about.
    EXPECT_EQ(message(*row), L"");

    clickButton(*row->getCheckBox());
    runFrames(*window, clock, 1);
    EXPECT_TRUE(setting.enabled);
    EXPECT_EQ(icon(*row), L"icons/checkbox_checked.vec");
    EXPECT_EQ(row->getFolderSection()->getVisibility(), Visibility::visible);
    EXPECT_GT(row->getSize().height, closedHeight);
    // `enabledChanged` fires before `changed`, because each handler appends to the same vector in
    // the order it runs.
    EXPECT_EQ(events, (std::vector<std::string> { "enabled", "changed" }));
    // Ticking moves focus into the folder box's edit box so the user can type the folder at once.
    EXPECT_EQ(ui->getFocus(), row->getFolderBox()->getEditBox());

    // Focus is cleared first, so the last check proves that unticking gives focus to nothing.
    ui->setFocus(nullptr);
    clickButton(*row->getCheckBox());
    runFrames(*window, clock, 1);
    EXPECT_FALSE(setting.enabled);
    EXPECT_EQ(icon(*row), L"icons/checkbox_unchecked.vec");
    EXPECT_EQ(row->getSize().height, closedHeight);
    // Unticking adds a second "enabled" and "changed" pair, which makes four events.
    EXPECT_EQ(events.size(), 4u);
    EXPECT_FALSE(ui->getFocus());
}

TEST_F(FormatConfigurationTest, AFormatWithItsOwnFolderSaysWhereAndAlwaysPasses)
{
    FormatSetting setting(1, true, L"vst3", L"VST3", L"vst3_64", L"vst3", L"/usr/local/lib/[b|vst3]");
    setting.enabled = true;
    const ptr<FormatConfiguration> row = show(setting);
    // A format with a folder of its own gets neither a folder box nor an error line.
    EXPECT_FALSE(row->getFolderBox());
    EXPECT_FALSE(row->getErrorLine());
    ASSERT_EQ(row->getFolderSection()->getChildren().size(), 1u);
    const auto location = boost::dynamic_pointer_cast<Label>(row->getFolderSection()->getChildren()[0]);
    ASSERT_TRUE(location);
    // The folder shows up in the plain text exactly as given, brackets included.
    EXPECT_EQ(location->getPlainText(), L"VST3 plugins are installed in /usr/local/lib/[b|vst3]");
    EXPECT_EQ(location->readStyle<styles::TextColor>(), themeColors().unimportantText);

    setting.folder.clear();
    // Even an empty folder passes here, because this row has no folder rule to check.
    EXPECT_TRUE(row->validate());

    // Ticking a format without a folder box moves no focus.
    clickButton(*row->getCheckBox());
    clickButton(*row->getCheckBox());
    // Two clicks bring `enabled` back to true.
    EXPECT_TRUE(setting.enabled);
    EXPECT_FALSE(ui->getFocus());
}

// This is one row of the folder table. `stored` is what `setting.folder` must hold after the
// check.
struct FolderCase {
    const char* name;
    std::wstring typed;
    const wchar_t* message; // nullptr: the folder passes
    std::wstring stored;
};

// This combines the fixture with a parameter, so each table row gets its own window and row.
class FolderCheck : public FormatConfigurationTest, public testing::WithParamInterface<FolderCase> { };

TEST_P(FolderCheck, ShowsTheFirstFailingRuleOrStoresTheTrimmedFolder)
{
    const FolderCase& folderCase = GetParam();
    FormatSetting setting = chosenFolderFormat(true, L"/opt/VST");
    const ptr<FormatConfiguration> row = show(setting);
    // `setPath` replaces the starting "/opt/VST", so the stored folder comes only from the typed
    // text.
    row->getFolderBox()->setPath(folderCase.typed);
    // The test checks the row through the form validator, not by calling it directly.
    detail::FormValidatorImpl<FormatConfiguration> validator(row);

    EXPECT_EQ(validator.validate(), folderCase.message == nullptr);
    EXPECT_EQ(message(*row), folderCase.message ? folderCase.message : L"");
    // The check never rewrites the box's text. Only the stored folder may be trimmed.
    EXPECT_EQ(row->getFolderBox()->getEditBox()->getText(), folderCase.typed);
    EXPECT_EQ(setting.folder, folderCase.stored);
}

// The table shows three rules. Leading blanks are not trimmed, so " /opt/VST" counts as relative.
// Trailing blanks are trimmed before the root test, so "/ " fails as root. Every failing row
// stores the typed text untrimmed, and only a passing row stores the trimmed form, for example
// "/opt/Plugins/VST " becomes "/opt/Plugins/VST".
INSTANTIATE_TEST_SUITE_P(Table, FolderCheck,
    testing::Values(FolderCase { "empty", L"", L"Installation folder cannot be empty.", L"" },
        FolderCase { "relative", L"VST", L"The installation folder cannot be a relative path.", L"VST" },
        FolderCase { "backslashRoot", L"\\VST", L"The installation folder cannot be a relative path.", L"\\VST" },
        FolderCase {
            "leadingBlank", L" /opt/VST", L"The installation folder cannot be a relative path.", L" /opt/VST" },
        FolderCase { "root", L"/", L"Cannot install into root folder.", L"/" },
        // Trimmed, these would be the root itself.
        FolderCase { "rootWithBlank", L"/ ", L"Cannot install into root folder.", L"/ " },
        FolderCase { "climbingToRoot", L"/opt/..", L"Cannot install into root folder.", L"/opt/.." },
        FolderCase { "rootWithDot", L"/.", L"Cannot install into root folder.", L"/." },
        FolderCase { "aboveRoot", L"/opt/../..", L"Cannot install into root folder.", L"/opt/../.." },
        // What a folder named in bytes that are not UTF-8 reads as in the box.
        FolderCase { "notValidText", L"/opt/\uFFFDVST",
            L"The name of the installation folder is not valid text. Please choose another folder.",
            L"/opt/\uFFFDVST" },
        FolderCase { "belowRoot", L"/VST", nullptr, L"/VST" },
        FolderCase { "belowRootWithSeparator", L"/VST/", nullptr, L"/VST/" },
        FolderCase { "trailingBlank", L"/opt/Plugins/VST ", nullptr, L"/opt/Plugins/VST" }),
    [](const auto& info) { return info.param.name; });

TEST_F(FormatConfigurationTest, AnEnabledFormatWithABadFolderComplainsAtOnce)
{
    FormatSetting empty = chosenFolderFormat(true, L"");
    // The row checks its folder while it is built, so an enabled row with an empty folder shows
    // the message before any interaction.
    EXPECT_EQ(message(*show(empty)), L"Installation folder cannot be empty.");

    FormatSetting good = chosenFolderFormat(true, L"/opt/Plugins/VST ");
    const ptr<FormatConfiguration> row = show(good);
    EXPECT_EQ(message(*row), L"");
    // Building the row also stored the trimmed folder while leaving the blank in the box. No
    // events were recorded, because those steps happen before the signals are connected.
    EXPECT_EQ(good.folder, L"/opt/Plugins/VST");
    EXPECT_EQ(row->getFolderBox()->getEditBox()->getText(), L"/opt/Plugins/VST ");
    EXPECT_TRUE(events.empty());
}

TEST_F(FormatConfigurationTest, TypingClearsTheMessageAndStoresTheFolderAsTyped)
{
    FormatSetting setting = chosenFolderFormat(true, L"VST");
    const ptr<FormatConfiguration> row = show(setting);
    ASSERT_EQ(message(*row), L"The installation folder cannot be a relative path.");

    const ptr<EditBox>& edit = row->getFolderBox()->getEditBox();
    ui->setFocus(edit);
    // Selecting everything makes the first typed character replace "VST" rather than add to it.
    edit->selectAll();
    ui->charTyped(U'/');
    EXPECT_EQ(message(*row), L"");
    // The first keystroke clears the message and records one "changed", with no "enabled".
    EXPECT_EQ(events, std::vector<std::string> { "changed" });
    for (const char32_t character : std::u32string(U"opt "))
        ui->charTyped(character);
    // While the user types, the folder is stored exactly as typed, trailing blank included.
    // Trimming waits for `validate`.
    EXPECT_EQ(setting.folder, L"/opt ");

    EXPECT_TRUE(row->validate());
    EXPECT_EQ(setting.folder, L"/opt");
}

TEST_F(FormatConfigurationTest, ValidatingADisabledFormatClearsAnOldMessage)
{
    FormatSetting setting = chosenFolderFormat(true, L"");
    const ptr<FormatConfiguration> row = show(setting);
    ASSERT_EQ(message(*row), L"Installation folder cannot be empty.");
    clickButton(*row->getCheckBox());
    // The streamed text is only the failure note. The check itself proves that unticking does not
    // re-check the folder.
    EXPECT_EQ(message(*row), L"Installation folder cannot be empty.") << "unticking alone keeps it";
    // A disabled format passes, and validating it removes the message left from before.
    EXPECT_TRUE(row->validate());
    EXPECT_EQ(message(*row), L"");
}

TEST_F(FormatConfigurationTest, AFolderPickedInTheChooserIsStored)
{
    // The stub is declared inside this test, so its dialogs are installed only here and removed
    // when the test ends.
    FolderChooserStub chooser;
    chooser.answer = "/home/user/Plugins";
    FormatSetting setting = chosenFolderFormat(true, L"");
    const ptr<FormatConfiguration> row = show(setting);
    clickButton(*row->getFolderBox()->getBrowseButton());
    EXPECT_EQ(setting.folder, L"/home/user/Plugins");
    EXPECT_EQ(message(*row), L"");
    // The box fires its own change signal twice for a pick into a box whose text differs, once for
    // the text and once for the pick. The row still reports only one "changed".
    EXPECT_EQ(events, std::vector<std::string> { "changed" });
}

} // namespace
