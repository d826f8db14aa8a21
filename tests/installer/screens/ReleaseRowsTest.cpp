// The update screen's release rows and release notes.

#include "sdk/common/ui/DrivenClock.h"

#include "common/platform/SystemInfo.h"
#include "common/screens/ReleaseInfoItem.h"
#include "common/screens/VersionItem.h"
#include "common/ui/FadeContainer.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vld;
using namespace vld::test;

namespace {

// Packs a version into one integer, major times 65536 plus minor times 256 plus patch, so
// version(2, 4, 3) is 131072 + 1024 + 3 = 132099; the release rows print that value back as
// "2.4.3".
constexpr std::uint32_t version(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    return major * 65536 + minor * 256 + patch;
}

class ReleaseRowsTest : public testing::Test {
protected:
    // Each test gets its own UI drawn into a 1000 × 800 window with no screen; components added
    // later are laid out against that size.
    ReleaseRowsTest() { window = OffscreenWindow::create(ui, Size { 1000, 800 }); }

    // Attaches the component to the root and pumps the window once, so it is laid out and styled
    // before the test reads it; the same pointer comes back for chaining.
    template <class T> ptr<T> add(const ptr<T>& component)
    {
        ui->getRoot()->addChild(component);
        window->pump();
        return component;
    }

    // Moves the driven clock on first and then runs one 16 ms frame, so animations read the
    // advanced time rather than the frame's own step.
    void frameAfter(std::uint64_t milliseconds)
    {
        clock.advance(milliseconds);
        window->frame(0.016f);
        window->pump();
    }

    // The texts of the notes list, as set or as shown: labels as they are, bullet rows as "• " and their text.
    static std::vector<std::wstring> noteTexts(
        const ReleaseInfoItem& item, const std::wstring& (Label::*text)() const = &Label::getText)
    {
        std::vector<std::wstring> texts;
        // A plain label child is a text line; any other child is a bullet row, whose second child
        // is read as its label.
        for (const ptr<UIComponent>& child : item.getNotes()->getChildren()) {
            if (const auto* label = dynamic_cast<Label*>(child.get()))
                texts.push_back((label->*text)());
            else
                texts.push_back(L"• " + (dynamic_cast<Label&>(*child->getChildren().at(1)).*text)());
        }
        return texts;
    }

    DrivenClock clock;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
};

TEST_F(ReleaseRowsTest, NotesBecomeLinesAndBullets)
{
    struct Case {
        std::wstring notes;
        std::vector<std::wstring> shown;
    };
    const Case cases[] {
        { L"", {} },
        { L"Faster start.\n* Fixed the meter\n*Not a bullet",
            { L"Faster start.", L"• Fixed the meter", L"*Not a bullet" } },
        { L"One\n\nTwo\n", { L"One", L"", L"Two" } },
        // Brackets in the catalogue's notes are text, not markup.
        { L"Fixed [x|y] paths\n* [b|Bold] claims", { L"Fixed [x|y] paths", L"• [b|Bold] claims" } },
    };
    for (const Case& c : cases) {
        // A fresh item per case, removed again at the end of the loop, so rows from one case never
        // add to the next case's list.
        const ptr<ReleaseInfoItem> item = add(makePtr<ReleaseInfoItem>());
        Release release;
        release.version = version(2, 0, 0);
        release.notes = c.notes;
        item->setRelease(release);
        window->pump();
        // Plain text is compared, so the bracket case checks that brackets survive as literal text
        // and are not taken as markup.
        EXPECT_EQ(noteTexts(*item, &Label::getPlainText), c.shown) << "notes: " << testing::PrintToString(c.notes);
        item->removeFromParent();
    }
}

TEST(ReleaseDateTest, DaysBecomeACalendarDateOrNothing)
{
    constexpr std::int32_t secondsPerDay = 86400;
    // Pairs of day counts since the epoch and the expected text; neighbouring values probe each
    // end of the range the formatter accepts, and an empty string means it declined.
    const std::pair<std::int32_t, std::wstring> cases[] {
        { 0, L"1970-01-01" },
        { -1, L"1969-12-31" },
        { 18690, L"2021-03-04" },
        { 2932896, L"9999-12-31" },
        { 2932897, L"" },
        { -208188, L"1400-01-01" },
        { -208189, L"" },
        // Catalogue time stamps of 10^12 seconds and of its negative.
        { static_cast<std::int32_t>(1'000'000'000'000 / secondsPerDay), L"" },
        { static_cast<std::int32_t>(-1'000'000'000'000 / secondsPerDay - 1), L"" },
        { std::numeric_limits<std::int32_t>::max(), L"" },
        { std::numeric_limits<std::int32_t>::min(), L"" },
    };
    // The int32 casts: 10^12 / 86400 truncates to 11574074, and -10^12 / 86400 truncates toward
    // zero to -11574074, so the minus one gives -11574075; both land far outside the accepted
    // range.
    for (const auto& [days, text] : cases)
        EXPECT_EQ(formatReleaseDate(days), text) << days;
}

TEST_F(ReleaseRowsTest, APreviewWarnsAboveItsNotesAndLinksToSupport)
{
    const ptr<ReleaseInfoItem> item = add(makePtr<ReleaseInfoItem>());
    Release release;
    release.version = version(2, 1, 0);
    release.date = 18690;
    release.preview = true;
    release.notes = L"New engine.";
    item->setRelease(release);
    window->pump();
    // The heading is the packed version written back as major.minor.patch.
    EXPECT_EQ(item->getHeading()->getText(), L"2.1.0");
    EXPECT_EQ(item->getDate()->getText(), L"2021-03-04");
    // getText keeps the markup of the warning's support link, while getPlainText below strips it
    // down to the visible text.
    const std::vector<std::wstring> texts = noteTexts(*item);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
        L"This is an update preview and has not been fully tested so there may be bugs.\n"
        L"If you find any please report them to [c=support|support@vostrelind.com].");
    EXPECT_EQ(noteTexts(*item, &Label::getPlainText)[0],
        L"This is an update preview and has not been fully tested so there may be bugs.\n"
        L"If you find any please report them to support@vostrelind.com.");
    EXPECT_EQ(texts[1], L"New engine.");
    // The mail link's subject carries the version and the platform's product name.
    EXPECT_EQ(item->supportMailLink(),
        L"mailto:support@vostrelind.com?subject=Bug Report from Vostrelind Installer - Preview Version 2.1.0%20-%20"
            + windowsProductName());

