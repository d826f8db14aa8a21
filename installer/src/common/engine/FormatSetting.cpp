#include "common/engine/FormatSetting.h"

namespace vld {

// enabled starts as !selectable: rows the user does not choose, such as the engine and banks, are
// on, and chosen formats start off. hasDefaultFolder is false and folder stays empty here, unlike
// the other constructor.
FormatSetting::FormatSetting(std::int32_t id, bool selectable, std::wstring name, std::wstring displayName,
                             std::wstring packageName, std::wstring extension)
    : id(id)
    , selectable(selectable)
    , hasDefaultFolder(false)
    , name(std::move(name))
    , displayName(std::move(displayName))
    , packageName(std::move(packageName))
    , extension(std::move(extension))
    , enabled(!selectable)
{
}

FormatSetting::FormatSetting(std::int32_t id, bool selectable, std::wstring name, std::wstring displayName,
                             std::wstring packageName, std::wstring extension, std::wstring folder)
    : id(id)
    , selectable(selectable)
    , hasDefaultFolder(true)
    , name(std::move(name))
    , displayName(std::move(displayName))
    , packageName(std::move(packageName))
    , extension(std::move(extension))
    , folder(std::move(folder))
    , enabled(!selectable)
{
}

} // namespace vld
