// A second process for the named-mutex tests.
//   process_mutex_helper <name> <user|machine> probe
//       acquires once and exits with 1 when acquire returned true, plus 2 when it holds a handle.
//   process_mutex_helper <name> <user|machine> hold|release [<user id>]
//       acquires (and with "release" releases at once, keeping the handle), writes the result
//       ("1" or "0") to standard output, then keeps the handle until standard input closes.
//   process_mutex_helper <name> machine existence-byte|ownership-byte [<user id>]
//       locks that one byte of the lock file by hand, as no handle of the name does, writes
//       "1", then keeps the lock until standard input closes.
// With a user id the helper first becomes that account (from root), to play another user.

#include "common/platform/ProcessMutex.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/Utf8.h"

#include <fcntl.h>
#include <grp.h>
#include <string>
#include <unistd.h>

namespace {

bool becomeAccount(const char* userId)
{
    const auto id = static_cast<uid_t>(std::stoul(userId));
    return ::setgroups(0, nullptr) == 0 && ::setresgid(id, id, id) == 0 && ::setresuid(id, id, id) == 0;
}

// The byte's exclusive lock on the shared lock file, held by the returned descriptor; -1 on failure.
int lockByteByHand(const std::string& name, off_t byte)
{
    const auto folder = vld::sharedLockFolder();
    if (!folder)
        return -1;
    const int file = ::open((folder.value() / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock lock { };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    if (file < 0 || ::fcntl(file, F_OFD_SETLK, &lock) != 0)
        return -1;
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
        return 64;
    if (argc == 5 && !becomeAccount(argv[4]))
        return 66;
    const std::wstring name = vld::fromUtf8(argv[1]);
    const auto scope
        = std::string(argv[2]) == "machine" ? vld::ProcessMutex::Scope::Machine : vld::ProcessMutex::Scope::CurrentUser;
    const std::string mode = argv[3];

    vld::ProcessMutex mutex;
    bool acquired = true;
    if (mode == "existence-byte" || mode == "ownership-byte") {
        if (lockByteByHand(argv[1], mode == "existence-byte" ? 0 : 1) < 0)
            return 67;
    } else {
        acquired = mutex.acquire(name, scope);
        if (mode == "probe")
            return (acquired ? 1 : 0) + (mutex.isHeld() ? 2 : 0);
        if (mode == "release")
            mutex.release();
    }
    const char result = acquired ? '1' : '0';
    if (::write(STDOUT_FILENO, &result, 1) != 1)
        return 65;
    char buffer[16];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    return 0;
}
