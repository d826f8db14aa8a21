/*
 * Tests PathLayout, which derives the data, preset, plug-in and installer paths from KnownFolders.
 * The tests also cover reading the web base address from server.txt in the data folder and
 * deciding which paths count as installed code. Each case builds a layout from folders made by
 * foldersWith, so nothing depends on the machine except the global layout, which follows the
 * process root.
 */
#include "common/system/PathLayout.h"

#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <string>

using namespace vld;
namespace fs = boost::filesystem;

namespace {

// Fixes the common files folder and the executable path. Environment lookups are served from a
// copy of the map captured by value, so the function stays valid after the argument is gone. A
// name missing from the map reads as unset.
KnownFolders foldersWith(const fs::path& programData, std::map<std::string, std::wstring> environment = {})
{
    KnownFolders folders;
    folders.programData = programData.wstring();
    folders.commonFiles64 = L"/opt/common";
    folders.executablePath = L"/opt/bin/Vostrelind Installer";
    folders.environment = [environment](const char* name) -> std::optional<std::wstring> {
        const auto found = environment.find(name);
        if (found == environment.end())
            return std::nullopt;
        return found->second;
    };
    return folders;
}

// Writes programData/Vostrelind/server.txt and then sets its mode; the default allows only the
// owner to read and write.
void writeServerFile(const fs::path& programData, const std::string& content, fs::perms mode = fs::owner_read |
                                                                                                  fs::owner_write)
{
    const fs::path data = programData / "Vostrelind";
    fs::create_directories(data);
    const fs::path file = data / "server.txt";
    std::ofstream(file.string(), std::ios::binary | std::ios::trunc) << content;
    fs::permissions(file, mode);
}

TEST(PathLayout, GlobalLayoutFollowsTheRootVariable)
{
    const PathLayout& layout = PathLayout::get();
    EXPECT_EQ(layout.dataFolder, test::processRoot().path().wstring() + L"/var/lib/Vostrelind");
    EXPECT_EQ(layout.commonFilesFolder, test::processRoot().path().wstring() + L"/usr/local/lib");
    EXPECT_EQ(layout.webBaseUrl, builtInWebBaseUrl);
    EXPECT_EQ(fs::path(layout.executablePath).filename(), "test_sdk_common_system");
    // get returns the same instance on every call.
    EXPECT_EQ(&layout, &PathLayout::get());
}

TEST(PathLayout, DerivedPaths)
{
    const fs::path programData = test::makeScratchFolder("layout");
    const PathLayout layout(foldersWith(programData));
    const fs::path data = programData.string() + "/Vostrelind";
    EXPECT_EQ(layout.dataFolder, data.wstring());
    EXPECT_EQ(layout.vst3Folder(), "/opt/common/vst3");
    EXPECT_EQ(layout.aaxFolder(), "/opt/common/Avid/Audio/Plug-Ins");
    EXPECT_EQ(layout.banksFolder(), data / "banks");
    EXPECT_EQ(layout.installerExePath(), data / "Vostrelind Installer.exe");
    // The legacy installer name differs only in letter case, so both paths must be checked on a
    // case-sensitive file system.
    EXPECT_EQ(layout.legacyInstallerExePath(), data / "vostreLind Installer.exe");
    EXPECT_EQ(layout.affiliateFilePath(), data / "affiliate");
    EXPECT_EQ(layout.factoryPresetsFolder(L"mono"), data / "presets" / "mono" / "Factory Presets");
    EXPECT_EQ(layout.indexJsonPath(), data / "index.json");
    EXPECT_EQ(layout.executablePath, L"/opt/bin/Vostrelind Installer");
}

struct ServerFileCase {
    const char* name;
    std::string content;
    std::wstring expected;
};

class ServerFile : public testing::TestWithParam<ServerFileCase> {};

// Only the first line counts, and a missing trailing slash is added. An empty first line or an
// empty file gives an empty address, not the built-in one, and a readable file raises no build
// warning.
TEST_P(ServerFile, FirstLineReplacesTheWebBaseAddress)
{
    const fs::path programData = test::makeScratchFolder("server");
    writeServerFile(programData, GetParam().content);
    const PathLayout layout(foldersWith(programData));
    EXPECT_EQ(layout.webBaseUrl, GetParam().expected);
    EXPECT_EQ(layout.getBuildWarning(), L"");
}

// CRLF endings are stripped, while surrounding blanks and a UTF-8 byte order mark, which becomes
// U+FEFF, are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerFile,
    testing::Values(ServerFileCase{"slashAdded", "http://127.0.0.1:8080/x", L"http://127.0.0.1:8080/x/"},
                    ServerFileCase{"slashKept", "https://a.test/", L"https://a.test/"},
                    ServerFileCase{"crlfDropped", "https://a.test\r\nhttps://b.test\r\n", L"https://a.test/"},
                    ServerFileCase{"emptyFirstLine", "\nhttps://b.test", L""},
                    ServerFileCase{"emptyFile", "", L""},
                    ServerFileCase{"blanksKept", " https://a.test ", L" https://a.test /"},
                    ServerFileCase{"byteOrderMarkKept", "\xEF\xBB\xBFhttps://a.test/", L"\uFEFFhttps://a.test/"}),
    [](const auto& info) { return info.param.name; });

