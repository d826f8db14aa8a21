/*
 * Builds the top strip's tabs and maps each installer mode to the button that stands for it.
 * refresh brings the marking, the enabled tabs and the badges up to date; it runs at construction,
 * on each mode change of the controller and when the repository has loaded. Clicks reach the
 * controller through a weak reference, so a bar that outlives it does nothing. The per-mode table
 * holds 13 slots indexed by the mode's numeric value, and modes without a button keep an empty
 * slot.
 */
#include "common/screens/TopBar.h"

#include "common/app/SuperSoaker.h"
#include "common/engine/PluginRepository.h"
#include "common/screens/FixScreen.h"
#include "common/ui/ListContainer.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"

#include <algorithm>
#include <functional>

namespace vld {

namespace {

constexpr Color markedTabColor = 0xff222222;

// The mode's numeric value, used as an index into the 13-slot tables.
std::size_t slot(InstallerMode mode)
{
    return static_cast<std::size_t>(mode);
}

// Whether the tabs may leave the current mode: Settings and User only once startup is done, and
// any mode not listed never.
bool switchingAllowed(InstallerMode mode, bool startupDone)
{
    switch (mode) {
    case InstallerMode::Done:
    case InstallerMode::Install:
    case InstallerMode::Uninstall:
    case InstallerMode::Update:
    case InstallerMode::Diagnostics:
    case InstallerMode::Fix:
        return true;
    case InstallerMode::Settings:
    case InstallerMode::User:
        return startupDone;
    default:
        return false;
    }
}

} // namespace

TopBar::TopBar(const ptr<SuperSoaker>& controller, ptr<PluginRepository> repository)
    : controller(controller)
    , repository(std::move(repository))
{
    setFixedHeight(54);
    setBackgroundColor(0x80000000);
    // Tab buttons are transparent by default; hovering shows the colour of the marked tab.
    setStyle<TextButton::BackgroundColor>(0x00000000);
    setStyle<TextButton::HoveredBackgroundColor>(markedTabColor);
    setStyle<styles::TextColor>(0xffffffff);
    setStyle<styles::TextColorHover>(0xffffffff);
    setStyles(hugeTextStyle());
    setStyle<TextButton::IconScale>(1.5f);
    setStyle<styles::TextWeight>(0);

    const ptr<HListContainer> left = addChild(makePtr<HListContainer>());
    left->setVerticalAlignment(Alignment::fill);
    const ptr<TextButton> products = addTab(*left, L"Products", true);
    const ptr<TextButton> user = addTab(*left, L"User", true);
    const ptr<TextButton> update = addTab(*left, L"Update", true);
    const ptr<TextButton> settings = addTab(*left, L"Settings", false);

    const ptr<HListContainer> right = addChild(makePtr<HListContainer>());
    right->setVerticalAlignment(Alignment::fill);
    right->setMarginRight(0);
    // The warning button has no caption, only an icon, and it is also listed among the alert tabs
    // so that refresh can paint it in the alert colour.
    warningButton = addTab(*right, L"", false);
    warningButton->setIcon(L"icons/warning.vec");
    warningButton->setStyle<TextButton::IconScale>(1.0f);
    alertTabs.push_back(warningButton);
    const ptr<TextButton> help = addTab(*right, L"?", false);

    updateBadge = update->addChild(makePtr<UIComponent>());
    updateBadge->setBackgroundColor(0xffff4500);
    updateBadge->setCornerRadius(10);
    updateBadge->setMarginRight(-15);
    updateBadge->setMarginTop(10);
    updateBadge->setFixedSize(15, 15);

    // Done, Install and Uninstall share the "Products" tab; the warning button stands for Fix and
    // "?" for Diagnostics.
    modeTabs[slot(InstallerMode::Done)] = products;
    modeTabs[slot(InstallerMode::Install)] = products;
    modeTabs[slot(InstallerMode::Uninstall)] = products;
    modeTabs[slot(InstallerMode::Update)] = update;
    modeTabs[slot(InstallerMode::Settings)] = settings;
    modeTabs[slot(InstallerMode::User)] = user;
    modeTabs[slot(InstallerMode::Diagnostics)] = help;
    modeTabs[slot(InstallerMode::Fix)] = warningButton;

    // The screens that the calls return are the controller's business.
    const auto onClick = [this](const ptr<TextButton>& button, std::function<void(SuperSoaker&)> call) {
        // The connection lives as long as the bar, and the controller is looked up at click time.
        button->clicked.then(sharedFromRaw(this), [this, call = std::move(call)] {
            if (const ptr<SuperSoaker> owner = this->controller.lock())
                call(*owner);
        });
    };
    onClick(products, [](SuperSoaker& owner) { owner.showScreen(InstallerMode::Install); });
    onClick(user, [](SuperSoaker& owner) { owner.showUserScreen(); });
    onClick(update, [](SuperSoaker& owner) { owner.showUpdateScreen(); });
    onClick(settings, [](SuperSoaker& owner) { owner.showConfigurationScreen(false); });
    onClick(warningButton, [](SuperSoaker& owner) { owner.showFixScreen(false); });
    onClick(help, [](SuperSoaker& owner) { owner.showDiagScreen(); });

    controller->modeChanged().then(this, &TopBar::refresh);
    this->repository->loaded.then(this, &TopBar::refresh);
    refresh();
}

TopBar::~TopBar() = default;

ptr<TextButton> TopBar::addTab(UIComponent& list, const std::wstring& caption, bool centred)
{
    const ptr<TextButton> button = list.addChild(makePtr<TextButton>());
    button->setVerticalAlignment(Alignment::fill);
    button->setPadding(0, 30, 0, 30);
    if (centred)
        button->setContentVerticalAlignment(Alignment::center);
    if (!caption.empty())
        button->setText(caption);
    tabs.push_back(button);
    return button;
}

void TopBar::refresh()
{
    const ptr<SuperSoaker> owner = controller.lock();
    if (!owner)
        return;
    const InstallerMode mode = owner->getMode();
    const bool startupDone = owner->isStartupDone();
    const bool allowed = switchingAllowed(mode, startupDone);
    // The bar is hidden until startup is done, and it stays hidden during a full uninstall.
    setVisible(startupDone && mode != InstallerMode::FullUninstall, false);

    std::array<bool, 13> enabled {};
    // A slot is enabled when switching is allowed and it is not the current mode, so the current
    // mode's own tab is disabled.
    for (std::size_t i = 0; i < enabled.size(); ++i)
        enabled[i] = allowed && slot(mode) != i;
    enabled[slot(InstallerMode::FullUninstall)] = startupDone && mode != InstallerMode::FullUninstall;

    // The marked tab is drawn untinted even while it is disabled.
    const ptr<TextButton> marked = slot(mode) < modeTabs.size() ? modeTabs[slot(mode)] : nullptr;
    for (const ptr<TextButton>& tab : tabs) {
        if (tab == marked) {
            tab->setStyle<styles::DisabledColorMatrix>(ColorMatrix {});
            tab->setStyle<TextButton::BackgroundColor>(markedTabColor);
        } else {
            // Tabs that are no longer marked drop the styles they were given while they were
            // marked.
            tab->resetStyle<styles::DisabledColorMatrix>();
            tab->resetStyle<TextButton::BackgroundColor>();
        }
    }
    // After the marking, so the warning button keeps the alert colour while marked.
    for (const ptr<TextButton>& tab : alertTabs)
        tab->setStyle<TextButton::BackgroundColor>(StyleLink<styles::AlertColor> {});

    // Shown only while the issue scan reports something; collapsed, so it takes no space.
    warningButton->setVisibility(FixScreen::hasIssues() ? Visibility::visible : Visibility::collapsed);
    // Must run before the loop below, which applies the enabled flags that it may clear.
    refreshUpdateTab(enabled);

    // A button that stands for several modes ends with its highest slot's value.
    for (std::size_t i = 0; i < modeTabs.size(); ++i) {
        if (modeTabs[i])
            modeTabs[i]->setEnabled(enabled[i]);
    }
}

void TopBar::refreshUpdateTab(std::array<bool, 13>& enabled)
{
    const std::uint32_t installedVersion = repository->getInstalledVersion();
    const std::vector<ptr<Plugin>>& plugins = repository->getPlugins();
    const bool anyInstalled
        = std::any_of(plugins.begin(), plugins.end(), [](const ptr<Plugin>& plugin) { return plugin->isInstalled(); });
    // With neither an installed plugin nor an installed release, the Update tab is disabled and
    // carries no badge.
    if (!anyInstalled && installedVersion == 0) {
        enabled[slot(InstallerMode::Update)] = false;
        updateBadge->setVisibility(Visibility::hidden);
        return;
    }
    // Without a release that is not a preview there is nothing newer to point at.
    const Release* latest = repository->findLatestRelease();
    // The badge shows whenever the newest release's version differs from the installed one; in
    // this branch the tab keeps its enabled flag.
    updateBadge->setVisibility(
        latest && latest->version != installedVersion ? Visibility::visible : Visibility::hidden);
}

} // namespace vld
