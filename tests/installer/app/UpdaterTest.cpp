// The self-updater's decision inside one test process: the running
// executable, the installed copy and the download are small version-stamped
// files in a private data folder, the download comes from a loopback server,
// and starts of the installed copy are recorded instead of made.

#include "common/app/Updater.h"

#include "installer/support/AsNobody.h"
#include "installer/support/PackageFixtures.h"
#include "sdk/common/system/VersionFixtures.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include "common/app/UpdaterProgress.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/RegularFile.h"
#include "common/system/Utf8.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextStyles.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/UIWindow.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

std::string stamped(std::uint16_t major, std::uint16_t minor, std::uint16_t patch)
{
    return makePeFile(makeVersionBlock({ major, minor, patch, 0 }, {}));
}

const std::string older = stamped(1, 0, 0);
const std::string current = stamped(1, 1, 0);
const std::string newer = stamped(1, 2, 0);
// The same version built anew: other bytes.
const std::string currentRebuilt = current + "rebuilt";

struct Start {
    std::wstring path;
    std::vector<std::wstring> arguments;
};

class StartedProcess : public Process {
public:
    explicit StartedProcess(int state)
        : state(state)
    {
    }
    int getState() override { return state; }
    std::wstring getError() override { return state == 0 ? L"refused" : L""; }
    int getProcessId() override { return state == 0 ? 0 : 4242; }

private:
    int state;
};

// A window that only records what happens to it; the user's close is close().
class RecordingWindow : public UIWindow {
public:
    void create(WindowType, WindowFlags, void*, ptr<UI> shown) override
    {
        ui = shown;
        lastShown = std::move(shown);
    }
    void destroy() override
    {
        if (!ui)
            return;
        ui.reset();
        ++destroyCount;
        destroyed.emit(*this);
    }
    bool isCreated() const override { return ui != nullptr; }
    bool close() override
    {
        closeRequested.emit(*this);
        return true;
    }
    ptr<UI> getUI() const override { return ui; }
    void setCursorVisible(bool) override { }
    void setCursorPosition(Point) override { }
    bool keepsPointerLocked() const override { return false; }
    void setPointerLocked(bool) override { }
    void frame(float) override { }

    int destroyCount = 0;
    // The UI of the last create, kept after the window is gone.
    ptr<UI> lastShown;

private:
    ptr<UI> ui;
};

class UpdaterFixture : public testing::Test {
protected:
    UpdaterFixture()
    {
        fs::create_directories(dataFolder);
        fs::create_directories(elsewhere.parent_path());
        services.layout.webBaseUrl = fromUtf8(server.baseUrl());
        services.launcher = [this](const std::wstring& path, const std::vector<std::wstring>& arguments, bool) {
            starts.push_back({ path, arguments });
            return ptr<Process>(new StartedProcess(launchState));
        };
        startupInfo->arguments = { L"--plugins", L"comp" };
        // The file at the program's path when the updater starts stands in for the running image.
        services.openRunningImage = [this] { return FileHandle(openRegularFile(services.layout.executablePath)); };
    }

    void serveInstaller(std::optional<std::string> body) { webInstaller = std::move(body); }

    // The installed copy, if any, and the program: run from a file of its own
    // elsewhere, or without one from the installed copy.
    void arrange(const std::optional<std::string>& installedBefore, const std::optional<std::string>& running)
    {
        if (installedBefore) {
            writeFile(installed, *installedBefore);
            fs::permissions(installed, fs::perms(0755));
        }
        if (running)
            writeFile(elsewhere, *running);
        else
            services.layout.executablePath = installed.wstring();
    }

    bool runUpdaterNow(bool quiet = false)
    {
        LogCapture capture;
        const bool result = runUpdater(quiet, makePtr<ErrorHandler>(), startupInfo, makePtr<ProcessMutex>(), services);
        infos = capture.infos();
        warnings = capture.warnings();
        return result;
    }