    release.preview = false;
    item->setRelease(release);
    window->pump();
    // With preview off the warning row goes, and only the release's own note is left.
    EXPECT_EQ(noteTexts(*item), std::vector<std::wstring> { L"New engine." });
}

TEST_F(ReleaseRowsTest, OnlyTheHighlightedBlockShowsItsOwnColours)
{
    const ptr<ReleaseInfoItem> item = add(makePtr<ReleaseInfoItem>());
    const Color alert = ui->getRoot()->readStyle<styles::AlertColor>();
    // A row that is not highlighted keeps the low 24 bits of the root's alert colour and sets the
    // top byte to 0x20; its text colour follows its foreground colour.
    EXPECT_EQ(item->readStyle<styles::AlertColor>(), (alert & 0x00ffffff) | 0x20000000);
    EXPECT_EQ(item->readStyle<styles::TextColor>(), item->readStyle<styles::ForegroundColor>());

    item->setHighlighted(true);
    window->pump();
    EXPECT_EQ(item->readStyle<styles::AlertColor>(), alert);
    EXPECT_EQ(item->readStyle<styles::TextColor>(), ui->getRoot()->readStyle<styles::TextColor>());
}

TEST_F(ReleaseRowsTest, ARowShowsTheVersionAndItsSuffix)
{
    struct Case {
        std::uint32_t version;
        std::wstring suffix;
        std::wstring shown;
    };
    // A version of 0 prints no number at all, so only the suffix is shown.
    for (const Case& c : { Case { version(2, 4, 3), L" - Installed", L"2.4.3 - Installed" },
             Case { 0, L" - Preview", L" - Preview" } }) {
        const ptr<VersionItem> row = add(makePtr<VersionItem>());
        Release release;
        release.version = c.version;
        row->setRelease(release);
        row->setSuffix(c.suffix);
        window->pump();
        EXPECT_EQ(row->getLabel()->getText(), c.shown);
    }
}

TEST_F(ReleaseRowsTest, SelectionFadesInAndAClickSelects)
{
    const ptr<VersionItem> row = add(makePtr<VersionItem>());
    // Starts at 0, and layer paint is used while the row is not fully selected.
    EXPECT_EQ(row->selectionValue(), 0);
    EXPECT_TRUE(row->usesLayerPaint()) << "a new row is dimmed";

    row->setSelected(true);
    frameAfter(50);
    // Halfway through the 0.1 s fade after 50 ms.
    EXPECT_NEAR(row->selectionValue(), 0.5f, 0.01f);
    // Another choice within the 0.1 s dims the row from where it got to.
    row->setSelected(false);
    frameAfter(50);
    // After the reversal the value reads 0.25 rather than dropping straight back to 0.
    EXPECT_NEAR(row->selectionValue(), 0.25f, 0.01f);
    row->setSelected(true);
    frameAfter(200);
    // 200 ms is well past the fade, so the value ends exactly at 1 and the row stops painting
    // through a layer.
    EXPECT_EQ(row->selectionValue(), 1);
    EXPECT_FALSE(row->usesLayerPaint());

    int clicks = 0;
    auto token = makePtr<int>();
    // The token is passed as the owner of the connection; the handler checks that the signal names
    // this very row.
    row->selected().connect(token, [&](VersionItem& which) {
        EXPECT_EQ(&which, row.get());
        ++clicks;
    });
    const Rect bounds = row->getWindowRect();
    // A press and release 300 px in from the row's left edge, at its vertical middle, counts as
    // exactly one selection.
    ui->mouseMove(bounds.left + 300, (bounds.top + bounds.bottom) / 2);
    ui->mouseDown(MouseButton::left);
    ui->mouseUp(MouseButton::left);
    EXPECT_EQ(clicks, 1);
}

} // namespace
