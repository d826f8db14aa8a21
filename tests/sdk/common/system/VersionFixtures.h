#pragma once
// Small program files made byte by byte for the version reader's tests: PE
// images with a version resource and ELF files with notes. They hold only
// what the reader looks at, laid out as a linker would lay it out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vld::test {

struct VersionString {
    std::u16string key;
    std::u16string value;
    // Written values normally end in a NUL that the value length counts.
    bool terminated = true;
};

// A VS_VERSIONINFO block: a fixed block with the given product version (and a
// different file version), a VarFileInfo block, then a StringFileInfo block
// with one string table.
std::string makeVersionBlock(const std::array<std::uint16_t, 4>& productVersion,
    const std::vector<VersionString>& strings, const std::u16string& tableKey = u"040904e4");

enum class PeKind { Pe32, Pe32Plus };

// A PE image with a code section and a resource section; without a block it has no resource directory.
std::string makePeFile(const std::optional<std::string>& versionBlock, PeKind kind = PeKind::Pe32Plus);

struct ElfNote {
    std::string owner;
    std::uint32_t type = 0;
    std::string description;
};

enum class ElfClass { Elf32, Elf64 };

// An ELF file whose second section is a note section holding the notes, in order.
std::string makeElfFile(const std::vector<ElfNote>& notes, ElfClass elfClass = ElfClass::Elf64);

// The description of our version note: the packed version, the name and the id.
std::string versionNoteDescription(std::uint32_t version, const std::string& name, const std::string& id);

// A binary stamped as our Linux build stamps it: one version note, naming the product and no id.
std::string makeStampedElfFile(const std::string& productName, std::uint32_t version);

} // namespace vld::test
