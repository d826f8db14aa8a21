/*
 * Builds the settings page: a scrolling list with one FormatConfiguration row per selectable
 * format setting, a Full Uninstall section hidden on a first run, and a button bar with Cancel,
 * Confirm and Apply. The rows edit a working copy (edited), while initial keeps the configuration
 * as it was passed in. Every row change, property change or button press funnels into refresh,
 * which picks the bar's buttons and text from confirmingFullUninstall, hasChanges and firstRun.
 * Apply validates every row and emits the working copy through done. Confirm hands the full
 * uninstall to the controller, which is held weakly.
 */
#include "common/screens/ConfigurationScreen.h"

#include "common/app/SuperSoaker.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/EdgeScrollbar.h"
#include "common/screens/FormValidator.h"
#include "common/screens/FormatConfiguration.h"
#include "common/screens/InstallerStyles.h"
#include "common/ui/KeyEvent.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/Scroller.h"
#include "common/ui/TextButton.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>

namespace vld {

namespace {

// The folders of disabled rows do not count: nothing is installed there.
bool sameRow(const FormatSetting& a, const FormatSetting& b)
{
    // Folder strings are compared as boost paths, so path equality decides rather than raw string
    // equality. The folder check is skipped when a is disabled, and since enabled must already
    // match, b is then disabled too.
    return a.id == b.id && a.selectable == b.selectable && a.hasDefaultFolder == b.hasDefaultFolder && a.name == b.name
        && a.displayName == b.displayName && a.packageName == b.packageName && a.extension == b.extension
        && a.enabled == b.enabled
        && (!a.enabled || boost::filesystem::path(a.folder) == boost::filesystem::path(b.folder));
}

ptr<Label> addLabel(VListContainer& list, const std::wstring& text)
{
    const ptr<Label> label = list.addChild(makePtr<Label>());
    label->setText(text);
    return label;
}

ptr<Label> addTitle(VListContainer& list, const std::wstring& text)
{
    const ptr<Label> title = addLabel(list, text);
    title->setStyles(titleTextStyle());
    title->setMarginBottom(20);
    return title;
}

} // namespace

ConfigurationScreen::ConfigurationScreen(ptr<SuperSoaker> controller, const Configuration& configuration, bool firstRun)
    : controller(controller)
    , firstRun(firstRun)
    , initial(configuration)
    , edited(configuration)
    , bar(makePtr<ButtonBar>())
{
    setBackgroundColor(0xFF222222);
    const ptr<VListContainer> outer = addChild(makePtr<VListContainer>());
    outer->setMargin(0);
    const ptr<Scroller> pageScroller = outer->addChild(makePtr<Scroller>(Orientation::vertical));
    scroller = pageScroller;
    pageScroller->setMargin(0);
    pageScroller->getContent()->setHorizontalAlignment(Alignment::fill);
    addEdgeScrollbar(pageScroller);

    const ptr<VListContainer> page = pageScroller->getContent()->addChild(makePtr<VListContainer>());
    page->setMargin(70, 65, 0, 65);
    page->setSpacing(15);
    addTitle(*page, L"Settings");
    addLabel(*page, L"Select which plugin formats to install:")->setMarginLeft(60);

    const ptr<VListContainer> formats = page->addChild(makePtr<VListContainer>());
    formats->setHorizontalAlignment(Alignment::fill);
    formats->setSpacing(15);
    formats->setPadding(20, 60, 50, 60);
    // The rows edit the settings in place: the vector is never resized from here on.
    for (FormatSetting& setting : edited.formatSettings) {
        if (!setting.selectable)
            continue;
        // Each row holds a reference into edited.formatSettings. Non-selectable settings get no
        // row but still take part in hasChanges.
        const ptr<FormatConfiguration> row = formats->addChild(makePtr<FormatConfiguration>(setting));
        row->setHorizontalAlignment(Alignment::fill);
        row->enabledChanged().then(this, &ConfigurationScreen::refresh);
        row->changed().then(this, &ConfigurationScreen::refresh);
        rows.push_back(row);
        // Validators line up with rows one to one, so validateAll covers exactly the rows shown.
        validators.push_back(makePtr<detail::FormValidatorImpl<FormatConfiguration>>(row));
    }

    const ptr<VListContainer> section = page->addChild(makePtr<VListContainer>());
    uninstallSection = section;
    section->setSpacing(15);
    // The uninstall section is not shown on a first run.
    section->setVisible(!firstRun, true);
    addTitle(*section, L"Full Uninstall");
    addLabel(*section,
        L"This removes all Vostrelind software and its settings completely from this computer.\nThis will "
        L"completely delete the Vostrelind data folder and anything in it.")
        ->setMarginLeft(60);
    uninstall = section->addChild(makePtr<TextButton>());
    uninstall->setText(L"Uninstall");
    uninstall->setMarginLeft(60);
    uninstall->setVerticalAlignment(Alignment::center);
    uninstall->setPaddingLeft(20);
    uninstall->setPaddingRight(20);
    uninstall->setFixedHeight(36);
    uninstall->setStyles(dangerButtonStyle());
    uninstall->setMarginBottom(50);
    uninstall->clicked.then(this, &ConfigurationScreen::onUninstallClicked);

    bar->setHorizontalAlignment(Alignment::fill);
    outer->addChild(bar);
    cancel = bar->addButton(false);
    cancel->setText(L"Cancel");
    cancel->clicked.then(this, &ConfigurationScreen::cancelFullUninstall);
    confirm = bar->addButton(true);
    confirm->setStyles(dangerButtonStyle());
    confirm->setText(L"Confirm");
    confirm->clicked.then(this, &ConfigurationScreen::onConfirmClicked);
    apply = bar->addButton(true);
    apply->setText(L"Apply");
    apply->clicked.then(this, &ConfigurationScreen::onApplyClicked);
    // Starts disabled; the refresh at the end of the constructor sets its real state.
    apply->setEnabled(false);

    // Any press in the page ends a pending confirmation; the bar's buttons lie outside it.
    pageScroller->mouseEventSlot(MouseEventType::buttonDown, EventPhase::capturing)
        .then(this, &ConfigurationScreen::cancelFullUninstall);
    keyEventSlot(KeyEventType::keyDown, EventPhase::targetAndBubbling).then(this, &ConfigurationScreen::onKeyDown);
    setTabGroup(true);
    refresh();
}

ConfigurationScreen::~ConfigurationScreen() = default;

void ConfigurationScreen::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    refresh();
}

