// The start of a user's quiet run ("--skipUpdate --quiet uninstall --plugins
// verb", against a server of this process on 127.0.0.1) in a data folder
// whose cache holds 200,000 entries of another account (uid 65534): a few
// folders of that account full of its files, and some of its files directly
// in the cache. Against the same start in a second root folder without them;
// the starts alternate between the two, and their medians are compared:
//   user start time ms: <without>
//   user start with foreign entries time ms: <with>
//   user start slowdown with 200000 foreign entries: <with / without>
//
// Root's start makes each data folder, as on a machine where root ran the
// program first; the user (uid 65533) starts it through setpriv. So the
// benchmark runs as root; as anyone else it says so and measures nothing.

#include "common/system/FilesystemEncoding.h"

#include "support/ProgramProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace vld::test {

namespace {
const TemporaryRoot* benchmarkRoot = nullptr;
}

// The program runs keep their standard error in the benchmark's own folder.
const TemporaryRoot& processRoot()
{
    return *benchmarkRoot;
}

} // namespace vld::test

namespace {

constexpr unsigned rootAccount = 0;
constexpr unsigned user = 65533;
constexpr unsigned other = 65534;

constexpr int foreignEntries = 200'000;
constexpr int foreignFolders = 4;
constexpr int filesInTheCache = 4'000;
constexpr int filesPerFolder = (foreignEntries - filesInTheCache - foreignFolders) / foreignFolders;
static_assert(foreignFolders * (1 + filesPerFolder) + filesInTheCache == foreignEntries);

// Odd, so that the median is one of them.
constexpr int rounds = 9;

const std::string catalogue = R"({"releases": [{"version": "65536", "date": "1700000000", "notes": "Benchmark",
  "plugins": [
    {"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core-1.0.0.zip",
     "formats": ["tessaline"]},
    {"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb-1.0.zip", "formats": ["vst3"]}
  ]}]})";

// Answers as a web server does: a repeated request for the catalogue is
// conditional and finds it unchanged.
vld::test::ScriptedReply serve(const vld::test::RecordedRequest& request)
{
    vld::test::ScriptedReply reply;
    if (request.target != "/files/releases/index.json") {
        reply.statusLine = "HTTP/1.1 404 Not Found";
        return reply;
    }
    const std::string tag = "\"" + std::to_string(std::hash<std::string> {}(catalogue)) + "\"";
    reply.headers = { { "ETag", tag }, { "Last-Modified", "Tue, 14 Nov 2023 10:00:00 GMT" } };
    if (request.header("if-none-match") == tag)
        reply.statusLine = "HTTP/1.1 304 Not Modified";
    else
        reply.body = catalogue;
    return reply;
}

void giveTo(const fs::path& path, unsigned account, unsigned mode)
{
    if (::lchown(path.c_str(), account, account) != 0 || ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to " + std::to_string(account));
}

void makeForeignFile(const fs::path& path)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool given = descriptor >= 0 && ::fchown(descriptor, other, other) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    if (!given)
        throw std::runtime_error("cannot make " + path.string());
}

// One machine in a folder of its own, whose data folder root's start made.
class Machine {
public:
    Machine(const fs::path& folder, const std::string& baseUrl)
        : root(folder)
    {
        const fs::path dataFolder = root / "var" / "lib" / "Vostrelind";
        fs::create_directories(dataFolder);
        {
            std::ofstream((dataFolder / "server.txt").string()) << baseUrl << "\n";
        }
        giveTo(dataFolder / "server.txt", rootAccount, 0644);
        // The folders of the build may be closed to the user.
        fs::create_directories(program.parent_path());
        boost::system::error_code error;
        fs::create_hard_link(VLD_INSTALLER_EXECUTABLE, program, error);
        if (error)
            fs::copy_file(VLD_INSTALLER_EXECUTABLE, program);
        for (const unsigned account : { rootAccount, user }) {
            fs::create_directories(home(account));
            giveTo(home(account), account, 0700);
            fs::create_directories(runtime(account));
            giveTo(runtime(account), account, 0700);
        }
        fs::create_directories(root / "tmp");
        giveTo(root / "tmp", rootAccount, 01777);
        giveTo(root, rootAccount, 0711);
        start(rootAccount);
    }

