// A quiet install of a product whose package holds 1 GB, served by a local
// nginx, run with the real executable, against the same work done by the
// command line tools in the same run: "curl -o" for the download, then
// "unzip -q" of the whole package.
//   quiet-install speedup vs curl+unzip: <their time / our time>
//   quiet-install peak memory MB: <our largest resident size>
//
// The page cache is the whole machine's and is left alone: the rounds
// alternate between the two sides, each starts with earlier writes flushed
// to disk, and the medians are compared.

#include "common/system/FilesystemEncoding.h"

#include "support/LocalNginx.h"

#include <boost/filesystem/operations.hpp>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = boost::filesystem;

namespace {

constexpr int rounds = 3;
constexpr int sampleFileCount = 4;
constexpr std::uint64_t sampleFileSize = std::uint64_t(256) << 20;
constexpr const char* productFileName = "Big";
constexpr const char* sampleFolder = "Big.vst3_64/Contents/Resources/Samples/";

const std::string catalogue = R"({"releases": [{"version": "65536", "date": "1700000000", "notes": "Benchmark",
  "dependencies": {"runtime": "runtime-1.zip"},
  "plugins": [
    {"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core-1.0.0.zip",
     "formats": ["tessaline"]},
    {"id": "big", "displayName": "Big", "fileName": "Big", "packageWindows": "big-1.0.zip",
     "dependencies": ["runtime"], "formats": ["vst3"]}
  ]}]})";

std::string sampleName(int index)
{
    return "part" + std::to_string(index) + ".bin";
}

// Pseudo-random bytes made while libzip writes them: incompressible, and the
// gigabyte never sits in memory or on disk twice.
class RandomSource {
public:
    RandomSource(std::uint64_t size, std::uint64_t seed)
        : size(size)
        , seed(seed)
    {
    }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<RandomSource*>(self)->handle(data, length, command);
    }

private:
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            random.seed(seed);
            produced = 0;
            blockOffset = block.size() * sizeof(std::uint64_t);
            return 0;
        case ZIP_SOURCE_READ:
            return read(static_cast<char*>(data), std::min(length, size - produced));
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            std::memset(data, 0, 2 * sizeof(int));
            return 2 * sizeof(int);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    }

    zip_int64_t read(char* out, zip_uint64_t length)
    {
        const std::size_t blockBytes = block.size() * sizeof(std::uint64_t);
        zip_uint64_t copied = 0;
        while (copied < length) {
            if (blockOffset == blockBytes) {
                for (auto& word : block)
                    word = random();
                blockOffset = 0;
            }
            const std::size_t count
                = static_cast<std::size_t>(std::min<zip_uint64_t>(length - copied, blockBytes - blockOffset));
            std::memcpy(out + copied, reinterpret_cast<const char*>(block.data()) + blockOffset, count);
            blockOffset += count;
            copied += count;
        }
        produced += copied;
        return static_cast<zip_int64_t>(copied);
    }

    const std::uint64_t size;
    const std::uint64_t seed;
    std::mt19937_64 random;
    std::vector<std::uint64_t> block = std::vector<std::uint64_t>(1 << 17);
    std::size_t blockOffset = 0;
    std::uint64_t produced = 0;
};

void addStored(zip_t* archive, const std::string& name, zip_source_t* source)
{
    const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        zip_source_free(source);
        throw std::runtime_error("cannot add " + name + ": " + zip_strerror(archive));
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
}

// Small entries stay in the given texts until the archive is written.
void writeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& smallEntries,
    std::vector<RandomSource>& largeEntries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, content] : smallEntries)
        addStored(archive, name, zip_source_buffer(archive, content.data(), content.size(), 0));
    for (std::size_t i = 0; i < largeEntries.size(); ++i)
        addStored(archive, sampleFolder + sampleName(static_cast<int>(i)),
            zip_source_function(archive, &RandomSource::callback, &largeEntries[i]));
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path.string() + ": " + message);
    }
}

// The catalogue, the engine, the shared dependency and the large product,
// laid out as the web site serves them.
void writeServerFiles(const fs::path& documents)
{
    const fs::path releases = documents / "files" / "releases";
    fs::create_directories(releases);
    std::ofstream((releases / "index.json").string()) << catalogue;
    std::vector<RandomSource> none;
    writeZip(releases / "core-1.0.0.zip", { { "Tess.core_64", "engine" } }, none);
    writeZip(releases / "runtime-1.zip", { { "lib/runtime.so", "runtime" } }, none);
    std::vector<RandomSource> samples;
    for (int i = 0; i < sampleFileCount; ++i)
        samples.emplace_back(sampleFileSize, 1000 + i);
    writeZip(releases / "big-1.0.zip", { { "Big.vst3_64/Contents/x86_64-linux/Big.so", "big" } }, samples);
}

struct Measurement {
    double seconds = 0;
    long peakKilobytes = 0;
};

