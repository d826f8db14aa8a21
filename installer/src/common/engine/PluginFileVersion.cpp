/*
 * Resolves an installed item to the file that carries its version stamp, for example "Foo.vst3" to
 * "Foo.vst3/Contents/x86_64-linux/Foo.so", then reads its packed version.
 */
#include "common/engine/PluginFileVersion.h"

#include "common/system/VersionInfo.h"

namespace fs = boost::filesystem;

namespace vld {

fs::path pluginVersionFile(const fs::path& item)
{
    const std::string& name = item.native();
    if (name.ends_with(".vst3"))
        return item / "Contents" / "x86_64-linux" / (item.stem().native() + ".so");
    if (name.ends_with("aaxplugin"))
        return item / "Contents" / "x64" / item.filename();
    return item;
}

std::uint32_t pluginFileVersion(const fs::path& item)
{
    return readVersionInfoStrings(pluginVersionFile(item)).version;
}

} // namespace vld
