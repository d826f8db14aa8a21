// Downloads through a real web server: Debian's nginx, started by the test on
// a loopback port, serving a catalogue and a 50 MB package.

#include "common/data/OnlineDataLoader.h"
#include "common/system/DownloadTask.h"
#include "common/system/Utf8.h"

#include "support/LocalNginx.h"
#include "support/MainLoop.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <random>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// 50 MiB, big enough that the transfer can be cut partway through.
constexpr std::size_t packageSize = 50 * 1024 * 1024;

// Hashes the file in 1 MiB chunks with OpenSSL's EVP digest API and returns lowercase hex, two
// characters per byte with the high nibble first, e.g. byte 0xa5 gives "a5".
std::string sha256(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::vector<char> buffer(1 << 20);
    // The read fails on the last partial chunk, but gcount still holds that chunk's length, so the
    // second test keeps the tail from being dropped.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(in.gcount()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

// Generated at every run (never committed): pseudo-random bytes, so that a
// misplaced block changes the digest.
void writePackage(const fs::path& path)
{
    // A fixed seed writes the same bytes on every run.
    std::mt19937_64 random(20240607);
    std::ofstream out(path.string(), std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);
    // Each pass writes 2^17 words of 8 bytes, which is 1 MiB, so 50 passes fill packageSize
    // exactly.
    for (std::size_t written = 0; written < packageSize; written += block.size() * sizeof(std::uint64_t)) {
        for (auto& word : block)
            word = random();
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
}

// Points program data, documents and the executable into the scratch root, and gives the
// environment no variables, so no real folder is used.
PathLayout layoutIn(const fs::path& root, const std::string& webBaseUrl)
{
    KnownFolders folders;
    folders.programData = (root / "var/lib").wstring();
    folders.documents = (root / "Documents").wstring();
    folders.executablePath = (root / "bin/installer").wstring();
    folders.environment = [](const char*) { return std::nullopt; };
    PathLayout layout(folders);
    layout.webBaseUrl = fromUtf8(webBaseUrl);
    return layout;
}

TEST(NginxEndToEndTest, DownloadConditionalRedownloadAndResumeAfterACutConnection)
{
    const fs::path root = makeScratchFolder("nginx");
    const fs::path documents = root / "www";
    fs::create_directories(documents / "files/releases");
    fs::create_directories(root / "server");
    const std::string catalogue = "{\"releases\":[{\"version\":\"1.0.0\",\"plugins\":[]}]}";
    std::ofstream((documents / "files/releases/index.json").string()) << catalogue;
    const fs::path package = documents / "files/releases/package.zip";
    writePackage(package);
    const std::string expected = sha256(package);

    // The base URL must end with a slash, since the paths below are appended to it directly.
    LocalNginx nginx((root / "server").string(), documents.string());
    StaticWindowScope window;
    const PathLayout layout = layoutIn(root, nginx.baseUrl());
    const fs::path cache = fs::path(layout.dataFolder) / "cache";

    // The catalogue and the package through the online loader.
    {
        auto loader = OnlineDataLoader::create(layout);
        auto index = loader->getFile(L"files/releases/index.json", L"index.json", true, false, false);
        auto future = loader->getFile(L"files/releases/package.zip", L"package.zip", true, true, false);
        // Waits up to 60000 ms for the package; the index is then expected to have succeeded as
        // well.
        ASSERT_TRUE(pumpUntil([&] { return hasEnded(future->getState()); }, 60000));
        ASSERT_EQ(index->getState(), TaskState::Succeeded) << index->getError().toString();
        EXPECT_EQ(index->getData().value(), catalogue);
        ASSERT_EQ(future->getState(), TaskState::Succeeded) << future->getError().toString();
        EXPECT_EQ(future->getSize(), packageSize);
        EXPECT_EQ(sha256(cache / "package.zip"), expected);
    }

    // A later run asks again, conditionally, and keeps its copy.
    fs::last_write_time(cache / "package.zip.meta", programStartTime - 3600);
    {
        // Targets the cached path itself, so a 304 leaves the file untouched, as the digest check
        // confirms.
        DownloadTask again(URL(fromUtf8(nginx.baseUrl() + "files/releases/package.zip")),
                           (cache / "package.zip").wstring(), {}, false, defaultUserAgent);
        again.run();
        EXPECT_EQ(again.getState(), TaskState::Succeeded) << again.getError().toString();
        EXPECT_EQ(again.getResponseCode(), 304);
        EXPECT_EQ(sha256(cache / "package.zip"), expected);
    }

    // A transfer cut midway resumes where it broke off.
    {
        const fs::path target = root / "resumed" / "package.zip";
        auto task = makePtr<DownloadTask>(URL(fromUtf8(nginx.baseUrl() + "slow/files/releases/package.zip")),
                                          target.wstring(), HttpHeaders{}, false, defaultUserAgent);
        // Runs the task on its own thread so the test can watch its progress and cut the
        // connection.
        std::thread runner([task] { task->run(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits until a tenth of the package has arrived, or at most 60 seconds.
        while (task->getDownloadProgress() < 0.1f && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // Killing the worker processes drops the connection mid-transfer; the task is then
        // expected to finish with the whole file.
        nginx.killWorkers();
        runner.join();
        ASSERT_EQ(task->getState(), TaskState::Succeeded) << task->getError().toString();
        EXPECT_EQ(sha256(target), expected);
        // A 206 in the access log shows that a range request was answered, meaning the rest was
        // fetched rather than the whole file again.
        EXPECT_NE(nginx.accessLog().find("\" 206 "), std::string::npos) << nginx.accessLog();
    }
}

} // namespace
