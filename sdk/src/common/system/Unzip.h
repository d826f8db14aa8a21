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
// meanwhile is never followed. Each
// file is written under a temporary name beside it and renamed into place
// only once its size and CRC-32 have checked out, so a failed entry leaves no
// partial file; entries extracted before it stay.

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
// prefix becomes. With deleteMeta, the download side file "<file>.meta"
// beside each extracted file is removed. Throws UntrustedArchive,
// std::runtime_error (texts in UTF-8), std::system_error for failed writes,
// or a filesystem error.
void unzip(const boost::filesystem::path& zipPath, unsigned account, const std::wstring& prefix,
    const boost::filesystem::path& target, bool deleteMeta);

// Archivers mark folders by a trailing "/" or only by the DOS directory
// attribute: whether the entry at index, named name, is one.
bool isZipFolderEntry(zip_t* archive, zip_uint64_t index, const std::string& name);

} // namespace vld
