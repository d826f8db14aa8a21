#pragma once
// The fix screen and the search for trouble behind it: the data folder of
// older versions, files of the maker's former bundle, products whose
// installation is incomplete and copies of the maker's plug-ins outside the
// configured folders. What a scan finds is kept for the whole process and
// shared by everyone who shows or acts on it; the screen lists it with one
// repair per kind, and every repair ends in a fresh scan and a new list.
//
// Main thread only; a scan and the repairs block it for their file work.

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/ui/UIComponent.h"

#include <boost/filesystem/path.hpp>

#include <set>
#include <string>
#include <vector>

namespace vld {

class CommandClient;
class Configuration;
class DataLoader;
class Plugin;
class PluginRepository;
class SuperSoaker;
class VListContainer;

class FixScreen : public UIComponent {
public:
    // With duringStartup a bar with "Continue" leads on to the product list.
    FixScreen(weakPtr<SuperSoaker> controller, ptr<PluginRepository> repository, ptr<CommandClient> commandClient,
        ptr<Configuration> configuration, ptr<DataLoader> dataLoader, bool duringStartup);
    ~FixScreen() override;

    // "Continue" was pressed.
    EventSlot<FixScreen&>& done() { return onDone; }

    // Rescans and builds the whole screen anew.
    void rebuild();

    // The repairs. Each logs what it could not do and rebuilds the screen,
    // which then shows what is left.
    void trashFolder(const boost::filesystem::path& path);
    void removeOldBundleFiles();
    // Removes the listed copies directly in that folder, and nothing else.
    void cleanFolder(const boost::filesystem::path& folder);
    // Reinstalls the inconsistent products through the controller, while there is one.
    void repair();

    // Files a repair has just tried to remove; emptied by every rebuild.
    const std::set<boost::filesystem::path>& getAttemptedPaths() const { return attemptedPaths; }
    const ptr<VListContainer>& getIssueList() const { return issueList; }

    // Scans when forced or when no scan has run in this process; otherwise
    // leaves the results alone and returns false. True only when this scan
    // found files of the former bundle: the other issues never count here.
    // Reads files and the catalogue and changes nothing on disk; a failure
    // is logged, ends the scan and returns false.
    static bool detectIssues(ptr<PluginRepository> repository, ptr<CommandClient> commandClient,
        ptr<Configuration> configuration, ptr<DataLoader> dataLoader, bool stopAtFirstInconsistent, bool force);

    // The stored results, plus the old data folder and the system tested afresh.
    static bool hasIssues();
    static bool oldDataFolderExists();
    // Every Linux system we build for is supported.
    static bool isSystemUnsupported() { return false; }

    static bool issueScanDone;
    // In the order found. Paths as they are on disk, whatever their names' encoding.
    static std::vector<boost::filesystem::path> oldBundleFiles;
    static std::vector<boost::filesystem::path> duplicateFiles;
    // Installed products (and the engine) whose install tasks miss files, and
    // the distinct texts those tasks gave.
    static std::set<ptr<Plugin>> inconsistentPlugins;
    static std::set<std::wstring> missingFileTexts;

private:
    void buildIssueList(VListContainer& list);
    void addFolderRow(UIComponent& grid, const std::wstring& caption, const boost::filesystem::path& folder,
        void (FixScreen::*action)(const boost::filesystem::path&));
    bool anyAttempted(const std::vector<boost::filesystem::path>& files) const;

    Event<FixScreen&> onDone;
    weakPtr<SuperSoaker> controller;
    ptr<PluginRepository> repository;
    ptr<CommandClient> commandClient;
    ptr<Configuration> configuration;
    ptr<DataLoader> dataLoader;
    std::set<boost::filesystem::path> attemptedPaths;
    ptr<VListContainer> issueList;
    bool duringStartup;
};

} // namespace vld
