/*
 * Reads a little-endian ELF file through ByteReader and returns the version note found in its note
 * sections. readLayout picks the section header positions for the 32- or 64-bit class, and field
 * reads a header field at that class's width. Each note section up to largestNoteSection is then
 * walked note by note by findInNotes, stepping with the section's alignment, until a note's owner
 * and type match versionNoteOwner and versionNoteType. Any unreadable or malformed part gives an
 * empty VersionInfo rather than an error.
 */
#include "common/system/ElfVersionNote.h"

#include "common/system/Utf8.h"

#include <optional>
#include <string>

namespace vld {

namespace {

// The ELF section header type of note sections.
constexpr std::uint32_t sectionTypeNote = 7;
// Note sections are small; a larger one is not ours and not worth reading.
constexpr std::uint64_t largestNoteSection = 64 * 1024;

// The positions that differ between the two ELF classes; wide selects 8-byte section header fields
// over 4-byte ones.
struct ElfLayout {
    std::uint64_t sectionTableOffset = 0;
    std::uint64_t sectionCount = 0;
    std::uint64_t sectionHeaderSize = 0;
    // Field offsets inside a section header (the type is at 4 in both classes).
    std::uint64_t offsetField = 0;
    std::uint64_t sizeField = 0;
    std::uint64_t alignField = 0;
    bool wide = false;
};

std::optional<ElfLayout> readLayout(ByteReader& file)
{
    // Byte 5 of the 16-byte ident is the data encoding (1 is little-endian) and byte 4 is the
    // class (2 is 64-bit, 1 is 32-bit).
    const auto ident = file.bytes(0, 16);
    if (!ident || (*ident)[5] != 1) // little-endian only
        return std::nullopt;
    ElfLayout layout;
    if ((*ident)[4] == 2) {
        // In the 64-bit header the section table offset, entry size and entry count sit at 0x28,
        // 0x3A and 0x3C; a count of zero or an entry size other than 64 rejects the file.
        const auto offset = file.u64(0x28);
        const auto headerSize = file.u16(0x3A);
        const auto count = file.u16(0x3C);
        if (!offset || headerSize != 64 || !count)
            return std::nullopt;
        // sh_offset, sh_size and sh_addralign lie at 0x18, 0x20 and 0x30 in a 64-bit section
        // header, and at 0x10, 0x14 and 0x20 in a 32-bit one.
        layout = { *offset, *count, 64, 0x18, 0x20, 0x30, true };
    } else if ((*ident)[4] == 1) {
        const auto offset = file.u32(0x20);
        const auto headerSize = file.u16(0x2E);
        const auto count = file.u16(0x30);
        if (!offset || headerSize != 40 || !count)
            return std::nullopt;
        layout = { *offset, *count, 40, 0x10, 0x14, 0x20, false };
    } else {
        return std::nullopt;
    }
    return layout;
}

// Reads 8 bytes when wide, otherwise 4 bytes widened to 64 bits; nullopt when the field lies
// outside the table.
std::optional<std::uint64_t> field(std::string_view table, std::uint64_t at, bool wide)
{
    if (wide)
        return le64(table, at);
    const auto value = le32(table, at);
    return value ? std::optional<std::uint64_t>(*value) : std::nullopt;
}

// Rounds up to the next multiple: value 17 with alignment 4 gives (17 + 3) / 4 * 4 = 20, while 20
// stays 20.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The description is a 4-byte version followed by two NUL-ended texts; without both terminators
// nothing is returned.
std::optional<VersionInfo> parseDescription(std::string_view description)
{
    const auto version = le32(description, 0);
    if (!version)
        return std::nullopt;
    const std::string_view texts = description.substr(4);
    const std::size_t nameEnd = texts.find('\0');
    if (nameEnd == std::string_view::npos)
        return std::nullopt;
    const std::size_t idEnd = texts.find('\0', nameEnd + 1);
    if (idEnd == std::string_view::npos)
        return std::nullopt;
    return VersionInfo { fromUtf8(texts.substr(0, nameEnd)), fromUtf8(texts.substr(nameEnd + 1, idEnd - nameEnd - 1)),
        *version };
}

std::optional<VersionInfo> findInNotes(std::string_view notes, std::uint64_t alignment)
{
    // The note name stores its terminating NUL, so the owner is compared with one appended.
    const std::string owner = std::string(versionNoteOwner) + '\0';
    std::uint64_t at = 0;
    // Each note has a 12-byte header (name size, description size, type). Example: at 0 with name
    // size 11 and alignment 4, the name spans 12..22 and the description starts at alignUp(23, 4)
    // = 24.
    while (at + 12 <= notes.size()) {
        const std::uint64_t nameSize = le32(notes, at).value();
        const std::uint64_t descriptionSize = le32(notes, at + 4).value();
        const std::uint32_t type = le32(notes, at + 8).value();
        const std::uint64_t nameStart = at + 12;
        const std::uint64_t descriptionStart = alignUp(nameStart + nameSize, alignment);
        const std::uint64_t descriptionEnd = descriptionStart + descriptionSize;
        // A note running past the section means no later note can be located, so the section is
        // given up.
        if (descriptionEnd > notes.size())
            return std::nullopt;
        if (type == versionNoteType && notes.substr(nameStart, nameSize) == owner)
            return parseDescription(notes.substr(descriptionStart, descriptionSize));
        // The next note starts at the description's end, rounded up to the alignment.
        at = alignUp(descriptionEnd, alignment);
    }
    return std::nullopt;
}

} // namespace

VersionInfo readElfVersionNote(ByteReader& file)
{
    const auto layout = readLayout(file);
    if (!layout)
        return {};
    const auto table = file.bytes(layout->sectionTableOffset, layout->sectionCount * layout->sectionHeaderSize);
    if (!table)
        return {};
    for (std::uint64_t i = 0; i < layout->sectionCount; ++i) {
        const std::uint64_t header = i * layout->sectionHeaderSize;
        // A type that cannot be read compares unequal and the section is skipped.
        if (le32(*table, header + 4) != sectionTypeNote)
            continue;
        const auto offset = field(*table, header + layout->offsetField, layout->wide);
        const auto size = field(*table, header + layout->sizeField, layout->wide);
        const auto alignment = field(*table, header + layout->alignField, layout->wide);
        if (!offset || !size || !alignment || *size > largestNoteSection)
            continue;
        const auto notes = file.bytes(*offset, *size);
        if (!notes)
            continue;
        // Only an alignment of 8 is kept; anything else, zero included, is treated as 4, so
        // alignUp never divides by zero.
        if (const auto info = findInNotes(*notes, *alignment == 8 ? 8 : 4))
            return *info;
    }
    return {};
}

} // namespace vld