    void addForeignEntries() const
    {
        const fs::path cache = root / "var" / "lib" / "Vostrelind" / "cache";
        for (int folder = 0; folder < foreignFolders; ++folder) {
            const fs::path own = cache / ("foreign-" + std::to_string(folder));
            fs::create_directory(own);
            giveTo(own, other, 0755);
            for (int file = 0; file < filesPerFolder; ++file)
                makeForeignFile(own / ("entry-" + std::to_string(file)));
        }
        for (int file = 0; file < filesInTheCache; ++file)
            makeForeignFile(cache / ("foreign-entry-" + std::to_string(file)));
    }

    // Seconds from the start to the end of the account's run.
    double start(unsigned account) const
    {
        auto environment = vld::test::programEnvironment(root);
        environment["HOME"] = home(account).string();
        environment["XDG_DATA_HOME"] = (home(account) / ".local" / "share").string();
        environment["XDG_CONFIG_HOME"] = (home(account) / ".config").string();
        environment["XDG_RUNTIME_DIR"] = runtime(account).string();
        environment["DISPLAY"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        const std::vector<std::string> arguments { "--reuid=" + std::to_string(account),
            "--regid=" + std::to_string(account), "--clear-groups", program.string(), "--skipUpdate", "--quiet",
            "uninstall", "--plugins", "verb" };
        const auto began = std::chrono::steady_clock::now();
        vld::test::ProgramProcess run("/usr/bin/setpriv", arguments, environment);
        const int exitCode = run.wait();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (exitCode != 0)
            throw std::runtime_error("the start as " + std::to_string(account) + " ended with "
                + std::to_string(exitCode) + ":\n" + run.errorOutput());
        return seconds;
    }

private:
    fs::path home(unsigned account) const { return root / ("home-" + std::to_string(account)); }
    fs::path runtime(unsigned account) const { return root / ("run-" + std::to_string(account)); }

    const fs::path root;
    const fs::path program = root / "program" / fs::path(VLD_INSTALLER_EXECUTABLE).filename();
};

} // namespace

int main()
{
    vld::imbueUtf8Paths();
    if (::geteuid() != 0) {
        std::cerr << "user start benchmark: needs root, to give entries to another account and to start the program "
                     "as a user\n";
        return 0;
    }
    const vld::test::TemporaryRoot folder;
    vld::test::benchmarkRoot = &folder;
    ::chmod(folder.path().c_str(), 0711);
    try {
        const vld::test::ScriptedHttpServer server(serve);
        const Machine plainMachine(folder.path() / "without", server.baseUrl());
        const Machine crowdedMachine(folder.path() / "with", server.baseUrl());
        crowdedMachine.addForeignEntries();
        // The user's first start in each: what it fetches and makes once is not measured.
        plainMachine.start(user);
        crowdedMachine.start(user);
        std::vector<double> plain;
        std::vector<double> crowded;
        // Alternating, so that a busy moment of the machine weighs on both.
        for (int round = 0; round < rounds; ++round) {
            plain.push_back(plainMachine.start(user));
            crowded.push_back(crowdedMachine.start(user));
        }
        std::sort(plain.begin(), plain.end());
        std::sort(crowded.begin(), crowded.end());
        const double without = plain[rounds / 2];
        const double with = crowded[rounds / 2];
        std::printf("user start time ms: %.1f\n", without * 1000);
        std::printf("user start with foreign entries time ms: %.1f\n", with * 1000);
        std::printf("user start slowdown with %d foreign entries: %.2f\n", foreignEntries, with / without);
    } catch (const std::exception& error) {
        std::cerr << "user start benchmark: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
