// Extracts one 200 MB archive of 2,000 files with our unzip and with the
// unzip command of the system, in the same run (best of three each):
//   unzip speedup vs unzip -q: <their time / ours>

#include "common/platform/FileTrust.h"
#include "common/system/FilesystemEncoding.h"
#include "common/system/Unzip.h"

#include <boost/filesystem/operations.hpp>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// Writes a zip of 2,000 pseudo-random text files of 100 KiB each, spread over 20 folders, into a
// fresh temp folder. It then runs three rounds, each extracting once with the system unzip,
// spawned through posix_spawnp with this process's environ, and once with vld::unzip. It keeps the
// best time of each side and prints sizes and the ratio. Any exception is reported to stderr with
// exit code 1, and the folder is removed at the end.
extern char** environ;

namespace fs = boost::filesystem;

namespace {

// 2,000 × 102,400 bytes is 204.8 MB, printed as 205.
constexpr int fileCount = 2000;
constexpr std::size_t fileSize = 100 * 1024;

// Text-like bytes: compressible like real package content, but not trivially.
std::string makeContent(std::mt19937& random)
{
    // 26 letters, 6 spaces, a newline and 10 digits make 43 symbols; sizeof minus 1 drops the
    // terminating NUL.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz      \n0123456789";
    std::string content(fileSize, ' ');
    for (char& c : content)
        c = alphabet[random() % (sizeof alphabet - 1)];
    return content;
}

void makeArchive(const fs::path& path)
{
    // The fixed seed makes every run build identical content.
    std::mt19937 random(42);
    // With freep 0, zip_source_buffer keeps pointers to these strings and libzip reads them during
    // zip_close. The strings must therefore live until then, and reserve prevents the vector from
    // moving them.
    std::vector<std::string> contents;
    contents.reserve(fileCount);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create the archive");
    for (int i = 0; i < fileCount; ++i) {
        contents.push_back(makeContent(random));
        // i modulo 20 picks the folder, e.g. i=45 goes to folder5/file45.
        const std::string name = "Example.vst3/Contents/folder" + std::to_string(i % 20) + "/file" + std::to_string(i);
        zip_source_t* source = zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write the archive");
    // As a download is left, whatever the umask: only an archive nobody else may write is unpacked.
    fs::permissions(path, fs::owner_read | fs::owner_write | fs::group_read | fs::others_read);
}

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double timeOurs(const fs::path& archive, const fs::path& target)
{
    // Each round extracts into a target that is empty or absent.
    fs::remove_all(target);
    const auto start = std::chrono::steady_clock::now();
    vld::unzip(archive, vld::currentAccount(), L"", target, false);
    return seconds(std::chrono::steady_clock::now() - start);
}

double timeTheirs(const fs::path& archive, const fs::path& target)
{
    // Each round extracts into a target that is empty or absent.
    fs::remove_all(target);
    std::string archiveText = archive.string();
    std::string targetText = target.string();
    char program[] = "unzip";
    char quiet[] = "-q";
    char into[] = "-d";
    // argv needs mutable char pointers, so the literals are copied into arrays and the strings
    // lend their data; it ends with nullptr.
    char* argv[] = { program, quiet, archiveText.data(), into, targetText.data(), nullptr };
    // The measured time includes starting the process.
    const auto start = std::chrono::steady_clock::now();
    pid_t process = 0;
    if (posix_spawnp(&process, "unzip", nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start unzip (Debian package unzip)");
    int status = 0;
    ::waitpid(process, &status, 0);
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    // The exit status is checked only after timing, so the check does not add to the time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("unzip failed");
    return elapsed;
}

} // namespace

int main()
{
    vld::imbueUtf8Paths();
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("vld-unzip-bench-%%%%%%%%");
    fs::create_directories(folder);
    int result = 0;
    try {
        const fs::path archive = folder / "package.zip";
        makeArchive(archive);
        std::printf("unzip archive files: %d\n", fileCount);
        std::printf("unzip archive MB uncompressed: %.0f\n", fileCount * fileSize / 1e6);
        std::printf("unzip archive MB compressed: %.0f\n", fs::file_size(archive) / 1e6);
        // The 1e9 start value lets the first round's result always become the minimum.
        double ours = 1e9;
        double theirs = 1e9;
        // Alternating rounds, best of each, so that a busy moment hurts neither side alone.
        for (int round = 0; round < 3; ++round) {
            theirs = std::min(theirs, timeTheirs(archive, folder / "theirs"));
            ours = std::min(ours, timeOurs(archive, folder / "ours"));
        }
        std::printf("unzip time s: %.3f\n", ours);
        std::printf("unzip unzip -q time s: %.3f\n", theirs);
        std::printf("unzip speedup vs unzip -q: %.2f\n", theirs / ours);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unzip benchmark failed: %s\n", error.what());
        result = 1;
    }
    // Placed after the catch, so the temp folder is also removed after a failure.
    fs::remove_all(folder);
    return result;
}