    // The one warning that starts so; empty when there is none or more than one.
    std::wstring warningStartingWith(const std::wstring& prefix) const
    {
        std::vector<std::wstring> found;
        std::copy_if(warnings.begin(), warnings.end(), std::back_inserter(found),
            [&prefix](const std::wstring& line) { return line.starts_with(prefix); });
        return found.size() == 1 ? found[0] : std::wstring();
    }

    bool logged(const std::wstring& line) const { return std::find(infos.begin(), infos.end(), line) != infos.end(); }

    // The decision's lines, without the download's own and the elevation line (which depends on the tester).
    std::vector<std::wstring> updateLines() const
    {
        std::vector<std::wstring> lines;
        bool deciding = false;
        for (const std::wstring& line : infos) {
            deciding = deciding || line == L"Launched from vostreLind folder"
                || line == L"Not launched from vostreLind folder";
            if (deciding && line != L"Has elevated privileges" && line != L"Does not have elevated privileges")
                lines.push_back(line);
        }
        return lines;
    }

    StaticWindowScope staticWindow;
    const fs::path root = makeScratchFolder("updater");
    UpdaterServices services { layoutIn(root) };
    const fs::path dataFolder = services.layout.dataFolder;
    const fs::path installed = services.layout.installerExePath();
    const fs::path elsewhere = services.layout.executablePath;
    std::optional<std::string> webInstaller;
    ScriptedHttpServer server { [this](const RecordedRequest& request) {
        ScriptedReply reply;
        if (request.target != "/files/Vostrelind%20Installer.exe" || !webInstaller)
            reply.statusLine = "HTTP/1.1 404 Not Found";
        else
            reply.body = *webInstaller;
        return reply;
    } };
    ptr<StartupInfo> startupInfo = makePtr<StartupInfo>();
    std::vector<Start> starts;
    int launchState = 1;
    std::vector<std::wstring> infos;
    std::vector<std::wstring> warnings;
};

// One row of the decision: where the running executable is, what the three
// versions are, and what must follow.
struct DecisionCase {
    const char* name;
    bool fromInstalledCopy;
    std::optional<std::string> running; // when not run from the installed copy
    std::optional<std::string> installedBefore;
    std::optional<std::string> web; // empty: the server answers 404
    bool quiet;
    bool expectContinue;
    std::optional<std::string> installedAfter;
    std::optional<std::string> oldAfter;
    bool expectStart;
    std::vector<std::wstring> expectedLines;
};

void PrintTo(const DecisionCase& row, std::ostream* out)
{
    *out << row.name;
}

class UpdaterDecisionTest : public UpdaterFixture, public testing::WithParamInterface<DecisionCase> { };

TEST_P(UpdaterDecisionTest, PutsTheNewestCopyInPlaceAndStartsIt)
{
    const DecisionCase& row = GetParam();
    arrange(row.installedBefore, row.fromInstalledCopy ? std::nullopt : row.running);
    serveInstaller(row.web);

    EXPECT_EQ(runUpdaterNow(row.quiet), row.expectContinue);

    if (row.installedAfter) {
        EXPECT_EQ(readFile(installed), *row.installedAfter);
        EXPECT_EQ(static_cast<unsigned>(fs::status(installed).permissions()) & 0777u, 0755u);
    } else {
        EXPECT_FALSE(fs::exists(installed));
    }
    if (row.oldAfter)
        EXPECT_EQ(readFile(dataFolder / "installer.old"), *row.oldAfter);
    else
        EXPECT_FALSE(fs::exists(dataFolder / "installer.old"));
    if (row.expectStart) {
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].path, installed.wstring());
        EXPECT_EQ(starts[0].arguments, (std::vector<std::wstring> { L"--plugins", L"comp", L"--skipUpdate" }));
    } else {
        EXPECT_TRUE(starts.empty());
    }
    EXPECT_EQ(updateLines(), row.expectedLines);
    // The download always identifies the updater.
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("user-agent"), "vLd Installer");
    // No temporary copy is left behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

const std::wstring fromData = L"Launched from vostreLind folder";
const std::wstring notFromData = L"Not launched from vostreLind folder";