std::string readTail(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

// Runs a program to its end, its standard output discarded and its standard
// error kept in errorFile; throws unless it exits with 0.
//
// The peak comes from wait4, which covers every descendant the program
// waited for. posix_spawn starts the child in this process's memory, so the
// figure is at least this process's own peak: an upper bound that only
// matters for a program smaller than the benchmark itself.
Measurement runProgram(const std::vector<std::string>& arguments, char* const* environment, const fs::path& errorFile)
{
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t process = 0;
    const int spawned = posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    rusage usage {};
    while (::wait4(process, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for " + arguments[0]);
    }
    Measurement result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKilobytes = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(
            arguments[0] + " failed with status " + std::to_string(status) + ":\n" + readTail(errorFile));
    return result;
}

// A machine of its own inside root: data, home, runtime and plug-in folders,
// with "server.txt" pointing the program at the local server.
class ProgramEnvironment {
public:
    ProgramEnvironment(const fs::path& root, const std::string& baseUrl)
    {
        const fs::path dataFolder = root / "var" / "lib" / "Vostrelind";
        fs::create_directories(dataFolder);
        fs::create_directories(root / "home");
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0700);
        std::ofstream((dataFolder / "server.txt").string()) << baseUrl << "\n";
        ::chmod((dataFolder / "server.txt").c_str(), 0644);

        const std::vector<std::pair<std::string, std::string>> overrides = { { "VOSTRELIND_ROOT", root.string() },
            { "HOME", (root / "home").string() }, { "XDG_DATA_HOME", (root / "home" / ".local" / "share").string() },
            { "XDG_CONFIG_HOME", (root / "home" / ".config").string() }, { "XDG_RUNTIME_DIR", (root / "run").string() },
            { "TMPDIR", (root / "tmp").string() } };
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            const bool replaced = std::any_of(
                overrides.begin(), overrides.end(), [&name](const auto& pair) { return pair.first == name; });
            // Without a display the run stays headless whatever the caller's session is.
            if (!replaced && name != "DISPLAY" && name != "WAYLAND_DISPLAY")
                texts.push_back(text);
        }
        for (const auto& [name, value] : overrides)
            texts.push_back(name + "=" + value);
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }

    char* const* get() { return pointers.data(); }

private:
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

void expectSamples(const fs::path& folder)
{
    for (int i = 0; i < sampleFileCount; ++i) {
        const fs::path file = folder / sampleName(i);
        boost::system::error_code error;
        if (fs::file_size(file, error) != sampleFileSize || error)
            throw std::runtime_error(file.string() + " is missing or has the wrong size");
    }
}

// Both sides start with no writes of an earlier round still pending.
void removeAndFlush(const fs::path& folder)
{
    fs::remove_all(folder);
    ::sync();
}

Measurement installOnce(const fs::path& root, const std::string& baseUrl)
{
    removeAndFlush(root);
    ProgramEnvironment environment(root, baseUrl);
    const Measurement run
        = runProgram({ VLD_INSTALLER_EXECUTABLE, "--quiet", "install", "--plugins", productFileName, "--skipUpdate" },
            environment.get(), root / "stderr.txt");
    const fs::path bundle = root / "usr" / "local" / "lib" / "vst3" / "Vostrelind" / "Big.vst3";
    expectSamples(bundle / "Contents" / "Resources" / "Samples");
    if (!fs::exists(root / "var" / "lib" / "Vostrelind" / "Tess.core_64"))
        throw std::runtime_error("the engine was not installed");
    return run;
}

double referenceSeconds(const fs::path& folder, const std::string& packageUrl)
{
    removeAndFlush(folder);
    fs::create_directories(folder);
    const std::string package = (folder / "big-1.0.zip").string();
    const std::string target = (folder / "unpacked").string();
    const Measurement download
        = runProgram({ "curl", "-s", "-S", "-f", "-o", package, packageUrl }, environ, folder / "stderr.txt");
    const Measurement unpacking
        = runProgram({ "unzip", "-q", "-o", package, "-d", target }, environ, folder / "stderr.txt");
    expectSamples(fs::path(target) / sampleFolder);
    return download.seconds + unpacking.seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    vld::imbueUtf8Paths();
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("vld-quiet-install-bench-%%%%%%%%");
    int exitCode = 0;
    try {
        fs::create_directories(folder / "server");
        writeServerFiles(folder / "www");
        vld::test::LocalNginx nginx((folder / "server").string(), (folder / "www").string());
        std::vector<double> ours;
        std::vector<double> theirs;
        long peakKilobytes = 0;
        for (int round = 0; round < rounds; ++round) {
            const Measurement install = installOnce(folder / "install", nginx.baseUrl());
            ours.push_back(install.seconds);
            peakKilobytes = std::max(peakKilobytes, install.peakKilobytes);
            theirs.push_back(referenceSeconds(folder / "reference", nginx.baseUrl() + "files/releases/big-1.0.zip"));
        }
        std::printf("quiet-install time s: %.2f\n", median(ours));
        std::printf("quiet-install curl+unzip time s: %.2f\n", median(theirs));
        std::printf("quiet-install speedup vs curl+unzip: %.2f\n", median(theirs) / median(ours));
        std::printf("quiet-install peak memory MB: %.1f\n", peakKilobytes / 1024.0);
    } catch (const std::exception& error) {
        std::cerr << "quiet-install benchmark: " << error.what() << "\n";
        exitCode = 1;
    }
    boost::system::error_code ignored;
    fs::remove_all(folder, ignored);
    return exitCode;
}
