#pragma once
// The data folder that every account of one machine shares, with the real
// program run by unprivileged accounts. Rights are granted by a stand-in for
// pkexec that counts its uses.

#include "installer/linux/QuietRun.h"
#include "support/DefaultAcl.h"
#include "support/PipedProcess.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace vld::test {

// The user who installs, another account that tries to interfere, and a
// third that installs over the user's work.
inline constexpr unsigned user = 65533;
inline constexpr unsigned other = nobody;
inline constexpr unsigned third = 65532;
inline constexpr unsigned rootAccount = 0;

// The helper programs the tests run, and the catalogue as the loopback server offers it.
inline const boost::filesystem::path testHelpers = VLD_TEST_HELPERS_DIR;
inline const std::string catalogueTarget = "/files/releases/index.json";

inline constexpr const char* runtimeFile = "dependencies/runtime/lib/runtime.so";
inline constexpr const char* runtimeMarker = "dependencies/runtime.installed";

inline struct stat statusOf(const boost::filesystem::path& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// A folder, or a file when content is given, made with that owner and mode.
inline void place(
    const boost::filesystem::path& path, unsigned owner, unsigned mode, const std::optional<std::string>& content)
{
    if (content)
        writeFile(path, *content);
    else
        boost::filesystem::create_directories(path);
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

inline void replaceOnce(std::string& text, const std::string& part, const std::string& replacement)
{
    const std::size_t at = text.find(part);
    ASSERT_NE(at, std::string::npos) << part;
    text.replace(at, part.size(), replacement);
}

// Where the entry is root's or the user's, and changed by nobody else.
inline void expectOfRootOrUser(const boost::filesystem::path& entry)
{
    const struct stat status = statusOf(entry);
    EXPECT_TRUE(status.st_uid == rootAccount || status.st_uid == user) << entry << " is owned by " << status.st_uid;
    const bool sticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    EXPECT_TRUE(sticky || (status.st_mode & 022) == 0) << entry << std::oct << " has mode " << status.st_mode;
}

// Every entry of the tree at the path, the path itself included, as relative
// name -> content ("" for a folder), where each is root's or the user's and
// writable by nobody else.
inline std::map<std::string, std::string> trustedTree(const boost::filesystem::path& top)
{
    std::map<std::string, std::string> found;
    const auto look = [&](const boost::filesystem::path& entry) {
        const struct stat status = statusOf(entry);
        EXPECT_TRUE(status.st_uid == rootAccount || status.st_uid == user) << entry << " is owned by " << status.st_uid;
        EXPECT_EQ(status.st_mode & 022, 0u) << entry << std::oct << " has mode " << status.st_mode;
        found[entry.lexically_relative(top).string()] = S_ISREG(status.st_mode) ? readFile(entry) : "";
    };
    look(top);
    if (boost::filesystem::is_directory(boost::filesystem::symlink_status(top))) {
        for (boost::filesystem::recursive_directory_iterator entry(top), end; entry != end; ++entry)
            look(entry->path());
    }
    return found;
}

// The entry and, for a folder, everything below it.
inline std::vector<boost::filesystem::path> treeOf(const boost::filesystem::path& top)
{
    std::vector<boost::filesystem::path> entries { top };
    if (boost::filesystem::is_directory(boost::filesystem::symlink_status(top))) {
        for (boost::filesystem::recursive_directory_iterator entry(top), end; entry != end; ++entry)
            entries.push_back(entry->path());
    }
    return entries;
}

// Every entry of the tree as relative name -> owner, mode and content: two
// listings differ wherever anybody changed, added or removed anything.
inline std::map<std::string, std::string> listing(const boost::filesystem::path& top)
{
    std::map<std::string, std::string> found;
    for (const boost::filesystem::path& entry : treeOf(top)) {
        const struct stat status = statusOf(entry);
        std::ostringstream state;
        state << "owner " << status.st_uid << ", mode " << std::oct << status.st_mode << std::dec << ", inode "
              << status.st_ino;
        if (S_ISREG(status.st_mode))
            state << ", content #" << std::hash<std::string> {}(readFile(entry));
        found[entry.lexically_relative(top).string()] = state.str();
    }
    return found;
}

class SharedDataFolderTest : public QuietRun {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to run as other accounts and to grant rights through a setuid stand-in";
        struct statvfs volume { };
        ASSERT_EQ(::statvfs(root.c_str(), &volume), 0);
        if ((volume.f_flag & ST_NOSUID) != 0)
            GTEST_SKIP() << root << " lies on a file system mounted nosuid: the pkexec stand-in cannot gain rights";
        boost::filesystem::create_directories(elevationFolder);
        boost::filesystem::copy_file(
            boost::filesystem::path(VLD_TEST_HELPERS_DIR) / "pkexec_stand_in", elevationFolder / "pkexec");
        ASSERT_EQ(::chown((elevationFolder / "pkexec").c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod((elevationFolder / "pkexec").c_str(), 04755), 0);
        ASSERT_EQ(::chmod(elevationFolder.c_str(), 0755), 0);
        // Not setuid: it records its use, then cannot gain rights. Both
        // stand-ins record in one file, this one with the user's rights.
        boost::filesystem::create_directories(refusalFolder);
        boost::filesystem::copy_file(
            boost::filesystem::path(VLD_TEST_HELPERS_DIR) / "pkexec_stand_in", refusalFolder / "pkexec");
        ASSERT_EQ(::chmod(refusalFolder.c_str(), 0755), 0);
        place(elevationRecord, user, 0644, "");
        // The other accounts find their way down to the data folder.
        ::chmod(processRoot().path().c_str(), 0711);
    }

    // Runs a command as that account; its exit status.
    static int actAs(unsigned account, const std::vector<std::string>& command)
    {
        ProgramProcess process("/usr/bin/setpriv", asAccount(account, command), {});
        return process.wait();
    }

    // What an account's quiet run needs to find the stand-in in that folder
    // first on its PATH, and to record its uses.
    std::map<std::string, std::string> rightsVariables(const boost::filesystem::path& folder) const
    {
        const char* path = std::getenv("PATH");
        return { { "PATH", folder.string() + ":" + (path ? path : "/usr/bin:/bin") },
            { "VLD_ELEVATION_RECORD", elevationRecord.string() } };
    }

    // An account's quiet run that finds the stand-in first on its PATH; from the copy given, if any.
    int runWithRights(
        unsigned account, const std::vector<std::string>& arguments, const boost::filesystem::path& copy = {})
    {
        return runAs(account, arguments, rightsVariables(elevationFolder), copy);
    }

    int install(unsigned account, const std::string& products)
    {
        return runWithRights(account, { "--skipUpdate", "--quiet", "install", "--plugins", products });
    }

    // A start that installs and removes nothing: Verb is not installed.
    int start(unsigned account)
    {
        const std::vector<std::string> arguments { "--skipUpdate", "--quiet", "uninstall", "--plugins", "verb" };
        return account == rootAccount ? run(arguments) : runWithRights(account, arguments);
    }

    // What a machine has once root ran the program: a shared data folder of root's.
    void rootStartedFirst() { ASSERT_EQ(start(rootAccount), 0) << log(); }

    // The data folder with the folders all users write in, as a start makes
    // them, and nothing in them yet: the user's is the first install.
    void sharedFoldersAlone()
    {
        for (const char* name : { "", "cache", "banks", "presets", "dependencies" }) {
            place(dataFolder / name, rootAccount, 01777, std::nullopt);
            setReadOnlyDefaultAcl(dataFolder / name);
        }
    }

    // Comp comes with factory presets, which go into its presets folder.
    void serveCompWithPresets()
    {
        replaceOnce(served[catalogueTarget], R"("packageWindows": "comp-1.0.zip",)",
            R"("packageWindows": "comp-1.0.zip", "packagePresets": "comp-presets.zip",)");
        served["/files/releases/comp-presets.zip"] = zipBytes({ { "Warm.preset", "warm" } });
    }

    // The user's own plug-in folder: installing there needs no rights.
    void pluginFolderOf(unsigned account)
    {
        boost::filesystem::create_directories(vst3Folder);
        ASSERT_EQ(::chown(vst3Folder.c_str(), account, account), 0);
    }

    // How often rights were asked for: one line per use of the stand-in.
    std::vector<std::string> elevations() const
    {
        std::vector<std::string> lines;
        std::ifstream in(elevationRecord.string());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Where the dependency's files, marker and every folder on the way are
    // root's or the user's, and changed by nobody else.
    void expectDependencyOfRootOrUser(const std::string& content)
    {
        EXPECT_EQ(readFile(dataFolder / runtimeFile), content) << log();
        for (const char* name :
            { "dependencies", "dependencies/runtime", "dependencies/runtime/lib", runtimeFile, runtimeMarker })
            expectOfRootOrUser(dataFolder / name);
    }

    // As the earlier version left it, root's: every folder open to all and
    // handing that on, the dependency's folders among them.
    void earlierLayout()
    {
        for (const char* name :
            { "", "dependencies", "dependencies/runtime", "dependencies/runtime/lib", "cache", "banks", "presets" }) {
            place(dataFolder / name, rootAccount, 0777, std::nullopt);
            setSharedDefaultAcl(dataFolder / name);
        }
        place(dataFolder / runtimeFile, rootAccount, 0644, "runtime");
        place(dataFolder / runtimeMarker, rootAccount, 0666, "runtime-1.zip");
        place(dataFolder / "Tess.core_64", rootAccount, 0644, engineFile(65536));
    }

    // The other account acting, through watching_intruder with these
    // arguments, while the user's runs go on; its first line, "armed" once it
    // watches. It acts until stopWatching or the end of the test.
    std::string watchAsOther(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command { programFor(testHelpers / "watching_intruder").string() };
        command.insert(command.end(), arguments.begin(), arguments.end());
        watcher = std::make_unique<PipedProcess>("/usr/bin/setpriv", asAccount(other, command));
        return watcher->readLine();
    }

    void stopWatching()
    {
        if (!watcher)
            return;
        watcher->closeInput();
        watcher->waitForExit();
        watcher.reset();
    }

    void TearDown() override
    {
        stopWatching();
        QuietRun::TearDown();
    }

    const boost::filesystem::path elevationFolder = root / "elevation";
    // Where the stand-in that refuses rights lies.
    const boost::filesystem::path refusalFolder = root / "refusal";
    const boost::filesystem::path elevationRecord = root / "elevations.txt";
    std::unique_ptr<PipedProcess> watcher;
};

} // namespace vld::test