INSTANTIATE_TEST_SUITE_P(Rows, UpdaterDecisionTest,
    testing::Values(
        DecisionCase { "InstalledCopyUpdatedFromTheWeb", true, {}, current, newer, false, false, newer, current, true,
            { fromData, L"This version:     65792", L"Existing version: 65792", L"Web version:      66048",
                L"Updating installer from web version", L"Moving old version aside...", L"Copying new version...",
                L"Relaunching new version...", L"Shutting down" } },
        DecisionCase { "EqualWebVersionIgnored", true, {}, current, current, false, true, current, {}, false,
            { fromData, L"This version:     65792", L"Existing version: 65792", L"Web version:      65792",
                L"Ignoring web version since it seems older", L"Shutting down" } },
        DecisionCase { "CurrentInstalledCopyWithoutDownloadContinues", true, {}, current, {}, false, true, current, {},
            false, { fromData, L"This version:     65792", L"Existing version: 65792", L"Shutting down" } },
        DecisionCase { "OtherCopyStartsTheNewerWebVersion", false, older, current, newer, false, false, newer, current,
            true,
            { notFromData, L"This version:     65536", L"Existing version: 65792", L"Web version:      66048",
                L"Updating installer from web version", L"Moving old version aside...", L"Copying new version...",
                L"Relaunching new version...", L"Shutting down" } },
        // Newer than installed but older than the running executable: the running one wins.
        DecisionCase { "WebOlderThanTheRunningCopy", false, newer, older, current, false, false, newer, older, true,
            { notFromData, L"This version:     66048", L"Existing version: 65536", L"Web version:      65792",
                L"Ignoring web version since it seems older", L"Updating installer from this version",
                L"Moving old version aside...", L"Copying new version...", L"Relaunching new version...",
                L"Shutting down" } },
        DecisionCase { "OtherCopyInstallsItselfWhenNothingIsInstalled", false, current, {}, {}, false, false, current,
            {}, true,
            { notFromData, L"This version:     65792", L"Existing version: 0", L"Updating installer from this version",
                L"Moving old version aside...", L"Copying new version...", L"Relaunching new version...",
                L"Shutting down" } },
        DecisionCase { "NewerInstalledCopyIsStartedUntouched", false, older, newer, {}, false, false, newer, {}, true,
            { notFromData, L"This version:     65536", L"Existing version: 66048", L"Relaunching new version...",
                L"Shutting down" } },
        // Another user's start puts nothing in place: a copy of root's stays root's.
        DecisionCase { "IdenticalInstalledCopyIsStartedUntouched", false, current, current, {}, false, false, current,
            {}, true,
            { notFromData, L"This version:     65792", L"Existing version: 65792",
                L"The installed copy is this version already", L"Relaunching new version...", L"Shutting down" } },
        DecisionCase { "SameVersionWithOtherBytesIsPutInPlace", false, currentRebuilt, current, {}, false, false,
            currentRebuilt, current, true,
            { notFromData, L"This version:     65792", L"Existing version: 65792",
                L"Updating installer from this version", L"Moving old version aside...", L"Copying new version...",
                L"Relaunching new version...", L"Shutting down" } },
        DecisionCase { "QuietPutsTheFilesInPlaceButStartsNothing", false, current, older, {}, true, false, current,
            older, false,
            { notFromData, L"This version:     65792", L"Existing version: 65536",
                L"Updating installer from this version", L"Moving old version aside...", L"Copying new version...",
                L"Shutting down" } }),
    [](const testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

TEST_F(UpdaterFixture, MissingInstalledCopyOnlyAddsAWarningWhenMovedAside)
{
    writeFile(elsewhere, current);
    EXPECT_FALSE(runUpdaterNow());
    EXPECT_NE(warningStartingWith(L"Could not move the old version aside: "), L"");
}

TEST_F(UpdaterFixture, FailedCopyKeepsTheInstalledCopyAndStartsIt)
{
    writeFile(installed, older);
    fs::permissions(installed, fs::perms(0755));
    services.layout.executablePath = installed.wstring();
    serveInstaller(newer);
    services.replaceFile = [](const FileHandle&, const fs::path&) -> Result<> { return Error(L"Disk full."); };

    EXPECT_FALSE(runUpdaterNow());

    EXPECT_EQ(readFile(installed), older);
    EXPECT_EQ(readFile(dataFolder / "installer.old"), older);
    EXPECT_NE(warningStartingWith(L"Could not copy the new version, keeping the installed one: ").find(L"Disk full."),
        std::wstring::npos);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].path, installed.wstring());
}

