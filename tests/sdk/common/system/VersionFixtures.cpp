/*
 * Builds small PE and ELF images in memory, byte by byte, for the version reader's tests. The put
 * helpers overwrite little-endian values at an offset inside a string that is already long enough.
 * The append helpers first grow the string and then write at its new end. versionNode nests
 * resource nodes, makeVersionBlock assembles a whole block from them, and makePeFile wraps an
 * optional block in a resource tree inside a two-section image. makeElfFile lays out a header, a
 * code section and a note section.
 */
#include "VersionFixtures.h"

namespace vld::test {

namespace {

// Writes the low byte first, so 0x1234 becomes the bytes 0x34 then 0x12. The string must already
// reach at + 1, because operator[] does not grow it.
void put16(std::string& out, std::uint64_t at, std::uint16_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint64_t at, std::uint32_t value)
{
    // Wider values are split into halves with the low half at the lower offset. For example,
    // 0x00010002 becomes 02 00 01 00.
    put16(out, at, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, at + 2, static_cast<std::uint16_t>(value >> 16));
}

void put64(std::string& out, std::uint64_t at, std::uint64_t value)
{
    put32(out, at, static_cast<std::uint32_t>(value));
    put32(out, at + 4, static_cast<std::uint32_t>(value >> 32));
}

void append16(std::string& out, std::uint16_t value)
{
    // Grows the string first, so the put call that follows writes inside it.
    out.resize(out.size() + 2);
    put16(out, out.size() - 2, value);
}

void append32(std::string& out, std::uint32_t value)
{
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, value);
}

void padTo(std::string& out, std::size_t alignment)
{
    // Zero-pads up to the next multiple of alignment. Size 6 with alignment 4 gives (6 + 3) / 4 *
    // 4 = 8, and a size that is already aligned is left as it is.
    out.resize((out.size() + alignment - 1) / alignment * alignment, '\0');
}

std::string utf16(const std::u16string& text)
{
    // Each UTF-16 unit becomes two little-endian bytes, with no terminator added.
    std::string out;
    for (char16_t unit : text)
        append16(out, unit);
    return out;
}

// One node of a version block: header, key, value, children, each start 4-aligned.
std::string versionNode(const std::u16string& key, std::uint16_t type, const std::string& value,
    std::uint16_t valueLength, const std::vector<std::string>& children)
{
    // Six zero bytes reserve the header for length, value length and type. These can only be
    // filled once the whole node, children included, has been built.
    std::string out(6, '\0');
    out += utf16(key);
    // The key ends in a NUL unit and is padded, so the value starts 4-aligned. The 15-unit root
    // key gives 6 + 32 = 38 bytes, padded to 40.
    append16(out, 0);
    padTo(out, 4);
    out += value;
    for (const std::string& child : children) {
        padTo(out, 4);
        out += child;
    }
    // The length covers header, key, value and children, but not the padding that a parent adds
    // later. The caller passes the value length because its unit differs: UTF-16 units for type 1
    // strings, bytes for the type 0 fixed block and translation.
    put16(out, 0, static_cast<std::uint16_t>(out.size()));
    put16(out, 2, valueLength);
    put16(out, 4, type);
    return out;
}

} // namespace

std::string makeVersionBlock(const std::array<std::uint16_t, 4>& productVersion,
    const std::vector<VersionString>& strings, const std::u16string& tableKey)
{
    std::string fixed;
    // The fixed block is 13 little-endian 32-bit words, 52 bytes, which the root node reports as
    // its value length.
    append32(fixed, 0xFEEF04BD);
    append32(fixed, 0x00010000);
    // The file version differs from the product version, so a mix-up shows.
    append32(fixed, 0x00090009);
    append32(fixed, 0x00090009);
    // Each version word holds two parts, the first in the high half. {1, 2, 3, 4} gives 0x00010002
    // and 0x00030004.
    append32(fixed, (std::uint32_t { productVersion[0] } << 16) | productVersion[1]);
    append32(fixed, (std::uint32_t { productVersion[2] } << 16) | productVersion[3]);
    for (std::uint32_t value : { 0x3Fu, 0u, 0x40004u, 1u, 0u, 0u, 0u })
        append32(fixed, value);

    std::vector<std::string> entries;
    for (const VersionString& entry : strings) {
        std::string value = utf16(entry.value);
        // The value length counts UTF-16 units, plus one for the NUL when the entry is terminated,
        // so "Example" gives 8. An unterminated entry gives a stated length that holds no NUL.
        std::uint16_t units = static_cast<std::uint16_t>(entry.value.size());
        if (entry.terminated) {
            append16(value, 0);
            ++units;
        }
        entries.push_back(versionNode(entry.key, 1, value, units, {}));
    }
    std::string translation;
    // The translation is two 16-bit words, a binary value whose length is 4 bytes.
    append16(translation, 0x0409);
    append16(translation, 0x04E4);
    const std::string variables
        = versionNode(u"VarFileInfo", 1, "", 0, { versionNode(u"Translation", 0, translation, 4, {}) });
    const std::string table = versionNode(tableKey, 1, "", 0, entries);
    // The root holds the fixed block as its value, then VarFileInfo, then StringFileInfo with the
    // single string table named by tableKey.
    return versionNode(u"VS_VERSION_INFO", 0, fixed, static_cast<std::uint16_t>(fixed.size()),
        { variables, versionNode(u"StringFileInfo", 1, "", 0, { table }) });
}

