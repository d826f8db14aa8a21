#pragma once
// A file that several processes append whole records to at once: every
// record lands at the current end in one write, so records never interleave.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vld {

class AppendFile {
public:
    enum class Start { Append, Truncate };

    AppendFile() = default;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    // Creates the file when missing, readable and writable by every local user.
    bool open(const boost::filesystem::path& path, Start start);
    bool isOpen() const { return descriptor >= 0; }
    bool append(std::string_view record);
    void close();

private:
    int descriptor = -1;
};

// Size of a file, empty when it cannot be read.
std::optional<std::uint64_t> fileSize(const boost::filesystem::path& path);

} // namespace vld