TEST_F(UpdaterFixture, CopyUnderTheOtherSpellingIsReplacedAndMovedAside)
{
    const fs::path legacy = services.layout.legacyInstallerExePath();
    writeFile(legacy, older);
    writeFile(elsewhere, current);

    EXPECT_FALSE(runUpdaterNow());

    EXPECT_TRUE(logged(L"Existing version: 65536"));
    EXPECT_EQ(readFile(installed), current);
    EXPECT_EQ(readFile(dataFolder / "installer.old"), older);
    EXPECT_FALSE(fs::exists(legacy));
}

struct PayloadCase {
    const char* name;
    std::string running;
    std::optional<std::string> installedBefore;
    std::string installedAfter;
};

void PrintTo(const PayloadCase& row, std::ostream* out)
{
    *out << row.name;
}

class UpdaterPayloadTest : public UpdaterFixture, public testing::WithParamInterface<PayloadCase> { };

// Offline media deploys its payload without asking the server, and then
// starts the newest trusted copy, which is told to work offline.
TEST_P(UpdaterPayloadTest, DeploysThePayloadAndStartsTheNewestCopyOffline)
{
    const PayloadCase& row = GetParam();
    arrange(row.installedBefore, row.running);
    writeZip(elsewhere.parent_path() / "payload.dat", { { "files/releases/index.json", "{}" } });

    EXPECT_FALSE(runUpdaterNow());

    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(logged(L"Has offline payload, skipping installer update..."));
    EXPECT_EQ(readFile(dataFolder / "cache/files/releases/index.json"), "{}");
    EXPECT_EQ(readFile(installed), row.installedAfter);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].path, installed.wstring());
    EXPECT_EQ(
        starts[0].arguments, (std::vector<std::wstring> { L"--plugins", L"comp", L"--skipUpdate", L"--offlineMode" }));
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdaterPayloadTest,
    testing::Values(PayloadCase { "OlderThanTheInstalledCopyLeavesIt", older, newer, newer },
        PayloadCase { "NewerThanTheInstalledCopyReplacesIt", newer, older, newer },
        PayloadCase { "InstallsItselfWhereNothingIsInstalled", older, {}, older }),
    [](const testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.name); });

// Another account renames its own program, stamped newer, over the name the
// program was started from (or the installed copy's) while the check runs.
struct RunningImageCase {
    const char* name;
    bool fromInstalledCopy;
    std::optional<std::string> installedBefore;
    std::string installedAfter;
    std::vector<std::wstring> expectedLines;
};

void PrintTo(const RunningImageCase& row, std::ostream* out)
{
    *out << row.name;
}

class UpdaterRunningImageTest : public UpdaterFixture, public testing::WithParamInterface<RunningImageCase> { };

