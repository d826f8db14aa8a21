/*
 * Reads the version resource of a PE file through a ByteReader. PeImage first reads the headers to
 * get the resource directory's relative address and the section table, then versionBlock walks the
 * type, name and language directory levels to the raw version block. readBlock and findChild then
 * walk that block as a tree of length-prefixed nodes, taking the product version from the fixed
 * info and two strings from one string table. A read that leaves the file or a length that does
 * not fit gives an empty VersionInfo or empty fields, never an exception of its own.
 */
#include "common/system/PeVersionResource.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vld {

namespace {

constexpr std::uint32_t resourceTypeVersion = 16;
constexpr std::uint32_t versionResourceId = 1;
constexpr std::uint32_t subdirectoryFlag = 0x80000000u;
constexpr std::uint32_t resourceDataDirectory = 2;
constexpr std::uint32_t fixedInfoSignature = 0xFEEF04BDu;
constexpr std::uint64_t fixedInfoSize = 52;
constexpr std::uint64_t sectionHeaderSize = 40;
// wLength of a version block is 16 bits wide.
constexpr std::uint64_t largestVersionBlock = 0xFFFF;

// Just enough to map a relative address to a file offset: where the section starts in memory, how
// many bytes it has in the file, and where those bytes start.
struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

class PeImage {
public:
    explicit PeImage(ByteReader& file)
        : file(file)
    {
    }

    bool readHeaders();
    std::optional<std::string> versionBlock();

private:
    // The file offset of count bytes at a relative virtual address, when they lie in one section's file data.
    std::optional<std::uint64_t> fileOffset(std::uint64_t rva, std::uint64_t count) const;
    // The data field of the first id entry of a resource directory that matches wanted (any id when empty).
    std::optional<std::uint32_t> findEntry(std::uint64_t directoryOffset, std::optional<std::uint32_t> wanted);

