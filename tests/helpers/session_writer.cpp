// Saves a session from a second process, for the shared-session tests.
//   session_writer <session id> <user count> <times>

#include "common/system/FilesystemEncoding.h"
#include "common/system/Session.h"
#include "common/system/Utf8.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    vld::imbueUtf8Paths();
    vld::ptr<vld::Session> session(new vld::Session);
    session->setSessionId(vld::fromUtf8(argv[1]));
    const int users = std::atoi(argv[2]);
    for (int u = 0; u < users; ++u)
        session->addUser({L"user " + std::to_wstring(u), L"u" + std::to_wstring(u) + L"@x.test", L""});
    const int times = std::atoi(argv[3]);
    for (int i = 0; i < times; ++i)
        session->save();
    return 0;
}