TEST_P(UpdaterRunningImageTest, ReadsTheProgramFromTheFileItStartedFrom)
{
    const RunningImageCase& row = GetParam();
    arrange(row.installedBefore, row.fromInstalledCopy ? std::nullopt : std::optional<std::string>(current));
    // The rename lands once the updater has started and before it decides.
    const fs::path started = services.layout.executablePath;
    ScriptedHttpServer renaming { [&started](const RecordedRequest&) {
        const fs::path renamed = started.parent_path() / "renamed";
        writeFile(renamed, newer);
        fs::permissions(renamed, fs::perms(0755));
        fs::rename(renamed, started);
        ScriptedReply reply;
        reply.statusLine = "HTTP/1.1 404 Not Found";
        return reply;
    } };
    services.layout.webBaseUrl = fromUtf8(renaming.baseUrl());

    EXPECT_FALSE(runUpdaterNow());

    ASSERT_EQ(renaming.requests().size(), 1u);
    EXPECT_EQ(readFile(installed), row.installedAfter);
    EXPECT_EQ(updateLines(), row.expectedLines);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].path, installed.wstring());
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdaterRunningImageTest,
    testing::Values(RunningImageCase { "CopiedWhereNothingIsInstalled", false, {}, current,
                        { notFromData, L"This version:     65792", L"Existing version: 0",
                            L"Updating installer from this version", L"Moving old version aside...",
                            L"Copying new version...", L"Relaunching new version...", L"Shutting down" } },
        RunningImageCase { "IdenticalInstalledCopyLeftAsItIs", false, current, current,
            { notFromData, L"This version:     65792", L"Existing version: 65792",
                L"The installed copy is this version already", L"Relaunching new version...", L"Shutting down" } },
        // The installed copy it started from was replaced by a newer one: that one is started.
        RunningImageCase { "ReplacedInstalledCopyIsNoLongerTheRunningOne", true, current, newer,
            { notFromData, L"This version:     65792", L"Existing version: 66048", L"Relaunching new version...",
                L"Shutting down" } }),
    [](const testing::TestParamInfo<RunningImageCase>& info) { return std::string(info.param.name); });

struct LeftoverCase {
    const char* name;
    // Makes "installer.old" in the data folder; the folder elsewhere holds
    // files that are not the updater's to touch.
    std::function<void(const fs::path& old, const fs::path& elsewhere)> plant;
    bool removed;
};

void PrintTo(const LeftoverCase& row, std::ostream* out)
{
    *out << row.name;
}

class UpdaterLeftoverTest : public UpdaterFixture, public testing::WithParamInterface<LeftoverCase> { };