    ByteReader& file;
    std::vector<Section> sections;
    std::uint32_t resourceRva = 0;
};

bool PeImage::readHeaders()
{
    // Offset 0x3C of the DOS header holds the file offset of the PE signature; the COFF header
    // follows the signature's 4 bytes, with the section count at +2 and the optional header size
    // at +16.
    const auto peOffset = file.u32(0x3C);
    if (!peOffset || file.bytes(*peOffset, 4) != std::string("PE\0\0", 4))
        return false;
    const std::uint64_t coff = *peOffset + 4ull;
    const auto sectionCount = file.u16(coff + 2);
    const auto optionalSize = file.u16(coff + 16);
    if (!sectionCount || !optionalSize)
        return false;

    // The optional header follows the 20-byte COFF header; its magic tells PE32 (0x10B) from PE32+
    // (0x20B), whose data directory counts lie 92 or 108 bytes in.
    const std::uint64_t optionalHeader = coff + 20;
    const auto magic = file.u16(optionalHeader);
    if (!magic)
        return false;
    std::uint64_t directoryCountField = 0;
    if (*magic == 0x10B)
        directoryCountField = 92;
    else if (*magic == 0x20B)
        directoryCountField = 108;
    else
        return false;
    const auto directoryCount = file.u32(optionalHeader + directoryCountField);
    // Directories follow the count at 8 bytes each. For PE32 the resource entry sits at 92 + 4 + 2
    // * 8 = 112, and it must end within the declared optional header size.
    const std::uint64_t resourceEntry = directoryCountField + 4 + resourceDataDirectory * 8;
    if (!directoryCount || *directoryCount <= resourceDataDirectory || resourceEntry + 8 > *optionalSize)
        return false;
    const auto rva = file.u32(optionalHeader + resourceEntry);
    if (!rva || *rva == 0)
        return false;
    resourceRva = *rva;

    // The section table follows the optional header, 40 bytes a section. Reading it in one piece
    // means the field reads at +12, +16 and +20 below always fit in the table.
    const auto table = file.bytes(optionalHeader + *optionalSize, *sectionCount * sectionHeaderSize);
    if (!table)
        return false;
    for (std::uint64_t i = 0; i < *sectionCount; ++i) {
        const std::uint64_t at = i * sectionHeaderSize;
        sections.push_back(
            { le32(*table, at + 12).value(), le32(*table, at + 16).value(), le32(*table, at + 20).value() });
    }
    return true;
}

// Returns the first section in table order whose file data holds all count bytes from rva. With a
// section at 0x2000 that has 0x400 raw bytes at file offset 0x600, rva 0x2010 and count 16 give
// 0x610. Rva 0x23F8 fails in that section, because only 8 bytes remain.
std::optional<std::uint64_t> PeImage::fileOffset(std::uint64_t rva, std::uint64_t count) const
{
    for (const Section& section : sections) {
        if (rva < section.virtualAddress)
            continue;
        const std::uint64_t inside = rva - section.virtualAddress;
        // inside <= rawSize keeps the subtraction below from wrapping.
        if (inside <= section.rawSize && section.rawSize - inside >= count)
            return section.rawOffset + inside;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> PeImage::findEntry(std::uint64_t directoryOffset, std::optional<std::uint32_t> wanted)
{
    // Directory offsets count from the resource data's start. The 16-byte header ends with the
    // named and id entry counts, and 8-byte entries follow it.
    const auto at = fileOffset(resourceRva + directoryOffset, 16);
    if (!at)
        return std::nullopt;
    const auto namedCount = file.u16(*at + 12);
    const auto idCount = file.u16(*at + 14);
    if (!namedCount || !idCount)
        return std::nullopt;
    // Named entries come first; only numbered ones can be the version resource.
    const std::uint64_t total = std::uint64_t { *namedCount } + *idCount;
    const auto entries = file.bytes(*at + 16, total * 8);
    if (!entries)
        return std::nullopt;
    for (std::uint64_t i = *namedCount; i < total; ++i) {
        const std::uint32_t id = le32(*entries, i * 8).value();
        if (!wanted || id == *wanted)
            return le32(*entries, i * 8 + 4).value();
    }
    return std::nullopt;
}

std::optional<std::string> PeImage::versionBlock()
{
    // Type 16 must lead to a subdirectory, name 1 must lead to another, and the first language
    // entry of any id must be a leaf: the offset of a 16-byte data entry.
    const auto types = findEntry(0, resourceTypeVersion);
    if (!types || !(*types & subdirectoryFlag))
        return std::nullopt;
    const auto names = findEntry(*types & ~subdirectoryFlag, versionResourceId);
    if (!names || !(*names & subdirectoryFlag))
        return std::nullopt;
    const auto language = findEntry(*names & ~subdirectoryFlag, std::nullopt);
    if (!language || (*language & subdirectoryFlag))
        return std::nullopt;

    // That entry's data address counts from the image base, not from the resource data, so it goes
    // to fileOffset as it is.
    const auto dataEntry = fileOffset(resourceRva + std::uint64_t { *language }, 16);
    if (!dataEntry)
        return std::nullopt;
    const auto dataRva = file.u32(*dataEntry);
    const auto dataSize = file.u32(*dataEntry + 4);
    if (!dataRva || !dataSize)
        return std::nullopt;
    // Capped at the largest length a block header can declare; readBlock checks the block's own
    // length against it again.
    const std::uint64_t size = std::min<std::uint64_t>(*dataSize, largestVersionBlock);
    const auto data = fileOffset(*dataRva, size);
    if (!data)
        return std::nullopt;
    return file.bytes(*data, size);
}

// One node of the version block tree: a key, a value and child nodes.
struct Block {
    std::u16string key;
    std::uint16_t type = 0;
    // Offsets into the whole block: valueStart is 4-aligned after the key's NUL, childrenStart is
    // 4-aligned after the value, and end is the node's start plus its length.
    std::uint64_t valueStart = 0;
    std::uint64_t valueBytes = 0;
    std::uint64_t childrenStart = 0;
    std::uint64_t end = 0;
};

std::uint64_t alignTo4(std::uint64_t offset)
{
    // Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
    return (offset + 3) & ~std::uint64_t { 3 };
}

// A 6-byte header (length, value length, type), then a NUL-terminated UTF-16 key. A node at 0 with
// the 15-unit key "VS_VERSION_INFO" ends its key at 6 + 32 = 38, so its value starts at 40.
std::optional<Block> readBlock(std::string_view data, std::uint64_t offset, std::uint64_t limit)
{
    const auto length = le16(data, offset);
    const auto valueLength = le16(data, offset + 2);
    const auto type = le16(data, offset + 4);
    if (!length || !valueLength || !type || *length < 6 || offset + *length > limit)
        return std::nullopt;

    Block block;
    block.end = offset + *length;
    block.type = *type;
    std::uint64_t at = offset + 6;
    for (;;) {
        if (at + 2 > block.end)
            return std::nullopt;
        const char16_t unit = le16(data, at).value();
        at += 2;
        if (unit == 0)
            break;
        block.key.push_back(unit);
    }
    block.valueStart = alignTo4(at);
    // Text values count UTF-16 units, binary values count bytes.
    block.valueBytes = block.type == 1 ? std::uint64_t { *valueLength } * 2 : *valueLength;
    // A value past the node's end fails the whole node. When the value fills the node,
    // childrenStart can lie past end, and findChild then sees no children.
    if (block.valueStart + block.valueBytes > block.end)
        return std::nullopt;
    block.childrenStart = alignTo4(block.valueStart + block.valueBytes);
    return block;
}

bool sameKey(const std::u16string& key, std::u16string_view wanted)
{
    // Case is folded for ASCII letters only, and the lengths must be equal.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return std::ranges::equal(key, wanted, [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

// Siblings start 4-aligned after the previous node's end. A child that does not parse ends the
// search with nothing, even if a later sibling would match.
std::optional<Block> findChild(std::string_view data, const Block& parent, std::u16string_view key)
{
    std::uint64_t at = parent.childrenStart;
    while (at < parent.end) {
        const auto child = readBlock(data, at, parent.end);
        if (!child)
            return std::nullopt;
        if (sameKey(child->key, key))
            return child;
        at = alignTo4(child->end);
    }
    return std::nullopt;
}

std::wstring decodeUtf16(std::string_view data, std::uint64_t offset, std::uint64_t units)
{
    std::wstring text;
    for (std::uint64_t i = 0; i < units; ++i) {
        const char32_t unit = le16(data, offset + i * 2).value();
        // Joins a high surrogate with a following low surrogate: 0xD83D then 0xDE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t next = le16(data, offset + (i + 1) * 2).value();
            if (next >= 0xDC00 && next <= 0xDFFF) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                ++i;
                continue;
            }
        }
        text.push_back(unit >= 0xD800 && unit <= 0xDFFF ? L'\uFFFD' : static_cast<wchar_t>(unit));
    }
    return text;
}

// A string value counts only when it is not empty and ends in a NUL; it is taken up to its first NUL.
std::wstring stringValue(std::string_view data, const Block& table, std::u16string_view key)
{
    const auto entry = findChild(data, table, key);
    if (!entry)
        return {};
    // An odd byte count drops its last byte.
    const std::uint64_t units = entry->valueBytes / 2;
    if (units == 0 || le16(data, entry->valueStart + (units - 1) * 2).value() != 0)
        return {};
    std::wstring text = decodeUtf16(data, entry->valueStart, units);
    return text.substr(0, text.find(L'\0'));
}

// The fields from a version resource block (VS_VERSIONINFO) itself.
VersionInfo parseVersionResource(std::string_view block)
{
    VersionInfo info;
    const auto root = readBlock(block, 0, block.size());
    if (!root)
        return info;

    // The product version words lie 16 and 20 bytes into the fixed info. Only three parts are
    // packed: productMs 0x00020005 and productLs 0x00030000 give 2, 5, 3.
    if (root->valueBytes >= fixedInfoSize && le32(block, root->valueStart) == fixedInfoSignature) {
        const std::uint32_t productMs = le32(block, root->valueStart + 16).value();
        const std::uint32_t productLs = le32(block, root->valueStart + 20).value();
        info.version = packVersion(productMs >> 16, productMs & 0xFFFF, productLs >> 16);
    }

    const auto strings = findChild(block, *root, u"StringFileInfo");
    if (!strings)
        return info;
    // Only this table is read; a key missing from it leaves that field empty.
    const auto table = findChild(block, *strings, u"040904e4");
    if (!table)
        return info;
    info.productName = stringValue(block, *table, u"ProductName");
    info.productId = stringValue(block, *table, u"ProductId");
    return info;
}

} // namespace

// A file whose headers or resource directories do not lead to a block gives an empty VersionInfo.
VersionInfo readPeVersionInfo(ByteReader& file)
{
    PeImage image(file);
    if (!image.readHeaders())
        return {};
    const auto block = image.versionBlock();
    return block ? parseVersionResource(*block) : VersionInfo {};
}

} // namespace vld
