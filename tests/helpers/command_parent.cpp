// The installer's side of the command channel, in a process of its own.
//
//   command_parent parent <user id> <runtime folder> [request tokens...]
//     Runs as the given user with its pipes in the runtime folder, creates a
//     pipe pair that accepts any peer, prints its base name, queues the
//     request (id 1) and waits until standard input ends.
//
//   command_parent escalate <runtime folder> <client program> <path>...
//     Must start as root. Drops to "nobody", keeping root only as the saved
//     user, so its own attempt to delete each path is refused; the launcher
//     starts the client program as root, with PKEXEC_UID naming nobody. Prints one line per path,
//     "<task state> <message>", then "launches <n>".
//
//   command_parent escalate-unzip <runtime folder> <client program> <zip> <prefix> <target>
//     The same with one unzip request in place of the deletions.
//
//   command_parent escalate-copy <runtime folder> <client program> <source> <target>
//     The same with one copy request that asks for rights from the start, as
//     the copies of the installed program and of a marker do.
//
//   command_parent create-shared <runtime folder> <client program> <refused path or -> <folder>
//     The same with the deletion of the refused path, which starts the
//     client, unless it is "-", and then a create of the folder with root's
//     rights alone, which goes to the client only where it runs.

#include "common/channel/CommandClient.h"
#include "common/channel/CommandPipes.h"
#include "common/channel/CommandTask.h"
#include "common/platform/Process.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <unistd.h>

using namespace vld;

namespace {

constexpr uid_t nobody = 65534;

void waitForEndOfInput()
{
    char byte;
    while (::read(0, &byte, 1) > 0) { }
}

bool becomeUser(uid_t user, uid_t savedUser)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, savedUser) == 0
        && ::setresuid(user, user, savedUser) == 0;
}

int parent(int argc, char** argv)
{
    const uid_t user = static_cast<uid_t>(std::stoul(argv[2]));
    ::setenv("XDG_RUNTIME_DIR", argv[3], 1);
    if (user != ::geteuid() && !becomeUser(user, user))
        return 70;
    CommandPipes pipes;
    pipes.setPeerCheck([](const PeerCredentials&) { return true; });
    openPipes(pipes, L"");
    std::printf("%s\n", toUtf8(pipes.getName()).c_str());
    std::fflush(stdout);
    std::vector<std::wstring> tokens;
    for (int i = 4; i < argc; ++i)
        tokens.push_back(fromUtf8(argv[i]));
    if (!tokens.empty())
        pipes.writeMessage(formatRequest(1, tokens));
    waitForEndOfInput();
    return 0;
}

using Requests = std::function<std::vector<ptr<CommandTask>>(CommandClient&)>;

int escalate(char** argv, const Requests& requests)
{
    const std::wstring clientProgram = fromUtf8(argv[3]);
    ::setenv("XDG_RUNTIME_DIR", argv[2], 1);
    if (!becomeUser(nobody, 0))
        return 70;

    std::atomic<int> launches { 0 };
    const ptr<int> token = makePtr<int>();
    logEvent().connect(token, [&launches](int, const wchar_t* text) {
        if (std::wstring(text).rfind(L"Launching process: ", 0) == 0)
            ++launches;
    });

    const ProcessLauncher launcher = [&](const std::wstring&, const std::vector<std::wstring>& arguments, bool) {
        // Root in full, and told whom it serves, as the elevation prompt would start it.
        if (::setresuid(0, 0, 0) != 0)
            std::abort();
        ::setenv("PKEXEC_UID", "65534", 1);
        ptr<Process> process = plainProcessLauncher()(clientProgram, arguments, true);
        ::unsetenv("PKEXEC_UID");
        if (!becomeUser(nobody, 0))
            std::abort();
        return process;
    };

    {
        CommandClient client(launcher);
        for (const ptr<CommandTask>& task : requests(client)) {
            task->runToCompletion();
            std::printf("%d %s\n", static_cast<int>(task->getState()), toUtf8(task->getError().getMessage()).c_str());
            std::fflush(stdout);
        }
    }
    std::printf("launches %d\n", launches.load());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "parent" && argc >= 4)
        return parent(argc, argv);
    if (role == "escalate" && argc >= 4) {
        return escalate(argv, [argc, argv](CommandClient& client) {
            std::vector<ptr<CommandTask>> removals;
            for (int i = 4; i < argc; ++i)
                removals.push_back(client.remove(fromUtf8(argv[i])));
            return removals;
        });
    }
    if (role == "escalate-unzip" && argc == 7) {
        return escalate(argv, [argv](CommandClient& client) {
            return std::vector<ptr<CommandTask>> { client.unzip(
                fromUtf8(argv[4]), fromUtf8(argv[5]), fromUtf8(argv[6])) };
        });
    }
    if (role == "escalate-copy" && argc == 6) {
        return escalate(argv, [argv](CommandClient& client) {
            return std::vector<ptr<CommandTask>> { client.copy(
                fromUtf8(argv[4]), fromUtf8(argv[5]), Rights::Elevated) };
        });
    }
    if (role == "create-shared" && argc == 6) {
        return escalate(argv, [argv](CommandClient& client) {
            std::vector<ptr<CommandTask>> tasks;
            if (std::string(argv[4]) != "-")
                tasks.push_back(client.remove(fromUtf8(argv[4])));
            tasks.push_back(client.createFolder(fromUtf8(argv[5]), Rights::Shared));
            return tasks;
        });
    }
    return 64;
}
