#pragma once
// One plug-in format (or the engine, or banks) that the installer knows: what
// its installed item is called, where it goes and whether it is installed.

#include <cstdint>
#include <string>

namespace vld {

struct FormatSetting {
    // A format without a folder of its own: the user names one.
    FormatSetting(std::int32_t id, bool selectable, std::wstring name, std::wstring displayName,
                  std::wstring packageName, std::wstring extension);
    FormatSetting(std::int32_t id, bool selectable, std::wstring name, std::wstring displayName,
                  std::wstring packageName, std::wstring extension, std::wstring folder);

    // 0 VST2, 1 VST3, 4 AAX, 5 engine, 6 bank.
    std::int32_t id;
    // The user chooses it; only these rows live in the configuration file.
    bool selectable;
    bool hasDefaultFolder;
    // The name the catalogue lists formats by.
    std::wstring name;
    std::wstring displayName;
    // The package word: file keys and package entry names are built from it.
    std::wstring packageName;
    // Of the installed item, without a dot.
    std::wstring extension;
    std::wstring folder;
    bool enabled;

    // The engine and banks: what every account loads, in the data folder,
    // rather than a plug-in in a folder that an account chose.
    bool isSharedContent() const { return id == 5 || id == 6; }
};

} // namespace vld
