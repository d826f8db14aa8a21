/*
 * Builds the agreement screen: the title and the agreement text from the EULA.txt resource share
 * one scroller, with a button bar holding Accept below it. A click on Accept disables the button
 * and then fires accepted with the screen itself. Any later click finds the button disabled and
 * returns.
 */
#include "common/screens/EulaScreen.h"

#include "common/system/Utf8.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/EdgeScrollbar.h"
#include "common/screens/InstallerStyles.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/Resource.h"
#include "common/ui/Scroller.h"
#include "common/ui/TextButton.h"

namespace vld {

EulaScreen::EulaScreen()
    : scroller(makePtr<Scroller>(Orientation::vertical))
    , agreement(makePtr<Label>())
{
    setBackgroundColor(0xff222222);
    const ptr<VListContainer> page = addChild(makePtr<VListContainer>());
    page->setMargin(0);

    scroller->setMargin(0);
    scroller->getContent()->setHorizontalAlignment(Alignment::fill);
    page->addChild(scroller);
    const ptr<VListContainer> text = scroller->getContent()->addChild(makePtr<VListContainer>());
    text->setHorizontalAlignment(Alignment::fill);

    const ptr<Label> title = text->addChild(makePtr<Label>());
    title->setStyles(titleTextStyle());
    title->setPadding(70, 65, 20, 65);
    title->setText(L"The boring (but important) bits");

    agreement->setHorizontalAlignment(Alignment::fill);
    agreement->setPadding(20, 65, 70, 65);
    agreement->setTextAlignment(Alignment::start);
    agreement->setWrapMode(WrapMode::wrap);
    // The resource bytes are decoded as UTF-8 before they become the label's text.
    agreement->setText(fromUtf8(Resource::get(L"EULA.txt").data));
    text->addChild(agreement);

    addEdgeScrollbar(scroller);

    // Added to the page after the scroller, so the bar stays below the scrolling text.
    const ptr<ButtonBar> bar = page->addChild(makePtr<ButtonBar>());
    bar->setHorizontalAlignment(Alignment::fill);
    acceptButton = bar->addButton(true);
    acceptButton->setText(L"Accept");
    acceptButton->clicked.then(this, &EulaScreen::accept);
}

EulaScreen::~EulaScreen() = default;

void EulaScreen::accept()
{
    // A second click that arrives before the disabled look is applied must not accept again.
    if (!acceptButton->isEnabled())
        return;
    acceptButton->setEnabled(false);
    // The screen itself is the payload, so a listener can tell which screen accepted.
    onAccepted.emit(*this);
}

} // namespace vld
