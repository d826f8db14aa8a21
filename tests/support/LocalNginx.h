#pragma once
// Debian's nginx on a free 127.0.0.1 port, for end-to-end transfer tests and
// benchmarks: its configuration, pid file, logs and temporary folders all
// live in a work folder of the caller, and it is stopped on destruction.
//
// Besides the document root at "/", it serves the same files under "/slow/":
// there a request without "Range" slows to 4 MB/s after its first 4 MB, so a
// test can cut it midway, while a resumed (ranged) request runs at full speed.
//
// Header-only so that the benchmark programs, built without the tests, can
// use it too.

#include <arpa/inet.h>
#include <csignal>
#include <dirent.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vld::test {

class LocalNginx {
public:
    static constexpr const char* program = "/usr/sbin/nginx";

    // Throws std::runtime_error when nginx is missing or does not come up.
    LocalNginx(const std::string& workFolder, const std::string& documentRoot)
        : work(workFolder)
    {
        if (::access(program, X_OK) != 0)
            throw std::runtime_error(std::string(program) + " is not installed (Debian package nginx-light)");
        port = freePort();
        writeConfig(documentRoot);
        const std::string configPath = work + "/nginx.conf";
        const std::string errorLog = work + "/error.log";
        std::vector<std::string> arguments = {program, "-p", work, "-e", errorLog, "-c", configPath};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&master, program, nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start nginx");
        waitUntilListening();
    }

    LocalNginx(const LocalNginx&) = delete;
    LocalNginx& operator=(const LocalNginx&) = delete;

    ~LocalNginx()
    {
        if (master > 0) {
            ::kill(master, SIGTERM);
            int status = 0;
            ::waitpid(master, &status, 0);
        }
    }

    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

    // Cuts every transfer in progress; the master starts a new worker at once.
    void killWorkers() const
    {
        for (const int worker : childrenOf(master))
            ::kill(worker, SIGKILL);
    }

    std::string accessLog() const
    {
        std::ifstream in(work + "/access.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static std::uint16_t freePort()
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no free port on 127.0.0.1");
        ::close(probe);
        return ntohs(address.sin_port);
    }

    static std::vector<int> childrenOf(int parent)
    {
        std::vector<int> children;
        DIR* processes = ::opendir("/proc");
        if (!processes)
            return children;
        while (const dirent* entry = ::readdir(processes)) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // "pid (comm) state ppid ...": the name may hold blanks, so read after the last ")".
            const std::size_t close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            int parentId = 0;
            rest >> state >> parentId;
            if (parentId == parent)
                children.push_back(pid);
        }
        ::closedir(processes);
        return children;
    }

    void writeConfig(const std::string& documentRoot) const
    {
        std::ofstream config(work + "/nginx.conf");
        config << "daemon off;\nmaster_process on;\nworker_processes 1;\n"
               << "pid " << work << "/nginx.pid;\n"
               << "error_log " << work << "/error.log;\n";
        // Workers of a root master would otherwise drop to "nobody" and
        // could not read the caller's private folders.
        if (::geteuid() == 0)
            config << "user root;\n";
        config << "events { worker_connections 64; }\n"
               << "http {\n"
               << "  access_log " << work << "/access.log;\n"
               << "  client_body_temp_path " << work << "/body;\n"
               << "  proxy_temp_path " << work << "/proxy;\n"
               << "  fastcgi_temp_path " << work << "/fastcgi;\n"
               << "  uwsgi_temp_path " << work << "/uwsgi;\n"
               << "  scgi_temp_path " << work << "/scgi;\n"
               << "  default_type application/octet-stream;\n"
               << "  sendfile on;\n"
               << "  map $http_range $first_pass_rate { \"\" 4m; default 0; }\n"
               << "  server {\n"
               << "    listen 127.0.0.1:" << port << ";\n"
               << "    root " << documentRoot << ";\n"
               << "    location /slow/ { alias " << documentRoot
               << "/; limit_rate_after 4m; limit_rate $first_pass_rate; }\n"
               << "  }\n"
               << "}\n";
    }

    void waitUntilListening()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(master, &status, WNOHANG) == master) {
                master = -1;
                throw std::runtime_error("nginx ended at start; see " + work + "/error.log");
            }
            const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(port);
            const bool listening = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(probe);
            if (listening)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("nginx did not start listening");
    }

    std::string work;
    std::uint16_t port = 0;
    pid_t master = -1;
};

} // namespace vld::test