bool ConfigurationScreen::hasChanges() const
{
    // The four-iterator std::equal also returns false when the two vectors differ in length.
    return edited.stored != initial.stored || edited.startMenu != initial.startMenu
        || !std::equal(edited.formatSettings.begin(), edited.formatSettings.end(), initial.formatSettings.begin(),
            initial.formatSettings.end(), sameRow);
}

void ConfigurationScreen::refresh()
{
    // While confirming, only Cancel and Confirm show, along with the warning text, and Apply's
    // enabled state is left as it was.
    if (confirmingFullUninstall) {
        bar->setText(L"This will permanently delete all Vostrelind files from this computer.");
        bar->setVisible(true, false);
        cancel->setVisible(true, false);
        confirm->setVisible(true, false);
        apply->setVisible(false, true);
        return;
    }
    const bool anyEnabled = std::any_of(edited.formatSettings.begin(), edited.formatSettings.end(),
        [](const FormatSetting& setting) { return setting.selectable && setting.enabled; });
    const bool changed = hasChanges();
    cancel->setVisible(false, true);
    confirm->setVisible(false, true);
    apply->setVisible(true, false);
    bar->setText(L"");
    // E.g. a first run with one selectable format enabled and no edits enables Apply and shows the
    // bar. A later run with no edits hides the bar, and disabling every selectable format disables
    // Apply either way.
    apply->setEnabled(anyEnabled && (changed || firstRun));
    bar->setVisible(changed || firstRun, true);
}

bool ConfigurationScreen::validateAll()
{
    // Every row shows its own message, so none is skipped after a failure.
    bool valid = true;
    for (const ptr<FormValidator>& validator : validators)
        valid = validator->validate() && valid;
    return valid;
}

void ConfigurationScreen::onApplyClicked()
{
    // stored is set before validation, so after a failed Apply it stays true, and hasChanges then
    // reports a change when initial.stored was false.
    edited.stored = true;
    if (!validateAll())
        return;
    onDone.emit(edited);
}

void ConfigurationScreen::onKeyDown(KeyEvent& event)
{
    // Enter does nothing while Apply is disabled, matching what a click could do.
    if (event.keyCode != KeyCode::enter || !apply->isEnabled())
        return;
    // Enter only checks the folders and leaves the box; applying stays a click.
    if (validateAll())
        focus();
}

void ConfigurationScreen::onUninstallClicked()
{
    confirmingFullUninstall = true;
    refresh();
}

void ConfigurationScreen::onConfirmClicked()
{
    // Stays in the confirming state while the uninstall starts; if the controller is gone, only
    // the bar changes.
    confirmingFullUninstall = true;
    refresh();
    if (const ptr<SuperSoaker> owner = controller.lock())
        owner->startFullUninstall();
}

void ConfigurationScreen::cancelFullUninstall()
{
    // Reached from Cancel and from any press inside the page; both return the bar to its normal
    // state.
    confirmingFullUninstall = false;
    refresh();
}

} // namespace vld
