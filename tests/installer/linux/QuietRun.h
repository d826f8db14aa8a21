#pragma once
// Quiet runs of the real program, as a script starts it, in a root folder of
// its own against a loopback server that serves the demo release: as root, or
// as another account of this machine.

#include "installer/linux/ProgramCopies.h"
#include "installer/support/DemoRelease.h"
#include "support/FileContent.h"
#include "support/ProgramProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vld::test {

inline constexpr unsigned nobody = 65534;

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class QuietRun : public testing::Test {
protected:
    QuietRun()
    {
        for (const auto& [name, content] : demoReleaseFiles())
            served["/files/releases/" + name] = content;
        boost::filesystem::create_directories(root / "run");
        boost::filesystem::permissions(root / "run", boost::filesystem::perms(0700));
        writeFile(dataFolder / "server.txt", server.baseUrl() + "\n");
    }

    // Copies of the program are large: each test's go with it.
    ~QuietRun() override
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(root, ignored);
        for (const auto& [account, folder] : runtimeFolders)
            boost::filesystem::remove_all(folder, ignored);
    }

    // Without a display; the first-instance lock is the run's own, so the
    // program is the first instance unless told to skip the update.
    std::map<std::string, std::string> environment() const
    {
        auto environment = programEnvironment(root);
        environment["DISPLAY"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        environment["XDG_RUNTIME_DIR"] = (root / "run").string();
        return environment;
    }

    int run(
        const std::vector<std::string>& arguments, const boost::filesystem::path& program = VLD_INSTALLER_EXECUTABLE)
    {
        return run(environment(), arguments, program);
    }

    int run(const std::map<std::string, std::string>& environment, const std::vector<std::string>& arguments,
        const boost::filesystem::path& program = VLD_INSTALLER_EXECUTABLE)
    {
        ProgramProcess process(program.string(), arguments, environment);
        return process.wait();
    }

    int runAsNobody(const std::vector<std::string>& arguments) { return runAs(nobody, arguments); }

    // The same run as another account on this machine: the root folder is
    // open for searching, the runtime folder is that account's own, and so is
    // the cache folder in it, and the program runs from the root folder, as
    // the folders of the build may be closed to that account; or from the copy
    // given. The variables given are set on top.
    int runAs(unsigned account, const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& variables = {}, const boost::filesystem::path& copy = {})
    {
        return startAs(account, arguments, variables, copy)->wait();
    }

    // The same run, left going: for a test that acts while the program runs.
    std::unique_ptr<ProgramProcess> startAs(unsigned account, const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& variables = {}, const boost::filesystem::path& copy = {})
    {
        const boost::filesystem::path program = copy.empty() ? programFor(VLD_INSTALLER_EXECUTABLE) : copy;
        const boost::filesystem::path runtime = runtimeFolderOf(account);
        ::chown(runtime.c_str(), account, account);
        boost::filesystem::permissions(runtime, boost::filesystem::perms(0700));
        auto environment = programEnvironment(root);
        environment["DISPLAY"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        environment["XDG_RUNTIME_DIR"] = runtime.string();
        environment["XDG_CACHE_HOME"] = (runtime / "cache").string();
        for (const auto& [name, value] : variables)
            environment[name] = value;
        std::vector<std::string> command { program.string() };
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<ProgramProcess>("/usr/bin/setpriv", asAccount(account, command), environment);
    }

    // Where an account's runs download what another account's names keep out of the shared cache.
    boost::filesystem::path privateDownloadsOf(unsigned account)
    {
        return runtimeFolderOf(account) / "cache/vostrelind/downloads";
    }

    // A second name for a program of the build inside the root folder, where
    // any account may run it.
    boost::filesystem::path programFor(const boost::filesystem::path& build)
    {
        ::chmod(processRoot().path().c_str(), 0711);
        const boost::filesystem::path program = root / "program" / build.filename();
        if (!boost::filesystem::exists(program))
            linkProgram(build, program);
        return program;
    }

    // Apart from the root folder, whose path leaves too little room for the
    // names of the sockets the program makes in it.
    const boost::filesystem::path& runtimeFolderOf(unsigned account)
    {
        auto found = runtimeFolders.find(account);
        if (found == runtimeFolders.end())
            found = runtimeFolders.emplace(account, makeScratchFolder("run")).first;
        return found->second;
    }

    // setpriv's arguments that run the command as that account, without any group.
    static std::vector<std::string> asAccount(unsigned account, const std::vector<std::string>& command)
    {
        std::vector<std::string> arguments { "--reuid=" + std::to_string(account), "--regid=" + std::to_string(account),
            "--clear-groups" };
        arguments.insert(arguments.end(), command.begin(), command.end());
        return arguments;
    }

    static std::vector<std::string> asNobody(const std::vector<std::string>& command)
    {
        return asAccount(nobody, command);
    }

    // Whether that account may write the file.
    static bool mayWrite(unsigned account, const boost::filesystem::path& file)
    {
        ProgramProcess test("/usr/bin/setpriv", asAccount(account, { "/usr/bin/test", "-w", file.string() }), {});
        return test.wait() == 0;
    }

    static bool nobodyMayWrite(const boost::filesystem::path& file) { return mayWrite(nobody, file); }

    std::string log() const { return programLog(root); }

    // One more product of the release, in one format, whose package is "<id>-1.zip".
    void addProduct(
        const std::string& id, const std::string& fileName, const std::string& format, const ZipEntries& package)
    {
        std::string& catalogue = served["/files/releases/index.json"];
        const std::string entry = R"({"id": ")" + id + R"(", "displayName": ")" + fileName + R"(", "fileName": ")"
            + fileName + R"(", "packageWindows": ")" + id + R"(-1.zip", "formats": [")" + format + R"("]},)";
        catalogue.insert(catalogue.find(R"({"id": "comp")"), entry);
        served["/files/releases/" + id + "-1.zip"] = zipBytes(package);
    }

    std::vector<std::string> requestTargets() const
    {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : server.requests())
            targets.push_back(request.target);
        return targets;
    }

    const boost::filesystem::path root = makeScratchFolder("quiet-run");
    const boost::filesystem::path dataFolder = root / "var/lib/Vostrelind";
    const boost::filesystem::path vst3Folder = root / "usr/local/lib/vst3/Vostrelind";
    // Each account's runtime folder, by account.
    std::map<unsigned, boost::filesystem::path> runtimeFolders;
    // Replies by request target; anything else is answered 404.
    std::map<std::string, std::string> served;
    ScriptedHttpServer server { [this](const RecordedRequest& request) {
        ScriptedReply reply;
        const auto found = served.find(request.target);
        if (found == served.end()) {
            reply.statusLine = "HTTP/1.1 404 Not Found";
            return reply;
        }
        // Validators as a web server sends them: a repeated download becomes a conditional request.
        const std::string tag = "\"" + std::to_string(std::hash<std::string> {}(found->second)) + "\"";
        reply.headers = { { "ETag", tag }, { "Last-Modified", "Tue, 14 Nov 2023 10:00:00 GMT" } };
        if (request.header("if-none-match") == tag)
            reply.statusLine = "HTTP/1.1 304 Not Modified";
        else
            reply.body = found->second;
        return reply;
    } };
};

} // namespace vld::test
