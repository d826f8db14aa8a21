#pragma once
// Where a user's copy of a file of the shared download cache goes when
// another account holds one of its names there. In a sticky folder a user can
// neither replace nor move another account's entry, root's included, so such
// a name would end every run that writes it; the user's copy lives at the
// same place below the user's own download folder
// (common/platform/RuntimeFolders.h) instead. Root may replace whatever
// stands at the names: its copies always stay in the shared folder.
//
// A name can be taken at any moment, so a writer also takes the user's own
// folder where the shared folder refuses the write itself: the refusal is the
// evidence, as a second look may find the name free again. Whoever reads
// the file takes the copy where it was last written: the user's own where
// there is one, since nobody else can put a file there and the writer drops
// it whenever the shared copy is written, else the shared one.

#include "common/system/Result.h"

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <optional>

namespace vld {

// Whether this process, not being root, must keep its copy of the file out
// of the shared folder: another account holds its name, or that of the
// ".part" or ".meta" beside it. The name held, if so.
std::optional<boost::filesystem::path> heldNameOf(const boost::filesystem::path& target);

// Whether a rename, exchange or removal at a name of the shared folder that
// failed so shows that another account holds the name: refused for lack of
// rights (the sticky folder lets only an entry's owner move or remove it),
// and this process is not root.
bool refusalShowsHeldName(const boost::system::error_code& refusal);

// The target's place below the user's own download folder, as it lies below the shared folder.
Result<boost::filesystem::path> ownDownloadPath(
    const boost::filesystem::path& target, const boost::filesystem::path& sharedFolder);

// The path where this process finds its copy of the file.
boost::filesystem::path writtenCopyPath(
    const boost::filesystem::path& target, const boost::filesystem::path& sharedFolder);

// After this process wrote the file into the shared folder: its own copy and
// that copy's ".meta", which would be taken for the newer, go.
void dropOwnCopy(const boost::filesystem::path& target, const boost::filesystem::path& sharedFolder);

} // namespace vld