// "installer.old" is only ever a file of ours: it is unlinked, never walked.
TEST_P(UpdaterLeftoverTest, RemovesOnlyTheLeftoverFile)
{
    const fs::path old = dataFolder / "installer.old";
    const fs::path privateFolder = makeScratchFolder("updater-private");
    for (const char* name : { "a", "b", "sub/c" })
        writeFile(privateFolder / name, name);
    GetParam().plant(old, privateFolder);
    writeFile(installed, current);
    services.layout.executablePath = installed.wstring();

    EXPECT_TRUE(runUpdaterNow());

    EXPECT_TRUE(logged(L"Found old installer, removing..."));
    EXPECT_EQ(fs::exists(fs::symlink_status(old)), !GetParam().removed);
    EXPECT_EQ(warningStartingWith(L"Not removing ").empty(), GetParam().removed);
    for (const char* name : { "a", "b", "sub/c" })
        EXPECT_EQ(readFile(privateFolder / name), name);
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdaterLeftoverTest,
    testing::Values(LeftoverCase { "File", [](const fs::path& old, const fs::path&) { writeFile(old, older); }, true },
        LeftoverCase { "LinkToAFolder",
            [](const fs::path& old, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, old); },
            true },
        LeftoverCase { "FolderIsLeftAlone",
            [](const fs::path& old, const fs::path& elsewhere) {
                writeFile(old / "inside", "x");
                fs::create_directory_symlink(elsewhere, old / "linked");
            },
            false }),
    [](const testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

struct PlantedUpdate {
    const char* name;
    unsigned owner; // 0: the tester
    unsigned mode;
};

void PrintTo(const PlantedUpdate& row, std::ostream* out)
{
    *out << row.name;
}

class UpdaterPlantedUpdateTest : public UpdaterFixture, public testing::WithParamInterface<PlantedUpdate> { };

// Another account's newer program under the download's name, with the note
// that it was fetched in this run, is neither copied into place nor started.
TEST_P(UpdaterPlantedUpdateTest, IgnoresADownloadAnotherAccountCouldHaveWritten)
{
    if (GetParam().owner != 0 && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a file as another account";
    writeFile(installed, current);
    fs::permissions(installed, fs::perms(0755));
    services.layout.executablePath = installed.wstring();
    const fs::path update = dataFolder / "installer.update";
    writeFile(update, newer);
    writeFile(dataFolder / "installer.update.meta", "\"tag\"\n");
    ASSERT_EQ(::chmod(update.c_str(), GetParam().mode), 0);
    if (GetParam().owner != 0) {
        ASSERT_EQ(::lchown(update.c_str(), GetParam().owner, GetParam().owner), 0);
    }

    EXPECT_TRUE(runUpdaterNow());

    EXPECT_EQ(readFile(installed), current);
    EXPECT_FALSE(fs::exists(dataFolder / "installer.old"));
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(std::none_of(
        infos.begin(), infos.end(), [](const std::wstring& line) { return line.starts_with(L"Web version:"); }));
    // A download that took the planted file for its own (nothing was asked
    // for) hands it over; the updater's own check must then say why it is ignored.
    if (server.requests().empty()) {
        EXPECT_NE(warningStartingWith(L"Ignoring " + update.wstring() + L" because "), L"");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdaterPlantedUpdateTest,
    testing::Values(
        PlantedUpdate { "OwnedByAnotherAccount", 65534, 0644 }, PlantedUpdate { "WritableByOthers", 0, 0666 }),
    [](const testing::TestParamInfo<PlantedUpdate>& info) { return std::string(info.param.name); });

// Names that another account ("nobody", or root) holds in the sticky data
// folder, where the user's updater would write. The download and its side
// files go into the user's own folder instead, asking for nothing;
// "installer.old" is not kept, asking for nothing either; and the installed
// copy, which the user's newer copy must replace, is root's copy (root's
// client in the program, root in the test). Either way the user's own update
// lands. The user is uid 65533; the rows need root to be both accounts.
struct ForeignNames {
    const char* name;
    uid_t owner;
    std::vector<const char*> planted;
    std::vector<const char*> copiedWithRights = {};
};

void PrintTo(const ForeignNames& row, std::ostream* out)
{
    *out << row.name;
}

class UpdaterForeignNamesTest : public UpdaterFixture, public testing::WithParamInterface<ForeignNames> {
protected:
    static constexpr uid_t user = 65533;

    // The updater runs with the user's effective ids; the service removes as root.
    bool runAsTheUser()
    {
        services.copyWithRights = [this](const fs::path& source, const fs::path& target) -> Result<> {
            copiedWithRights.push_back(target.filename().string());
            const AsAccount asRoot(0);
            return copyFileAtomically(source, target, 0755);
        };
        const OwnCacheFolder usersCache(processRoot().path() / "user-cache", user);
        const AsAccount asUser(user);
        return runUpdaterNow();
    }

    // The way down to the sticky data folder open to the user, as on a shared machine.
    void shareTheDataFolder()
    {
        for (fs::path folder = dataFolder; folder != processRoot().path(); folder = folder.parent_path())
            fs::permissions(folder, fs::perms(0755));
        fs::permissions(processRoot().path(), fs::perms(0711));
        fs::permissions(dataFolder, fs::perms(01777));
    }

    // The newer copy is in place, the user's or, where root put it there, root's, and started.
    void expectTheUsersNewerCopyStarted()
    {
        EXPECT_EQ(readFile(installed), newer);
        struct stat status { };
        ASSERT_EQ(::stat(installed.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, copiedWithRights.empty() ? user : 0u);
        EXPECT_EQ(status.st_mode & 07777, 0755u);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].path, installed.wstring());
    }

    std::vector<std::string> copiedWithRights;
};

TEST_P(UpdaterForeignNamesTest, TheUsersUpdateLandsAfterTheirRemoval)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two other accounts";
    shareTheDataFolder();
    writeFile(installed, current);
    fs::permissions(installed, fs::perms(0755));
    ASSERT_EQ(::chown(installed.c_str(), user, user), 0);
    services.layout.executablePath = installed.wstring();
    serveInstaller(newer);
    for (const char* name : GetParam().planted) {
        const fs::path planted = dataFolder / name;
        writeFile(planted, name == installed.filename() ? current : older);
        fs::permissions(planted, fs::perms(0755));
        ASSERT_EQ(::chown(planted.c_str(), GetParam().owner, GetParam().owner), 0);
    }

    EXPECT_FALSE(runAsTheUser());

    expectTheUsersNewerCopyStarted();
    EXPECT_EQ(copiedWithRights,
        std::vector<std::string>(GetParam().copiedWithRights.begin(), GetParam().copiedWithRights.end()));
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdaterForeignNamesTest,
    testing::Values(ForeignNames { "downloadAndItsSideFiles", 65534,
                        { "installer.update", "installer.update.part", "installer.update.meta" } },
        ForeignNames { "installedCopyAndTheOldOne", 65534, { "Vostrelind Installer.exe", "installer.old" },
            { "Vostrelind Installer.exe" } },
        ForeignNames { "rootsInstalledCopy", 0, { "Vostrelind Installer.exe" }, { "Vostrelind Installer.exe" } },
        ForeignNames { "rootsPartialDownload", 0, { "installer.update.part" } }),
    [](const testing::TestParamInfo<ForeignNames>& info) { return std::string(info.param.name); });

// Another account's file stamped with a far higher version at either
// spelling of the installed copy counts as no copy at all: it can neither
// hold back the user's update nor pass for the installed version.
class UpdaterForeignInstalledCopyTest : public UpdaterForeignNamesTest { };

TEST_P(UpdaterForeignInstalledCopyTest, CountsAsAbsentAndTheUpdateLands)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two other accounts";
    shareTheDataFolder();
    serveInstaller(newer);
    const fs::path planted = dataFolder / GetParam().planted.front();
    writeFile(planted, stamped(200, 0, 0));
    fs::permissions(planted, fs::perms(0755));
    ASSERT_EQ(::chown(planted.c_str(), GetParam().owner, GetParam().owner), 0);

    EXPECT_FALSE(runAsTheUser());

    EXPECT_TRUE(logged(L"Existing version: 0"));
    expectTheUsersNewerCopyStarted();
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdaterForeignInstalledCopyTest,
    testing::Values(ForeignNames { "mainSpelling", 65534, { "Vostrelind Installer.exe" } },
        ForeignNames { "earlierSpelling", 65534, { "vostreLind Installer.exe" } }),
    [](const testing::TestParamInfo<ForeignNames>& info) { return std::string(info.param.name); });

