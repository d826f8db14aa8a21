#pragma once
// Whose rights write into a plug-in folder, which every account may choose:
// the user's own where the user may put the entry there, so that nothing in a
// folder of the user's becomes root's; root's client's in root's places
// (common/platform/FileTrust.h); and nobody's in a folder of another account,
// where root would otherwise act on that account's files, nor at a path that
// no command works on (common/channel/CommandPath.h).

#include "common/channel/CommandTask.h"
#include "common/engine/FormatSetting.h"
#include "common/system/Error.h"

#include <boost/filesystem/path.hpp>

#include <optional>

namespace vld {

enum class PlaceRights { User, Root, Nobody };

// For an entry at the path, as the command reads it; root's own process
// writes everywhere itself.
PlaceRights placeRightsFor(const boost::filesystem::path& path);

// The rights a command at the path runs with: the user's own, or
// throughRoot in root's places; none where nobody may write there.
std::optional<Rights> commandRightsFor(const boost::filesystem::path& path, Rights throughRoot);

// Why nobody writes the entry at the path: its folder, named, is another account's.
Error nobodyMayWrite(const boost::filesystem::path& path);

// Why no command may work in the plug-in folder of the format: relative, or
// with "..", named. None for a usable folder and for the data folder's formats.
std::optional<Error> refusedFolder(const FormatSetting& format);

} // namespace vld
