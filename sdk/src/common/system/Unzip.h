#pragma once
// Unpacks the entries of a zip archive, or those under one name prefix, below
// a target; the prefix is replaced by the target, so one archive serves
// several formats. Entry names are UTF-8.
//
// The archive file is opened once, for the account the work is done for, and
// read from that descriptor (common/platform/FileTrust.h): a file that
// another account could have written is never unpacked, and what is unpacked
// is what was checked.
//
// Archives are outside input: an entry whose name is absolute or climbs out
// with "..", a link that would lead out of the target as the kernel resolves
// it, or a path that would pass through a link ends the extraction with an
// error naming the entry; the folders are held open while entries go in
// (common/platform/FolderHandle.h), so a link swapped in for one of them
// meanwhile is never followed. Each file is written under a temporary name
// beside it, given its final mode, and put into place only once its size and
// CRC-32 have checked out, so a failed entry leaves no partial file.
//
// What an install unpacks (the engine, a dependency, a plug-in, factory
// presets, a bank) is one entry at the target, a file or a folder: it is made
// whole under a fresh name beside the target and put at the target's name in
// one step (common/platform/TreeOperations.h putInPlace), so nothing is ever
// written into what stood there, and a failure leaves it as it was.
#include <boost/filesystem/path.hpp>
#include <zip.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace vld {

// An archive file that is not trusted for the account; the text (UTF-8)
// names the file and says why.
class UntrustedArchive : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;

// The archive in the file at zipPath, trusted for account (root or that
// account owns it, nobody else may write it); null when the file holds no
// archive. Throws UntrustedArchive.
ZipArchive openTrustedZipArchive(const boost::filesystem::path& zipPath, unsigned account);

// target is a folder, or the file path that an entry named exactly like the
// prefix becomes; without deleteMeta it is replaced as a whole, and an
// archive with nothing for it leaves it alone. With deleteMeta (the offline
// payload's deployment into the download cache) the entries go into the
// target folder one by one, each file replacing its own name only, and the
// download side file "<file>.meta" beside each is removed; an entry whose
// name another account holds there goes to the user's own download folder
// instead, as a download does (common/system/OwnDownloadPath.h). Throws
// UntrustedArchive, std::runtime_error (texts in UTF-8), std::system_error
// for failed writes, or a filesystem error.
void unzip(const boost::filesystem::path& zipPath, unsigned account, const std::wstring& prefix,
    const boost::filesystem::path& target, bool deleteMeta);

// Archivers mark folders by a trailing "/" or only by the DOS directory
// attribute: whether the entry at index, named name, is one.
bool isZipFolderEntry(zip_t* archive, zip_uint64_t index, const std::string& name);

} // namespace vld