struct StartRefusal {
    const char* name;
    unsigned installedMode;
    int launchState;
};

class UpdaterStartRefusalTest : public UpdaterFixture, public testing::WithParamInterface<StartRefusal> { };

// A copy that others could have changed is never started: its version does
// not count, so this process's own copy takes its place. A start that fails
// lets this process go on with its own start.
TEST_P(UpdaterStartRefusalTest, ContinuesWithoutTheInstalledCopy)
{
    writeFile(installed, newer);
    fs::permissions(installed, fs::perms(GetParam().installedMode));
    writeFile(elsewhere, older);
    launchState = GetParam().launchState;

    const bool continued = runUpdaterNow();

    EXPECT_EQ(starts.size(), 1u);
    if (GetParam().installedMode == 0755) {
        EXPECT_TRUE(continued);
        EXPECT_EQ(readFile(installed), newer);
    } else {
        EXPECT_TRUE(logged(L"Existing version: 0"));
        EXPECT_EQ(readFile(installed), older);
        EXPECT_EQ(static_cast<unsigned>(fs::status(installed).permissions()), 0755u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdaterStartRefusalTest,
    testing::Values(StartRefusal { "WritableByGroup", 0775, 1 }, StartRefusal { "WritableByOthers", 0757, 1 },
        StartRefusal { "StartFailed", 0755, 0 }),
    [](const testing::TestParamInfo<StartRefusal>& info) { return std::string(info.param.name); });

class UpdaterWindowTest : public UpdaterFixture {
protected:
    UpdaterWindowTest()
    {
        writeFile(installed, current);
        services.layout.executablePath = installed.wstring();
        services.makeWindow = [this] {
            ++windowsMade;
            window = makePtr<RecordingWindow>();
            return ptr<UIWindow>(window);
        };
    }

    std::atomic<int> windowsMade { 0 };
    ptr<RecordingWindow> window;
};

TEST_F(UpdaterWindowTest, CheckThatEndsBeforeTheDelayShowsNoWindow)
{
    services.windowDelayMs = 60'000;
    EXPECT_TRUE(runUpdaterNow());
    EXPECT_EQ(windowsMade, 0);
}

TEST_F(UpdaterWindowTest, QuietRunNeverShowsAWindow)
{
    services.windowDelayMs = 0;
    server.script({ ScriptedReply { "HTTP/1.1 404 Not Found", {}, "", true, {}, std::chrono::milliseconds(300) } });
    EXPECT_TRUE(runUpdaterNow(true));
    EXPECT_EQ(windowsMade, 0);
}

TEST_F(UpdaterWindowTest, SlowCheckShowsTheWindowUntilItEnds)
{
    services.windowDelayMs = 0;
    // The server answers only once the window exists.
    ScriptedHttpServer slow { [this](const RecordedRequest&) {
        for (int i = 0; i < 2000 && windowsMade == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ScriptedReply reply;
        reply.statusLine = "HTTP/1.1 404 Not Found";
        return reply;
    } };
    services.layout.webBaseUrl = fromUtf8(slow.baseUrl());

    EXPECT_TRUE(runUpdaterNow());

    ASSERT_EQ(windowsMade, 1);
    EXPECT_EQ(window->destroyCount, 1);
    EXPECT_FALSE(window->isCreated());
    EXPECT_EQ(std::count(infos.begin(), infos.end(), L"Shutting down"), 1);

    // The status text at the program's large size, in the program's own face.
    ASSERT_NE(window->lastShown, nullptr);
    const std::vector<ptr<UIComponent>>& shown = window->lastShown->getRoot()->getChildren();
    ASSERT_EQ(shown.size(), 1u);
    const auto progress = boost::dynamic_pointer_cast<UpdaterProgress>(shown.front());
    ASSERT_NE(progress, nullptr);
    const ptr<Label>& label = progress->getLabel();
    EXPECT_EQ(label->getText(), L"Checking for updates...");
    EXPECT_EQ(label->readStyle<styles::TextSize>(), hugeTextStyle().read<styles::TextSize>());
    EXPECT_EQ(label->readStyle<styles::TextLineHeight>(), hugeTextStyle().read<styles::TextLineHeight>());
    EXPECT_EQ(label->readStyle<styles::TextTypeFace>(), hugeTextStyle().read<styles::TextTypeFace>());
    EXPECT_EQ(label->readStyle<styles::TextColor>(), 0xFF444444u);
}

TEST_F(UpdaterWindowTest, ClosingTheWindowEndsTheRunBeforeTheCheck)
{
    services.windowDelayMs = 0;
    std::atomic<bool> closed { false };
    ScriptedHttpServer stuck { [&closed](const RecordedRequest&) {
        for (int i = 0; i < 2000 && !closed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ScriptedReply {};
    } };
    services.layout.webBaseUrl = fromUtf8(stuck.baseUrl());
    // The user closes the window as soon as it is there.
    std::vector<std::unique_ptr<Timer>> closers;
    services.makeWindow = [this, &closed, &closers] {
        ++windowsMade;
        window = makePtr<RecordingWindow>();
        const weakPtr<RecordingWindow> weak = window;
        Timer* closer = new Timer;
        closer->tick().connect(window, [weak, closer, &closed](Timer&) {
            if (const ptr<RecordingWindow> shown = weak.lock())
                shown->close();
            closed = true;
        });
        closers.emplace_back(closer);
        closer->start(0, false);
        return ptr<UIWindow>(window);
    };

    EXPECT_FALSE(runUpdaterNow());

    EXPECT_TRUE(closed);
    EXPECT_EQ(window->destroyCount, 1);
    EXPECT_TRUE(starts.empty());
    EXPECT_FALSE(logged(L"This version:     65792"));
}

} // namespace
