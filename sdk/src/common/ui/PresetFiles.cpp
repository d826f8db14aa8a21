#include "common/ui/PresetFiles.h"

#include "common/system/Utf8.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <array>

namespace vld {

namespace {

constexpr std::size_t maxNameBytes = 255;

std::size_t utf8Length(wchar_t c)
{
    const auto code = static_cast<std::uint32_t>(c);
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

} // namespace

boost::filesystem::path presetFileName(const std::wstring& name)
{
    std::wstring safe;
    for (const wchar_t c : name)
        safe += (c == L'/' || c == L'\0') ? L'_' : c;
    if (safe.empty() || safe == L"." || safe == L"..")
        safe = L"preset" + safe;
    std::size_t bytes = 0;
    std::size_t start = safe.size();
    while (start > 0 && bytes + utf8Length(safe[start - 1]) <= maxNameBytes)
        bytes += utf8Length(safe[--start]);
    return boost::filesystem::path(toUtf8(std::wstring_view(safe).substr(start)));
}

Result<boost::filesystem::path> writePresetFile(
    socialapi::StreamPreset& preset, const boost::filesystem::path& folder, const std::function<void()>& wait)
{
    if (!preset.hasStartedTransfer())
        preset.startTransfer();
    while (!preset.hasFailed() && !preset.isDataReady())
        wait();
    if (preset.hasFailed())
        return Error(L"Preset transfer failed: " + preset.getFileName());

    const boost::filesystem::path path = folder / presetFileName(preset.getFileName());
    const std::uint64_t expected = preset.getSize();
    std::uint64_t written = 0;
    {
        boost::filesystem::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::array<char, 64 * 1024> buffer;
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
        if (out && written == expected)
            return path;
    }
    boost::system::error_code ignored;
    boost::filesystem::remove(path, ignored);
    return Error(L"Preset transfer incomplete: " + preset.getFileName());
}

} // namespace vld
