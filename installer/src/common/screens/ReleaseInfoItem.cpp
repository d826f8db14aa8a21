/*
 * Builds the block for one release: a header with the version heading and the date at its bottom
 * right, then a column of note rows that is rebuilt whenever the release changes. Property changes
 * reach the two handlers through onChange, so setRelease and setHighlighted only mark a property
 * and the work runs in the next update. A preview's warning carries a link tagged "support" whose
 * click opens a prepared mail.
 */
#include "common/screens/ReleaseInfoItem.h"

#include "common/app/FatalErrorGuard.h"
#include "common/platform/Shell.h"
#include "common/platform/SystemInfo.h"
#include "common/screens/InstallerStyles.h"
#include "common/system/TextHelpers.h"
#include "common/ui/FormatVersion.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/StyleKeys.h"

#include <boost/date_time/gregorian/gregorian.hpp>

namespace vld {

namespace {

// A start-aligned label that wraps its text to the width it is given; the warning and every note
// line are built on it.
ptr<Label> wrappedLine(const std::wstring& text)
{
    const ptr<Label> line = makePtr<Label>();
    line->setTextAlignment(Alignment::start);
    line->setWrapMode(WrapMode::wrap);
    line->setText(text);
    return line;
}

// The catalogue's notes are shown as written, brackets included.
ptr<Label> noteLine(const std::wstring& text)
{
    const ptr<Label> line = wrappedLine(text);
    line->setMarkupEnabled(false);
    return line;
}

// A note row with a bullet: a 5 by 5 dot with rounded corners in the text colour, held in place by
// its margin of 8, and the text 20 pixels in from the left so that it clears the dot.
ptr<UIComponent> bulletRow(const std::wstring& text)
{
    const ptr<UIComponent> row = makePtr<UIComponent>();
    row->setHorizontalAlignment(Alignment::fill);
    const ptr<UIComponent> dot = row->addChild(makePtr<UIComponent>());
    dot->setFixedSize(5, 5);
    dot->setCornerRadius(2);
    dot->setMargin(8);
    dot->setBackgroundColor(StyleLink<styles::TextColor> {});
    const ptr<Label> label = row->addChild(noteLine(text));
    label->setMarginLeft(20);
    label->setMarginRight(0);
    return row;
}

} // namespace

// Counts whole days from 1970-01-01 on the Gregorian calendar, e.g. 0 gives "1970-01-01" and 365
// gives "1971-01-01".
std::wstring formatReleaseDate(std::int32_t days)
{
    namespace gregorian = boost::gregorian;
    const gregorian::date epoch(1970, 1, 1);
    // The catalogue may hold any number; the calendar throws outside its years.
    if (days < (gregorian::date(gregorian::min_date_time) - epoch).days()
        || days > (gregorian::date(gregorian::max_date_time) - epoch).days())
        return {};
    const gregorian::date day = epoch + gregorian::days(days);
    const auto ymd = day.year_month_day();
    // Ten characters and the terminator fit, since the range check keeps the year to four digits.
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%04d-%02d-%02d", static_cast<int>(ymd.year), static_cast<int>(ymd.month),
        static_cast<int>(ymd.day));
    return text;
}

ReleaseInfoItem::ReleaseInfoItem()
    : date(makePtr<Label>())
    , heading(makePtr<Label>())
    , notes(makePtr<VListContainer>())
{
    setHorizontalAlignment(Alignment::fill);
    const ptr<VListContainer> column = addChild(makePtr<VListContainer>());
    column->setHorizontalAlignment(Alignment::fill);
    column->setPaddingBottom(20);

    const ptr<UIComponent> header = column->addChild(makePtr<UIComponent>());
    header->setHorizontalAlignment(Alignment::fill);
    header->setPaddingBottom(10);
    heading->setStyles(headingTextStyle());
    heading->setTextAlignment(Alignment::start);
    heading->setPaddingBottom(5);
    header->addChild(heading);
    date->setStyles(bodyTextStyle());
    date->setHorizontalAlignment(Alignment::end);
    date->setVerticalAlignment(Alignment::end);
    date->setPadding(0, 0, 5, 10);
    header->addChild(date);

    notes->setHorizontalAlignment(Alignment::fill);
    column->addChild(notes);

    onChange(&release).then(this, &ReleaseInfoItem::onReleaseChanged);
    onChange(&highlighted).then(this, &ReleaseInfoItem::onHighlightChanged);
    // A new block applies both in its first update.
    invalidate(&release);
    invalidate(&highlighted);
}

ReleaseInfoItem::~ReleaseInfoItem() = default;

void ReleaseInfoItem::setRelease(const Release& value)
{
    release = value;
    invalidate(&release);
}

void ReleaseInfoItem::onReleaseChanged()
{
    heading->setText(formatVersion(release.version));
    date->setText(formatReleaseDate(release.date));
    // Drops the rows of the previous release from the end, one at a time, until the column is
    // empty.
    while (!notes->getChildren().empty())
        notes->getChildren().back()->removeFromParent();

    if (release.preview) {
        // The text uses markup: the bracketed part shows the support address as a link tagged
        // "support", which onLinkClicked answers. The alert colour behind the warning fades with
        // the highlight.
        const ptr<Label> warning = wrappedLine(
            std::wstring(L"This is an update preview and has not been fully tested so there may be bugs.\n"
                         L"If you find any please report them to [c=support|")
            + supportAddress + L"].");
        warning->setHorizontalAlignment(Alignment::fill);
        warning->setPadding(5, 20, 5, 20);
        warning->setMarginBottom(10);
        warning->setBackgroundColor(StyleLink<styles::AlertColor> {});
        warning->linkClicked.then(this, &ReleaseInfoItem::onLinkClicked);
        notes->addChild(warning);
    }
    std::vector<std::wstring> lines = split(release.notes, L'\n', false, false);
    // A line break at the very end starts no further line, and empty notes have none.
    if (lines.back().empty())
        lines.pop_back();
    for (const std::wstring& line : lines) {
        // Only a line that opens with an asterisk and a space becomes a bullet, and both
        // characters are dropped: "* Faster start" shows as "Faster start" beside a dot.
        if (startsWith(line, L"* ")) {
            notes->addChild(bulletRow(line.substr(2)));
        } else {
            const ptr<Label> plain = notes->addChild(noteLine(line));
            plain->setHorizontalAlignment(Alignment::fill);
        }
    }
}

void ReleaseInfoItem::onHighlightChanged()
{
    // The highlighted block uses the inherited colours again.
    if (highlighted) {
        resetStyle<styles::AlertColor>();
        resetStyle<styles::TextColor>();
    } else {
        // Keeps the alert colour's RGB and sets its alpha to 0x20, e.g. 0xffcc3300 becomes
        // 0x20cc3300, so the warning's background turns faint; the text then follows the
        // foreground colour style.
        setStyle<styles::AlertColor>((readStyle<styles::AlertColor>() & 0x00ffffff) | 0x20000000);
        setStyle<styles::TextColor, styles::ForegroundColor>(StyleLink<styles::ForegroundColor> {});
    }
}

std::wstring ReleaseInfoItem::supportMailLink() const
{
    // The subject ends with the version and the system name, joined by an encoded " - ".
    return std::wstring(L"mailto:") + supportAddress
        + L"?subject=Bug Report from Vostrelind Installer - Preview Version " + formatVersion(release.version)
        + L"%20-%20" + windowsProductName();
}

void ReleaseInfoItem::onLinkClicked(Label&, const std::wstring& tag)
{
    // Other tags do nothing.
    if (tag == L"support")
        shellOpen(supportMailLink());
}

} // namespace vld
