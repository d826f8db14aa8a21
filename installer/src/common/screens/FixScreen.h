#pragma once
// The search for trouble on this computer that the installer can point out
// or repair: the data folder of older versions, files of the maker's former
// bundle, products whose installation is incomplete and copies of the
// maker's plug-ins outside the configured folders. What a scan finds is kept
// for the whole process and shared by everyone who shows or acts on it.
// Main thread only; a scan blocks it for its file reads.
//
// As a screen it is, until its lists are built, an empty screen of the fix
// mode whose done event leads back to the product list.

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/ui/UIComponent.h"

#include <set>
#include <string>
#include <vector>

namespace vld {

class CommandClient;
class Configuration;
class DataLoader;
class Plugin;
class PluginRepository;

class FixScreen : public UIComponent {
public:
    EventSlot<FixScreen&>& done() { return onDone; }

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
    // In the order found.
    static std::vector<std::wstring> oldBundleFiles;
    static std::vector<std::wstring> duplicateFiles;
    // Installed products (and the engine) whose install tasks miss files, and
    // the distinct texts those tasks gave.
    static std::set<ptr<Plugin>> inconsistentPlugins;
    static std::set<std::wstring> missingFileTexts;

private:
    Event<FixScreen&> onDone;
};

} // namespace vld
