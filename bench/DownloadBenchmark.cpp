// Downloads a 1 GB file from a local nginx with DownloadTask and with the
// curl command line, in the same run, and prints how our throughput compares:
//   download speedup vs curl: <curl time / our time>

#include "common/system/CurlGlobalState.h"
#include "common/system/DownloadTask.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include "support/LocalNginx.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>

namespace fs = boost::filesystem;

namespace {

// Exactly 1 GiB: writeTestFile writes 1024 copies of a 1 MiB block (2^17 words of 8 bytes), so the
// size check in timeOurs can compare against this value.
constexpr std::size_t fileSize = std::size_t(1) << 30;
constexpr int rounds = 3;

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void writeTestFile(const fs::path& path)
{
    // A fixed seed gives the same random bytes in every run; one block is made once and written
    // over and over.
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(1 << 17);
    for (auto& word : block)
        word = random();
    std::ofstream out(path.string(), std::ios::binary);
    for (std::size_t written = 0; written < fileSize; written += block.size() * 8)
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
}

double timeOurs(const std::string& url, const fs::path& target)
{
    // Both the target and its ".meta" file are removed, so nothing from an earlier round is left
    // for the task to find.
    fs::remove(target);
    fs::remove(target.string() + ".meta");
    const auto start = std::chrono::steady_clock::now();
    vld::DownloadTask task(vld::URL(vld::fromUtf8(url)), target.wstring(), {}, true, vld::defaultUserAgent);
    task.run();
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    // A run that reports success but leaves a file of the wrong size still counts as a failure.
    if (task.getState() != vld::TaskState::Succeeded || fs::file_size(target) != fileSize)
        throw std::runtime_error("download failed: " + vld::toUtf8(task.getError().toString()));
    return elapsed;
}

double timeCurl(const std::string& url, const fs::path& target)
{
    fs::remove(target);
    // "-f" makes curl exit non-zero on an HTTP error status, so a failed fetch throws instead of
    // being timed.
    const std::string command = "curl -s -f -o '" + target.string() + "' '" + url + "'";
    const auto start = std::chrono::steady_clock::now();
    // The measured time includes starting the shell and curl, not only the transfer.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("curl failed");
    return seconds(std::chrono::steady_clock::now() - start);
}

} // namespace

int main()
{
    vld::imbueUtf8Paths();
    // Only the figures and warnings.
    vld::logLevel = 1;
    char folderTemplate[] = "/tmp/vld-bench-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    const fs::path root(folder);
    // The program's log and data folder stay inside the scratch folder.
    ::setenv("VOSTRELIND_ROOT", folder, 1);
    int exitCode = 0;
    try {
        fs::create_directories(root / "www");
        fs::create_directories(root / "server");
        writeTestFile(root / "www" / "large.bin");
        vld::initCurlGlobalState();
        {
            vld::test::LocalNginx nginx((root / "server").string(), (root / "www").string());
            const std::string url = nginx.baseUrl() + "large.bin";
            // Starting far above any real time lets the first round's figure replace it in
            // std::min, so each side keeps its best of the rounds.
            double ours = 1e9;
            double curl = 1e9;
            for (int round = 0; round < rounds; ++round) {
                ours = std::min(ours, timeOurs(url, root / "ours.bin"));
                curl = std::min(curl, timeCurl(url, root / "curl.bin"));
            }
            // Bytes per second over 1e6: 1 GiB in 2 s prints 537.
            std::printf("download throughput MB/s: %.0f\n", fileSize / ours / 1e6);
            std::printf("download curl throughput MB/s: %.0f\n", fileSize / curl / 1e6);
            // Above 1 means ours was faster: curl 3 s against ours 2 s prints 1.50.
            std::printf("download speedup vs curl: %.2f\n", curl / ours);
        }
        vld::releaseCurlGlobalState();
    } catch (const std::exception& error) {
        std::cerr << "download benchmark: " << error.what() << "\n";
        exitCode = 1;
    }
    // Runs after a failure too, so the scratch folder and the test file do not stay behind.
    fs::remove_all(root);
    return exitCode;
}
