/*
 * Builds the error panel from an ErrorReport made once from the error. The short message goes in a
 * fixed-width label and the full text in a collapsed scrolling area. Both links and the optional
 * Ok button act on what the constructor captured. The details link toggles the area and its own
 * caption, and the copy link puts the full text on the clipboard. Ok removes the panel from its
 * parent; a fatal error leaves no way to close the panel from here.
 */
#include "common/screens/ErrorDialog.h"

#include "common/app/FatalErrorGuard.h"
#include "common/system/ErrorReport.h"
#include "common/screens/EdgeScrollbar.h"
#include "common/ui/ExpandContainer.h"
#include "common/screens/InstallerStyles.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/Scroller.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextClipboard.h"
#include "common/ui/TextStyles.h"
#include "common/ui/VectorDrawing.h"

namespace vld {

namespace {

// The full report in a scrolling area that is as tall as the text, up to 200.
ptr<Label> addDetailsArea(const ptr<ExpandContainer>& details, const std::wstring& report)
{
    // Fitting the content height while capping it at 200 keeps a short report from leaving empty
    // space and lets a long one scroll.
    const ptr<Scroller> scroller = details->addChild(makePtr<Scroller>(Orientation::vertical));
    scroller->setHorizontalAlignment(Alignment::fill);
    scroller->setFitContentWidth(true);
    scroller->setFitContentHeight(true);
    scroller->setMaxHeight(200);
    scroller->getContent()->setHorizontalAlignment(Alignment::fill);

    const ptr<Label> label = scroller->getContent()->addChild(makePtr<Label>());
    label->setPadding(10, 13, 10, 13);
    label->setStyles(monospaceTextStyle());
    label->setHorizontalAlignment(Alignment::fill);
    label->setTextAlignment(Alignment::start);
    label->setWrapMode(WrapMode::wrap);
    // Markup stays off because the report is raw error text.
    label->setMarkupEnabled(false);
    label->setText(report);

    addEdgeScrollbar(scroller);
    return label;
}

ptr<TextButton> makeLink(const std::wstring& caption)
{
    const ptr<TextButton> link = makePtr<TextButton>();
    link->setStyles(linkTextStyle());
    link->setHorizontalAlignment(Alignment::start);
    link->setVerticalAlignment(Alignment::center);
    link->setText(caption);
    return link;
}

} // namespace

ErrorDialog::ErrorDialog(const Error& error, bool fatal)
    : message(makePtr<Label>())
    , details(makePtr<ExpandContainer>())
    , detailsLink(makeLink(L"Show details"))
    , copyLink(makeLink(L"Copy error message to clipboard"))
{
    const ErrorReport report = buildErrorReport(error);
    setHorizontalAlignment(Alignment::center);
    setVerticalAlignment(Alignment::center);
    setStyle<styles::TextColor>(0xffffffff);
    setBackgroundColor(0xff000000);
    setPadding(20, 40, 20, 40);

    const ptr<VectorDrawing> icon = addChild(makePtr<VectorDrawing>());
    icon->loadResource(L"icons/warning.vec");
    icon->setMarginTop(8);
    icon->setMarginLeft(5);

    const ptr<VListContainer> column = addChild(makePtr<VListContainer>());
    column->setMarginLeft(50);
    column->setMarginRight(50);
    column->setHorizontalAlignment(Alignment::fill);
    column->setSpacing(20);

    const ptr<Label> title = column->addChild(makePtr<Label>());
    title->setStyles(titleTextStyle());
    title->setText(L"Something went wrong.");

    // The message's width is fixed at 350 whatever the length of its text.
    message->setFixedWidth(350);
    message->setMarkupEnabled(false);
    message->setText(report.message);
    column->addChild(message);

    details->setHorizontalAlignment(Alignment::fill);
    // Collapsed from the start; only the details link expands it.
    details->setExpanded(false, true);
    detailsLabel = addDetailsArea(details, report.fullText);
    column->addChild(details);

    const ptr<Label> support = column->addChild(makePtr<Label>());
    support->setText(std::wstring(L"If the problem persists, please contact ") + supportAddress);

    column->addChild(detailsLink);
    const ptr<UIComponent> buttonRow = column->addChild(makePtr<UIComponent>());
    buttonRow->setHorizontalAlignment(Alignment::fill);
    buttonRow->addChild(copyLink);

    const ptr<ExpandContainer> area = details;
    const weakPtr<TextButton> link = detailsLink;
    // The area is held strongly and the link weakly, since the handler lives in the link's own
    // clicked event.
    detailsLink->clicked.then(sharedFromRaw(this), [area, link] {
        // The state is read before toggling. A collapsed area gets the caption "Hide details" and
        // expands; an open one goes back to "Show details" and collapses.
        const bool open = area->isExpanded();
        if (const ptr<TextButton> caption = link.lock())
            caption->setText(open ? L"Show details" : L"Hide details");
        area->setExpanded(!open, false);
    });
    // Nothing is shown when the clipboard cannot take it.
    copyLink->clicked.then(sharedFromRaw(this), [fullText = report.fullText] { textClipboard().setText(fullText); });

    // Fatal errors stop here, which leaves okButton empty.
    if (fatal)
        return;
    okButton = buttonRow->addChild(makePtr<TextButton>());
    okButton->setStyles(primaryButtonStyle());
    okButton->setHorizontalAlignment(Alignment::end);
    okButton->setVerticalAlignment(Alignment::center);
    okButton->setPaddingLeft(20);
    okButton->setPaddingRight(20);
    okButton->setFixedHeight(36);
    okButton->setText(L"Ok");
    okButton->clicked.then(sharedFromRaw(this), [this] { removeFromParent(); });
}

ErrorDialog::~ErrorDialog() = default;

} // namespace vld