TEST(PathLayout, ServerFileThatOthersMayWriteIsIgnored)
{
    const fs::path programData = test::makeScratchFolder("untrusted");
    // A file that others may write is not used: the built-in address stays, and the build warning
    // names server.txt.
    writeServerFile(programData, "https://evil.test/", fs::owner_read | fs::owner_write | fs::others_write);
    const PathLayout layout(foldersWith(programData));
    EXPECT_EQ(layout.webBaseUrl, builtInWebBaseUrl);
    EXPECT_NE(layout.getBuildWarning().find(L"server.txt"), std::wstring::npos);
}

TEST(PathLayout, WithoutProgramDataEverythingIsRelative)
{
    KnownFolders folders = foldersWith("unused");
    // Without a program data folder the data folder is empty, so every derived path becomes
    // relative, for example "presets/user" and "banks".
    folders.programData.reset();
    const PathLayout layout(folders);
    EXPECT_EQ(layout.dataFolder, L"");
    EXPECT_EQ(layout.presetsFolder, L"presets/user");
    EXPECT_EQ(layout.banksFolder(), "banks");
}

TEST(PathLayout, PresetsFolderFallbacks)
{
    const fs::path programData = test::makeScratchFolder("presets");
    const std::wstring data = programData.wstring() + L"/Vostrelind";

    // A documents folder wins and gets Vostrelind/presets appended.
    KnownFolders withDocuments = foldersWith(programData);
    withDocuments.documents = L"/home/u/Docs";
    EXPECT_EQ(PathLayout(withDocuments).presetsFolder, L"/home/u/Docs/Vostrelind/presets");

    EXPECT_EQ(PathLayout(foldersWith(programData)).presetsFolder, data + L"/presets/user");

    const fs::path home = test::makeScratchFolder("home");
    // USERPROFILE alone is not enough: until a documents folder exists under it, presets stay in
    // the data folder.
    EXPECT_EQ(PathLayout(foldersWith(programData, {{"USERPROFILE", home.wstring()}})).presetsFolder,
              data + L"/presets/user");
    fs::create_directories(home / "My Documents");
    EXPECT_EQ(PathLayout(foldersWith(programData, {{"USERPROFILE", home.wstring()}})).presetsFolder,
              (home / "My Documents" / "Vostrelind" / "presets").wstring());
    // Once both "My Documents" and "Documents" exist, "Documents" is preferred.
    fs::create_directories(home / "Documents");
    EXPECT_EQ(PathLayout(foldersWith(programData, {{"USERPROFILE", home.wstring()}})).presetsFolder,
              (home / "Documents" / "Vostrelind" / "presets").wstring());
}

TEST(PathLayout, CommonFilesFallbacks)
{
    // Without commonFiles64 the CommonProgramW6432 variable is used, and without that
    // /usr/local/lib.
    KnownFolders folders = foldersWith(test::makeScratchFolder("common"), {{"CommonProgramW6432", L"/srv/common"}});
    folders.commonFiles64.reset();
    EXPECT_EQ(PathLayout(folders).vst3Folder(), "/srv/common/vst3");
    folders.environment = [](const char*) -> std::optional<std::wstring> { return std::nullopt; };
    EXPECT_EQ(PathLayout(folders).vst3Folder(), "/usr/local/lib/vst3");
}

struct InstalledCodeCase {
    const char* label;
    // Below the data folder, or absolute.
    const char* path;
    bool installedCode;
};

// Makes test output show the label instead of the raw bytes of the struct.
void PrintTo(const InstalledCodeCase& c, std::ostream* out)
{
    *out << c.label;
}

class InstalledCodeTest : public testing::TestWithParam<InstalledCodeCase> { };

// A merge or any other writer that took one of these for a user's folder
// would add to what counts as installed.
TEST_P(InstalledCodeTest, IsTheEngineAndWhatLiesInDependencies)
{
    const InstalledCodeCase& c = GetParam();
    const fs::path programData = "/opt/data";
    const PathLayout layout(foldersWith(programData));
    // Relative case paths are taken under /opt/data/Vostrelind, the data folder of this layout.
    const fs::path path = fs::path(c.path).is_absolute() ? fs::path(c.path) : programData / "Vostrelind" / c.path;
    EXPECT_EQ(layout.isInstalledCode(path), c.installedCode) << path;
}

// Installed code is anything strictly inside the dependencies folder, or the Tess.core_64 entry at
// the top of the data folder and its contents. The dependencies folder itself, the same names
// elsewhere, presets, cache and a sibling of the data folder are not.
INSTANTIATE_TEST_SUITE_P(Paths, InstalledCodeTest,
    testing::Values(InstalledCodeCase { "dataFolder", "", false },
        InstalledCodeCase { "dependenciesFolder", "dependencies", false },
        InstalledCodeCase { "dependency", "dependencies/runtime", true },
        InstalledCodeCase { "dependencyFile", "dependencies/runtime/lib/runtime.so", true },
        InstalledCodeCase { "dependencyMarker", "dependencies/runtime.installed", true },
        InstalledCodeCase { "engine", "Tess.core_64", true },
        InstalledCodeCase { "engineFile", "Tess.core_64/resources/voices.dat", true },
        InstalledCodeCase { "presets", "presets/comp/Warm.preset", false },
        InstalledCodeCase { "engineNameInPresets", "presets/Tess.core_64", false },
        InstalledCodeCase { "cache", "cache/runtime-1.zip", false },
        InstalledCodeCase { "dependenciesElsewhere", "/opt/other/dependencies/runtime", false },
        InstalledCodeCase { "besideTheDataFolder", "/opt/data/Vostrelind.core_64", false }),
    [](const testing::TestParamInfo<InstalledCodeCase>& info) { return std::string(info.param.label); });

} // namespace