std::string makePeFile(const std::optional<std::string>& versionBlock, PeKind kind)
{
    // The sections sit at file offsets 0x200 and 0x400 and are mapped at 0x1000 and 0x2000. The
    // version block therefore lies at address 0x2000 + 104.
    constexpr std::uint32_t codeRva = 0x1000, resourceRva = 0x2000;
    constexpr std::uint32_t codeOffset = 0x200, resourceOffset = 0x400;
    const bool wide = kind == PeKind::Pe32Plus;
    // In PE32+ the data directories start at byte 112 of a 240-byte optional header. In PE32 they
    // start at byte 96 of 224.
    const std::uint16_t optionalSize = wide ? 240 : 224;
    const std::uint32_t directories = wide ? 112 : 96;

    // Resource tree: types (a named one, icons, versions) -> names -> languages -> data entry -> block.
    std::string resources;
    if (versionBlock) {
        // The root directory lists one named and two id entries, with counts at 12 and 14 and
        // entries from 16. All three have the high bit set, which marks a subdirectory, and all
        // point at the name directory at 40. Its single entry, id 1, leads to the language
        // directory at 64. That directory's single entry lacks the high bit, so it names the data
        // entry at 88. The data entry gives the block's address, resourceRva + 104, and its size,
        // and the block itself follows at 104.
        resources.assign(104, '\0');
        put16(resources, 12, 1);
        put16(resources, 14, 2);
        put32(resources, 16, 0x80000000u | 0x300);
        put32(resources, 20, 0x80000000u | 40);
        put32(resources, 24, 3);
        put32(resources, 28, 0x80000000u | 40);
        put32(resources, 32, 16);
        put32(resources, 36, 0x80000000u | 40);
        put16(resources, 40 + 14, 1);
        put32(resources, 56, 1);
        put32(resources, 60, 0x80000000u | 64);
        put16(resources, 64 + 14, 1);
        put32(resources, 80, 0x0409);
        put32(resources, 84, 88);
        put32(resources, 88, resourceRva + 104);
        put32(resources, 92, static_cast<std::uint32_t>(versionBlock->size()));
        resources += *versionBlock;
        // The section is rounded to a multiple of 0x200 bytes, and the section header reports this
        // padded size.
        padTo(resources, 0x200);
    }

    // The headers fill exactly 0x400 bytes, so the resource bytes appended at the end start at
    // resourceOffset.
    std::string file(resourceOffset, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    // The word at 0x3C points to the signature at 0x80. The COFF header follows at 0x84 and the
    // optional header at 0x84 + 20 = 0x98.
    put32(file, 0x3C, 0x80);
    file.replace(0x80, 4, std::string("PE\0\0", 4));
    const std::uint32_t coff = 0x84;
    put16(file, coff, wide ? 0x8664 : 0x014C);
    put16(file, coff + 2, 2);
    put16(file, coff + 16, optionalSize);
    put16(file, coff + 18, 0x2022);
    const std::uint32_t optional = coff + 20;
    put16(file, optional, wide ? 0x20B : 0x10B);
    // The word just before the data directories holds their count, 16. The resource directory is
    // the third entry, 16 bytes in, holding address and size.
    put32(file, optional + directories - 4, 16);
    if (versionBlock) {
        put32(file, optional + directories + 16, resourceRva);
        put32(file, optional + directories + 20, static_cast<std::uint32_t>(resources.size()));
    }
    // The section table follows the optional header, at 0x98 + 240 = 0x188 for PE32+. Each 40-byte
    // header holds virtual size at +8, address at +12, raw size at +16 and file offset at +20.
    const std::uint32_t sectionTable = optional + optionalSize;
    file.replace(sectionTable, 5, ".text");
    put32(file, sectionTable + 8, 0x10);
    put32(file, sectionTable + 12, codeRva);
    put32(file, sectionTable + 16, 0x200);
    put32(file, sectionTable + 20, codeOffset);
    file.replace(sectionTable + 40, 5, ".rsrc");
    // Without a block the resources string is empty, so this section has size 0 and the directory
    // entry stays zero.
    put32(file, sectionTable + 48, static_cast<std::uint32_t>(resources.size()));
    put32(file, sectionTable + 52, resourceRva);
    put32(file, sectionTable + 56, static_cast<std::uint32_t>(resources.size()));
    put32(file, sectionTable + 60, resourceOffset);
    file[codeOffset] = '\xC3';
    return file + resources;
}

std::string makeElfFile(const std::vector<ElfNote>& notes, ElfClass elfClass)
{
    const bool wide = elfClass == ElfClass::Elf64;
    const std::uint32_t headerSize = wide ? 64 : 52;
    const std::uint32_t sectionHeaderSize = wide ? 64 : 40;

    std::string noteData;
    // Each note is namesz (owner plus NUL), descsz and type, then the owner and the description,
    // each padded to 4 bytes. Owner "GNU" takes 4 bytes with no padding, while a 10-character
    // owner takes 11 bytes padded to 12.
    for (const ElfNote& note : notes) {
        append32(noteData, static_cast<std::uint32_t>(note.owner.size() + 1));
        append32(noteData, static_cast<std::uint32_t>(note.description.size()));
        append32(noteData, note.type);
        noteData += note.owner;
        noteData += '\0';
        padTo(noteData, 4);
        noteData += note.description;
        padTo(noteData, 4);
    }
    const std::string code = "\xC3\x90\x90\x90";

    std::string file(headerSize, '\0');
    // The identity bytes hold the magic number, then the class at 4 (1 for 32-bit, 2 for 64-bit),
    // little-endian data at 5 and version 1 at 6.
    file.replace(0, 4,
        "\x7f"
        "ELF");
    file[4] = wide ? 2 : 1;
    file[5] = 1;
    file[6] = 1;
    // The code follows the header at 52 or 64, and the notes follow its 4 bytes, so both start
    // 4-aligned.
    const std::uint64_t codeOffset = file.size();
    file += code;
    const std::uint64_t noteOffset = file.size();
    file += noteData;
    // Aligning to 8 puts the section header table on an 8-byte boundary for both classes.
    padTo(file, 8);
    const std::uint64_t sectionTable = file.size();
    file.resize(sectionTable + 3 * sectionHeaderSize, '\0');

    // Section 0 stays empty as ELF wants; 1 is code; 2 holds the notes.
    struct Section {
        std::uint32_t type;
        std::uint64_t offset;
        std::uint64_t size;
    };
    const Section sections[] = { { 1, codeOffset, code.size() }, { 7, noteOffset, noteData.size() } };
    for (std::size_t i = 0; i < 2; ++i) {
        // This is the header of section i + 1. Type 7 marks the note section. Offset and size sit
        // at 0x18 and 0x20 in ELF64 but at 0x10 and 0x14 in ELF32, and the alignment 4 sits at
        // 0x30 or 0x20.
        const std::uint64_t at = sectionTable + (i + 1) * sectionHeaderSize;
        put32(file, at + 4, sections[i].type);
        if (wide) {
            put64(file, at + 0x18, sections[i].offset);
            put64(file, at + 0x20, sections[i].size);
            put64(file, at + 0x30, 4);
        } else {
            put32(file, at + 0x10, static_cast<std::uint32_t>(sections[i].offset));
            put32(file, at + 0x14, static_cast<std::uint32_t>(sections[i].size));
            put32(file, at + 0x20, 4);
        }
    }
    // These header fields follow the identity bytes: type 2, machine, version 1, then the section
    // table offset, header size, section header size and a count of three sections.
    put16(file, 0x10, 2);
    put16(file, 0x12, wide ? 62 : 3);
    put32(file, 0x14, 1);
    if (wide) {
        put64(file, 0x28, sectionTable);
        put16(file, 0x34, static_cast<std::uint16_t>(headerSize));
        put16(file, 0x3A, static_cast<std::uint16_t>(sectionHeaderSize));
        put16(file, 0x3C, 3);
    } else {
        put32(file, 0x20, static_cast<std::uint32_t>(sectionTable));
        put16(file, 0x28, static_cast<std::uint16_t>(headerSize));
        put16(file, 0x2E, static_cast<std::uint16_t>(sectionHeaderSize));
        put16(file, 0x30, 3);
    }
    return file;
}

std::string versionNoteDescription(std::uint32_t version, const std::string& name, const std::string& id)
{
    // The version takes 4 little-endian bytes, followed by name and id, each NUL-terminated. For
    // example, "Ex" and "e" give 4 + 3 + 2 = 9 bytes.
    std::string out;
    append32(out, version);
    return out + name + '\0' + id + '\0';
}

std::string makeStampedElfFile(const std::string& productName, std::uint32_t version)
{
    // The owner and type 1 match the note the version tests look for. The empty id leaves only its
    // NUL.
    return makeElfFile({ { "Vostrelind", 1, versionNoteDescription(version, productName, "") } });
}

} // namespace vld::test
