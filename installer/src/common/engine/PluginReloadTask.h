#pragma once
// Loads the release catalogue "files/releases/index.json" into fresh product
// records and releases, on the executor's worker. A downloaded file that does
// not parse is fetched once more, forced. The products and releases reach the
// repository only when the whole load has succeeded.

#include "common/engine/Configuration.h"
#include "common/data/DataLoader.h"
#include "common/engine/Plugin.h"
#include "common/engine/Release.h"
#include "common/system/InstallerTask.h"

#include <boost/property_tree/ptree.hpp>

#include <optional>
#include <vector>

namespace vld {

class PluginReloadTask : public InstallerTask {
public:
    PluginReloadTask(ptr<DataLoader> loader, ptr<Configuration> configuration);

    float getProgress() const override { return 0.0f; }
    std::wstring getDescription() const override { return {}; }
    // The repository reports a failed load itself, once.
    bool reportsOwnFailure() const override { return true; }

    // After success: newest version first.
    const std::vector<Release>& getReleases() const { return releases; }
    // After success: in order of first appearance in the catalogue.
    const std::vector<ptr<Plugin>>& getPlugins() const { return plugins; }
    // The catalogue was served from the cache because its download failed.
    bool isLoadedFromCache() const { return loadedFromCache; }

protected:
    TaskState doRun() override;

private:
    // Adds one release, and its products, from the catalogue.
    void readRelease(const boost::property_tree::ptree& node);
    void readProductEntry(const boost::property_tree::ptree& entry, Release& release);
    ptr<Plugin> findOrCreatePlugin(const std::wstring& id, const boost::property_tree::ptree& entry);
    void writeCatalogueCopy() const;

    ptr<DataLoader> loader;
    ptr<Configuration> configuration;
    ptr<FileFuture> future;
    std::vector<Release> releases;
    std::vector<ptr<Plugin>> plugins;
    bool loadedFromCache = false;
    bool forceDownload = false;
    // The "plugins" list of the newest regular release, for the copy in the data folder.
    std::uint32_t copiedVersion = 0;
    std::optional<boost::property_tree::ptree> copiedPlugins;
};

} // namespace vld
