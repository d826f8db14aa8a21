// Root's client puts what it unpacks in place of root's older copy while
// another account stands by to make the name its own the moment it is free:
// the name never is, so every entry there stays root's or the user's. And a
// user whose download folder lies behind a link of the user's own installs
// like any other, with the installed plug-in kept whole when root's part fails.

#include "installer/linux/SharedDataFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

const std::string enginePackage = "/files/releases/core-1.0.0.zip";

class RemadeNameTest;

struct RemadeNameCase {
    const char* label;
    // Below the data folder: what root installed there, and the user's install replaces.
    const char* name;
    // Before root's install, and between it and the user's.
    std::function<void(RemadeNameTest&)> release;
    std::function<void(RemadeNameTest&)> olderCopy;
    std::map<std::string, std::string> installed;
};

void PrintTo(const RemadeNameCase& c, std::ostream* out)
{
    *out << c.label;
}

class RemadeNameTest : public SharedDataFolderTest, public testing::WithParamInterface<RemadeNameCase> {
public:
    static std::vector<RemadeNameCase> cases();

protected:
    // The other account, waiting for the name to leave its folder.
    void standBy(const fs::path& entry)
    {
        ASSERT_EQ(watchAsOther({ "remake", entry.parent_path().string(), entry.filename().string() }), "armed");
    }

    // Uses of the stand-in by one install of the user's.
    std::size_t rightsAskedByAnInstall()
    {
        const std::size_t before = elevations().size();
        EXPECT_EQ(install(user, "comp"), 0) << log();
        return elevations().size() - before;
    }
};

TEST_P(RemadeNameTest, NeverFindsTheNameFree)
{
    const RemadeNameCase& c = GetParam();
    if (c.release)
        c.release(*this);
    ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();
    c.olderCopy(*this);
    standBy(dataFolder / c.name);

    EXPECT_EQ(install(user, "comp"), 0) << log();
    EXPECT_EQ(trustedTree(dataFolder / c.name), c.installed) << log();

    const std::size_t whileStandingBy = rightsAskedByAnInstall();
    stopWatching();
    EXPECT_LE(whileStandingBy, rightsAskedByAnInstall()) << log();
    EXPECT_EQ(trustedTree(dataFolder / c.name), c.installed) << log();
}

std::vector<RemadeNameCase> RemadeNameTest::cases()
{
    using T = RemadeNameTest;
    static const std::string newerEngine = engineFile(65536 + 1);
    return {
        { "oneFileEngine", "Tess.core_64", {},
            [](T& t) {
                t.served[enginePackage] = zipBytes({ { "Tess.core_64", newerEngine } });
            },
            { { ".", newerEngine } } },
        { "engineFolder", "Tess.core_64",
            [](T& t) {
                t.served[enginePackage] = zipBytes({ { "Tess.core_64/Tess.so", engineFile(65536) } });
            },
            [](T& t) {
                t.served[enginePackage] = zipBytes(
                    { { "Tess.core_64/Tess.so", newerEngine }, { "Tess.core_64/resources/voices.dat", "voices" } });
            },
            { { ".", "" }, { "Tess.so", newerEngine }, { "resources", "" }, { "resources/voices.dat", "voices" } } },
        { "dependency", "dependencies/runtime", {},
            // Root's dependency came with an older release.
            [](T& t) { writeFile(t.dataFolder / runtimeMarker, "runtime-0.zip"); },
            { { ".", "" }, { "lib", "" }, { "lib/runtime.so", "runtime" } } },
        { "factoryPresets", "presets/comp/Factory Presets", [](T& t) { t.serveCompWithPresets(); },
            [](T& t) {
                t.served["/files/releases/comp-presets.zip"]
                    = zipBytes({ { "Warm.preset", "warmer" }, { "Bright.preset", "bright" } });
            },
            { { ".", "" }, { "Warm.preset", "warmer" }, { "Bright.preset", "bright" } } },
    };
}

INSTANTIATE_TEST_SUITE_P(ByAnotherAccount, RemadeNameTest, testing::ValuesIn(RemadeNameTest::cases()),
    [](const testing::TestParamInfo<RemadeNameCase>& info) { return std::string(info.param.label); });

class LinkedCacheTest : public SharedDataFolderTest {
protected:
    // Files and folders of the installed bundle, relative name -> content.
    std::map<std::string, std::string> installedBundle() const
    {
        std::map<std::string, std::string> found;
        const fs::path bundle = vst3Folder / "Comp.vst3";
        for (fs::recursive_directory_iterator entry(bundle), end; entry != end; ++entry)
            found[entry->path().lexically_relative(bundle).string()]
                = fs::is_regular_file(entry->symlink_status()) ? readFile(entry->path()) : "";
        return found;
    }
};

// The user's cache folder is a link of the user's own to another folder of
// the user's, and another account holds the package's name in the shared
// cache, so the package goes to the user's own download folder, behind the
// link, and root's client unpacks it from there into root's plug-in folder.
TEST_F(LinkedCacheTest, TheUsersPackageIsInstalledAndAFailedUnpackKeepsThePlugin)
{
    rootStartedFirst();
    const fs::path runtime = runtimeFolderOf(user);
    place(runtime / "real-cache", user, 0700, std::nullopt);
    fs::create_symlink(runtime / "real-cache", runtime / "cache");
    ASSERT_EQ(::lchown((runtime / "cache").c_str(), user, user), 0);
    place(dataFolder / "cache/comp-1.0.zip", other, 0644, "another account's package");

    ASSERT_EQ(install(user, "comp"), 0) << log();
    EXPECT_EQ(readFile(vst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), demoProductFile("Comp")) << log();
    EXPECT_TRUE(fs::exists(runtime / "real-cache/vostrelind/downloads/comp-1.0.zip")) << log();

    const std::map<std::string, std::string> installed = installedBundle();
    served["/files/releases/comp-1.0.zip"]
        = zipBytes({ { "Comp.vst3_64/Contents/x86_64-linux/Comp.so", "a newer build" } });
    EXPECT_NE(
        runAs(user, { "--skipUpdate", "--quiet", "install", "--plugins", "comp" }, rightsVariables(refusalFolder)), 0)
        << log();
    EXPECT_EQ(installedBundle(), installed) << log();
}

} // namespace
