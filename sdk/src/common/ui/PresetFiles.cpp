/*
 * Turns preset names into distinct, length-limited file names and streams each preset's bytes into
 * its file. presetTransfersSettled is polled to start the transfers and to tell when writing may
 * begin. writePresetFiles then names the files with presetFileNames and writes them one by one.
 * When one write fails, every file it has written is deleted.
 */
#include "common/ui/PresetFiles.h"

#include "common/system/Utf8.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <array>
#include <set>

namespace vld {

namespace {

constexpr std::size_t maxNameBytes = 255;

std::size_t utf8Length(wchar_t c)
{
    const auto code = static_cast<std::uint32_t>(c);
    // The UTF-8 byte count of one code unit: L'a' gives 1, L'é' (0xE9) gives 2.
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The end of the name that fits the limit, in whole characters.
std::wstring lastNameBytes(const std::wstring& name)
{
    std::size_t bytes = 0;
    std::size_t start = name.size();
    // Walks back from the end and adds characters while the total stays within 255 bytes, so a
    // 300-character ASCII name keeps its last 255 characters.
    while (start > 0 && bytes + utf8Length(name[start - 1]) <= maxNameBytes)
        bytes += utf8Length(name[--start]);
    return name.substr(start);
}

std::wstring safeName(const std::wstring& name)
{
    std::wstring safe;
    for (const wchar_t c : name)
        safe += (c == L'/' || c == L'\0') ? L'_' : c;
    if (safe.empty() || safe == L"." || safe == L"..")
        safe = L"preset" + safe;
    return safe;
}

// The name with " (n)" before its extension; a leading dot starts no extension.
std::wstring numberedName(const std::wstring& name, int number)
{
    const std::size_t dot = name.rfind(L'.');
    // "a.b.txt" with 2 gives "a.b (2).txt"; ".hidden" with 2 gives ".hidden (2)".
    const std::size_t at = dot == std::wstring::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, at) + L" (" + std::to_wstring(number) + L")" + name.substr(at);
}

Result<boost::filesystem::path> writePresetFile(socialapi::StreamPreset& preset, const boost::filesystem::path& path)
{
    if (preset.hasFailed() || !preset.isDataReady())
        return Error(L"Preset transfer failed: " + preset.getFileName());
    const std::uint64_t expected = preset.getSize();
    std::uint64_t written = 0;
    {
        boost::filesystem::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::array<char, 64 * 1024> buffer;
        // Copies in 64 KiB chunks until the expected size is reached, the stream fails, or a read
        // returns nothing.
        while (out && written < expected) {
            const std::size_t wanted
                = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), expected - written));
            const std::size_t got = preset.read(buffer.data(), wanted);
            if (got == 0)
                break;
            out.write(buffer.data(), static_cast<std::streamsize>(got));
            written += got;
        }
        out.flush();
        // Success needs every expected byte and a stream still good after the flush; the scope
        // closes the file before the error return.
        if (out && written == expected)
            return path;
    }
    return Error(L"Preset transfer incomplete: " + preset.getFileName());
}

} // namespace

std::vector<boost::filesystem::path> presetFileNames(const std::vector<std::wstring>& names)
{
    std::vector<boost::filesystem::path> files;
    std::set<std::wstring> taken;
    for (const std::wstring& name : names) {
        const std::wstring safe = safeName(name);
        // Numbered after the cut: two long names may end alike.
        std::wstring file = lastNameBytes(safe);
        // Numbering starts at 2 and cuts the name again each time, so two "x.preset" entries give
        // "x.preset" and "x (2).preset".
        for (int number = 2; taken.count(file) != 0; ++number)
            file = lastNameBytes(numberedName(safe, number));
        taken.insert(file);
        // The path is built from the name's UTF-8 bytes.
        files.emplace_back(toUtf8(file));
    }
    return files;
}

bool presetTransfersSettled(const std::vector<ptr<socialapi::StreamPreset>>& presets)
{
    bool settled = true;
    for (const ptr<socialapi::StreamPreset>& preset : presets) {
        if (!preset->hasStartedTransfer())
            preset->startTransfer();
        // One failure ends the wait at once; writing then reports that failure.
        if (preset->hasFailed())
            return true;
        settled = settled && preset->isDataReady();
    }
    return settled;
}

Result<std::vector<boost::filesystem::path>> writePresetFiles(
    const std::vector<ptr<socialapi::StreamPreset>>& presets, const boost::filesystem::path& folder)
{
    std::vector<std::wstring> names;
    for (const ptr<socialapi::StreamPreset>& preset : presets)
        names.push_back(preset->getFileName());
    const std::vector<boost::filesystem::path> fileNames = presetFileNames(names);
    std::vector<boost::filesystem::path> files;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const boost::filesystem::path path = folder / fileNames[i];
        Result<boost::filesystem::path> written = writePresetFile(*presets[i], path);
        if (!written) {
            // The failed file's own path is added so its partial content is deleted too.
            files.push_back(path);
            for (const boost::filesystem::path& file : files) {
                boost::system::error_code ignored;
                boost::filesystem::remove(file, ignored);
            }
            return written.error();
        }
        files.push_back(std::move(written).value());
    }
    return files;
}

} // namespace vld
