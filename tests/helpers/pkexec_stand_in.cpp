// Grants every request for administrator rights without a prompt, as pkexec
// does for an authorised caller. A test installs a copy, owned by root and
// setuid, as "pkexec" in a folder first on the program's PATH.
//
//   pkexec <program> [arguments...]
//     Appends one line, the program and its arguments, to the file that
//     VLD_ELEVATION_RECORD names (when set), then runs the program in this
//     process as root in full, in pkexec's environment: little of the
//     caller's, and PKEXEC_UID naming the caller's real user.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// pkexec's code for a caller it does not authorise; the program reads it as a refusal.
constexpr int notAuthorised = 127;

// What pkexec keeps of the caller's environment.
constexpr const char* keptVariables[] = { "SHELL", "LANG", "LINGUAS", "LANGUAGE", "LC_COLLATE", "LC_CTYPE",
    "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_ALL", "TERM", "COLORTERM", "DISPLAY", "XAUTHORITY" };

bool record(const char* file, int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    line += "\n";
    const int descriptor = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0)
        return false;
    const bool written = ::write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    return ::close(descriptor) == 0 && written;
}

std::vector<std::string> pkexecEnvironment(uid_t caller)
{
    std::vector<std::string> variables;
    for (const char* name : keptVariables)
        if (const char* value = std::getenv(name))
            variables.push_back(std::string(name) + "=" + value);
    variables.insert(variables.end(),
        { "USER=root", "LOGNAME=root", "HOME=/root", "PATH=/usr/sbin:/usr/bin:/sbin:/bin:/root/bin",
            "PKEXEC_UID=" + std::to_string(caller) });
    return variables;
}

} // namespace

int main(int argc, char** argv)
{
    // pkexec would search PATH for a bare name; the program passes a full path,
    // and a test should notice when it no longer does.
    if (argc < 2 || argv[1][0] != '/')
        return notAuthorised;
    const uid_t caller = ::getuid();
    if (const char* file = std::getenv("VLD_ELEVATION_RECORD"); file && !record(file, argc, argv))
        return notAuthorised;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(0, 0, 0) != 0 || ::setresuid(0, 0, 0) != 0)
        return notAuthorised;
    // pkexec starts the program in root's home, wherever the caller was.
    if (::chdir("/root") != 0 && ::chdir("/") != 0)
        return notAuthorised;
    // Nothing of the caller's but the standard streams reaches the program.
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);

    std::vector<std::string> variables = pkexecEnvironment(caller);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    ::execve(argv[1], argv + 1, environment.data());
    std::perror("pkexec stand-in: cannot run the program");
    // Without the exit handlers, which have nothing to do here.
    ::_exit(notAuthorised);
}
