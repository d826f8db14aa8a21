#include "common/system/Unzip.h"

#include "common/platform/FileTrust.h"
#include "common/platform/FolderHandle.h"
#include "common/platform/RegularFile.h"
#include "common/platform/RuntimeFolders.h"
#include "common/platform/TreeOperations.h"
#include "common/system/Log.h"
#include "common/system/OwnDownloadPath.h"
#include "common/system/Utf8.h"
#include "common/system/ZipEntryReader.h"

#include <boost/filesystem/operations.hpp>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// A link's target is a path; anything longer is not a link we could create.
constexpr zip_uint64_t maximumLinkTargetSize = 4096;

// Errors of the folder and file steps, thrown as the filesystem library throws them.
void check(const boost::system::error_code& error, const char* step, const fs::path& path)
{
    if (error)
        throw fs::filesystem_error(step, path, error);
}

// A rename into place or a removal refused at a name, for lack of rights
// where nobody but the entry's owner may change it: in the shared cache the
// refusal itself shows that another account holds the name.
class RefusedAtName : public fs::filesystem_error {
public:
    RefusedAtName(const char* step, const fs::path& path, fs::path name, const boost::system::error_code& error)
        : fs::filesystem_error(step, path, error)
        , refusedName(std::move(name))
    {
    }

    const fs::path& name() const { return refusedName; }

private:
    fs::path refusedName;
};

// As check, where the step acted on the entry at name.
void checkAtName(const boost::system::error_code& error, const char* step, const fs::path& path, const fs::path& name)
{
    if (refusalShowsHeldName(error))
        throw RefusedAtName(step, path, name, error);
    check(error, step, path);
}

// A file or link being made under a temporary name; removed unless it was renamed into place.
class TemporaryOutput {
public:
    TemporaryOutput(const FolderHandle& outputFolder, const std::string& outputName)
        : folder(outputFolder)
        , name(fs::unique_path("." + outputName + ".%%%%%%%%.unzip").string())
    {
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    ~TemporaryOutput()
    {
        if (file)
            std::fclose(file);
        if (!placed) {
            boost::system::error_code ignored;
            folder.removeFile(name, ignored);
        }
    }

    fs::path path() const { return folder.path() / name; }

    // Never opens what is already there, a link included.
    void openFile(bool executable)
    {
        boost::system::error_code error;
        file = folder.createFile(name, executable, error);
        check(error, "Could not create file", path());
    }

    void openLink(const std::string& linkTarget)
    {
        boost::system::error_code error;
        folder.createLink(linkTarget, name, error);
        check(error, "Could not create link", path());
    }

    void writeFile(const char* bytes, std::size_t size)
    {
        if (std::fwrite(bytes, 1, size, file) != size)
            throw std::system_error(errno, std::generic_category(), path().string());
    }

    void closeFile()
    {
        // Delayed write failures (a full disk) show up here at the latest.
        const int result = std::fclose(file);
        file = nullptr;
        if (result != 0)
            throw std::system_error(errno, std::generic_category(), path().string());
    }

    // The access rule of the place it goes to, so that it has its final mode
    // the moment it is there; a failure is only logged, as for every file the
    // program writes.
    void relaxAs(const std::string& outputName) const
    {
        boost::system::error_code error;
        folder.grantUsersFullAccess(name, folder.path() / outputName, error);
        if (error)
            logWarningLine("Could not set permissions on '", path(), "': ", error.message());
    }

    // Whatever stands at the name, of any owner or type, goes only once the entry is whole.
    void placeAs(const std::string& outputName)
    {
        boost::system::error_code error;
        putInPlace(folder, name, outputName, error);
        checkAtName(error, "Could not rename file", path(), folder.path() / outputName);
        placed = true;
    }

private:
    const FolderHandle& folder;
    const std::string name;
    std::FILE* file = nullptr;
    bool placed = false;
};

std::runtime_error damagedEntry(const std::string& name, const fs::path& target)
{
    return std::runtime_error("Unknown error unzipping '" + name + "' from '" + target.string() + "'");
}

std::runtime_error refusedEntry(const std::string& name, const std::string& reason)
{
    return std::runtime_error("Refused zip entry '" + name + "': " + reason);
}

std::vector<std::string_view> splitElements(std::string_view text)
{
    std::vector<std::string_view> elements;
    while (!text.empty()) {
        const std::size_t end = text.find('/');
        const std::string_view element = text.substr(0, end);
        if (!element.empty() && element != ".")
            elements.push_back(element);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return elements;
}

bool climbsOut(const std::string& name)
{
    if (name.starts_with('/'))
        return true;
    for (std::string_view element : splitElements(name)) {
        if (element == "..")
            return true;
    }
    return false;
}

// Whether the elements name, from the target down, folders that are no links.
bool isFolderChain(const FolderHandle& target, const std::vector<std::string_view>& elements)
{
    FolderHandle folder;
    for (std::string_view element : elements) {
        boost::system::error_code error;
        FolderHandle next = (folder.isOpen() ? folder : target).folder(std::string(element), false, error);
        if (error)
            return false;
        folder = std::move(next);
    }
    return true;
}

// A link may point anywhere inside the tree it is extracted into, never out
// of it, judged as the kernel resolves it: ".." leads to the parent of the
// folder actually reached, so it may follow a name only where that name is a
// folder and no link (an earlier entry may have made it a link, or a later
// one may, when it is not there yet). position starts as the folders from
// the target to the link, which the extraction made or found as folders.
bool linkStaysInside(const FolderHandle& target, std::vector<std::string_view> position, const std::string& linkTarget)
{
    if (linkTarget.empty() || linkTarget.starts_with('/'))
        return false;
    std::size_t knownFolders = position.size();
    for (std::string_view element : splitElements(linkTarget)) {
        if (element != "..") {
            position.push_back(element);
            continue;
        }
        if (position.empty())
            return false;
        if (position.size() > knownFolders && !isFolderChain(target, position))
            return false;
        position.pop_back();
        knownFolders = position.size();
    }
    return true;
}

// Opens the folders between the target and the entry, making those that are
// missing; a link on the way could lead anywhere and is refused.
FolderHandle openFoldersBelow(
    const FolderHandle& target, const std::vector<std::string_view>& folders, const std::string& name)
{
    FolderHandle folder;
    for (std::string_view element : folders) {
        const FolderHandle& current = folder.isOpen() ? folder : target;
        const std::string elementName(element);
        const fs::path path = current.path() / elementName;
        boost::system::error_code error;
        FolderHandle next = current.folder(elementName, true, error);
        if (error == boost::system::errc::too_many_symbolic_link_levels)
            throw refusedEntry(name, "it passes through the link '" + path.string() + "'");
        if (error == boost::system::errc::not_a_directory)
            throw refusedEntry(name, "'" + path.string() + "' is not a folder");
        check(error, "Could not create folder", path);
        folder = std::move(next);
    }
    return folder;
}

std::string readLinkTarget(zip_t* archive, const zip_stat_t& stat, const fs::path& target)
{
    if (stat.size > maximumLinkTargetSize)
        throw refusedEntry(stat.name, "the link target is too long");
    std::string linkTarget;
    if (!readZipEntry(archive, stat, [&](const char* bytes, std::size_t size) { linkTarget.append(bytes, size); }))
        throw damagedEntry(stat.name, target);
    return linkTarget;
}

// Where an entry goes: the name in its folder.
struct Output {
    const FolderHandle& folder;
    std::string name;
};

void extractLink(zip_t* archive, const zip_stat_t& stat, const Output& output,
    std::vector<std::string_view> folderElements, bool outputIsTarget, const FolderHandle& targetFolder,
    const fs::path& target)
{
    const std::string linkTarget = readLinkTarget(archive, stat, target);
    // An entry that becomes the target itself lives beside it, so it may not point anywhere.
    if (outputIsTarget || !linkStaysInside(targetFolder, std::move(folderElements), linkTarget))
        throw refusedEntry(stat.name, "the link points outside '" + target.string() + "'");
    TemporaryOutput temporary(output.folder, output.name);
    temporary.openLink(linkTarget);
    temporary.placeAs(output.name);
}

void extractFile(zip_t* archive, const zip_stat_t& stat, const Output& output, bool executable, const fs::path& target)
{
    TemporaryOutput temporary(output.folder, output.name);
    temporary.openFile(executable);
    if (!readZipEntry(archive, stat, [&](const char* bytes, std::size_t size) { temporary.writeFile(bytes, size); }))
        throw damagedEntry(stat.name, target);
    temporary.closeFile();
    temporary.relaxAs(output.name);
    temporary.placeAs(output.name);
}

// Archivers mark folders by a trailing "/" or only by the DOS directory
// attribute, which every host system keeps in the lowest byte.
bool isFolderEntry(const std::string& name, zip_uint32_t attributes)
{
    constexpr zip_uint32_t dosDirectoryAttribute = 0x10;
    return name.ends_with('/') || (attributes & dosDirectoryAttribute) != 0;
}

bool isLinkEntry(zip_uint32_t attributes)
{
    return (attributes & 0xF0000000u) == 0xA0000000u;
}

bool ownerMayExecute(zip_uint8_t system, zip_uint32_t attributes)
{
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0100) != 0;
}

FolderHandle openFolder(const fs::path& path)
{
    boost::system::error_code error;
    FolderHandle folder = FolderHandle::open(path, true, error);
    check(error, "Could not create folder", path);
    return folder;
}

// One entry of the archive that goes below the prefix: its name, its
// elements below the prefix and how it is stored.
struct SelectedEntry {
    zip_stat_t stat;
    std::string name;
    std::vector<std::string_view> elements;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
};

// Calls take with each entry whose name begins with the prefix, folders left out.
template <typename Take>
void forEachSelectedEntry(zip_t* archive, const std::string& prefix, const fs::path& target, Take take)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t position = 0; position < count; ++position) {
        const auto index = static_cast<zip_uint64_t>(position);
        SelectedEntry entry;
        // Names stored without the UTF-8 flag are taken as UTF-8 when they are valid
        // UTF-8 (what most archivers write), else converted from code page 437.
        if (zip_stat_index(archive, index, ZIP_FL_ENC_GUESS, &entry.stat) != 0 || !(entry.stat.valid & ZIP_STAT_NAME)
            || !(entry.stat.valid & ZIP_STAT_SIZE))
            throw std::runtime_error("Unknown error unzipping '" + target.string() + "'");
        entry.name = entry.stat.name;
        zip_file_get_external_attributes(archive, index, 0, &entry.system, &entry.attributes);
        if (isFolderEntry(entry.name, entry.attributes))
            continue;
        if (!prefix.empty() && !entry.name.starts_with(prefix))
            continue;
        if (climbsOut(entry.name))
            throw refusedEntry(entry.name, "its name leads outside '" + target.string() + "'");
        entry.elements = splitElements(std::string_view(entry.name).substr(prefix.size()));
        take(entry);
    }
}

// The entry written where output says; elements are the folders from the
// top folder of the tree down to it, which a link may not leave.
void extractEntry(zip_t* archive, const SelectedEntry& entry, const Output& output, bool outputIsTarget,
    const FolderHandle& top, const fs::path& target)
{
    std::vector<std::string_view> folders = entry.elements;
    if (!folders.empty())
        folders.pop_back();
    if (isLinkEntry(entry.attributes))
        extractLink(archive, entry.stat, output, std::move(folders), outputIsTarget, top, target);
    else
        extractFile(archive, entry.stat, output, ownerMayExecute(entry.system, entry.attributes), target);
}

// The entry put below the top folder of the tree, with the folders on the
// way made; then done is told where it went.
template <typename Done>
void extractBelow(
    zip_t* archive, const SelectedEntry& entry, const FolderHandle& top, const fs::path& target, Done done)
{
    std::optional<FolderHandle> below;
    if (entry.elements.size() > 1)
        below = openFoldersBelow(top, { entry.elements.begin(), entry.elements.end() - 1 }, entry.name);
    const Output output { below ? *below : top, std::string(entry.elements.back()) };
    extractEntry(archive, entry, output, false, top, target);
    done(output);
}

// The folder that the archive's tree becomes, made under a fresh name beside
// the target, so that nothing is written into what stands at the target, and
// put at the target's name in one step once complete; removed unless placed.
class FreshFolder {
public:
    explicit FreshFolder(const fs::path& targetPath)
        : target(targetPath)
        , name(freshNameFor(target.filename().string()))
    {
    }
    FreshFolder(const FreshFolder&) = delete;
    FreshFolder& operator=(const FreshFolder&) = delete;
    ~FreshFolder()
    {
        if (!fresh.isOpen() || placed)
            return;
        boost::system::error_code ignored;
        removeTreeIn(parent, name, ignored);
    }

    // The folder of the target's parent, where a target that is a file is made.
    const FolderHandle& parentFolder()
    {
        if (!parent.isOpen())
            parent = openFolder(target.parent_path());
        return parent;
    }

    // Made on first use for its owner alone, never one that was there already.
    const FolderHandle& folder()
    {
        if (fresh.isOpen())
            return fresh;
        boost::system::error_code error;
        FolderHandle made = parentFolder().newFolder(name, error);
        check(error, "Could not create folder", parent.path() / name);
        fresh = std::move(made);
        return fresh;
    }

    bool isMade() const { return fresh.isOpen(); }

    // With the access rule of the target, at the target's name; nothing when
    // no entry went into it.
    void place()
    {
        if (!fresh.isOpen())
            return;
        boost::system::error_code error;
        const std::string targetName = target.filename().string();
        parent.grantUsersFullAccess(name, target, error);
        check(error, "Could not set permissions", parent.path() / name);
        putInPlace(parent, name, targetName, error);
        check(error, "Could not rename folder", parent.path() / name);
        placed = true;
    }

private:
    const fs::path target;
    const std::string name;
    FolderHandle parent;
    FolderHandle fresh;
    bool placed = false;
};

// The entries below the prefix as the whole tree, or the one file, that
// replaces what stands at the target; nothing is written into that.
void unzipReplacing(zip_t* archive, const std::string& prefix, const fs::path& target)
{
    FreshFolder tree(target);
    bool filePlaced = false;
    forEachSelectedEntry(archive, prefix, target, [&](const SelectedEntry& entry) {
        const bool outputIsTarget = entry.elements.empty();
        if (outputIsTarget ? tree.isMade() : filePlaced)
            throw refusedEntry(entry.name, "'" + target.string() + "' is both a file and a folder");
        if (outputIsTarget) {
            const FolderHandle& parent = tree.parentFolder();
            extractEntry(archive, entry, { parent, target.filename().string() }, true, parent, target);
            filePlaced = true;
            return;
        }
        extractBelow(archive, entry, tree.folder(), target, [](const Output&) {});
    });
    tree.place();
}

// A folder of the cache or of the user's own downloads, opened at first need.
class LazyFolder {
public:
    explicit LazyFolder(std::function<fs::path()> findPath)
        : find(std::move(findPath))
    {
    }

    const FolderHandle& get()
    {
        if (!folder.isOpen()) {
            path = find();
            folder = openFolder(path);
        }
        return folder;
    }

    const fs::path& getPath() const { return path; }

private:
    std::function<fs::path()> find;
    fs::path path;
    FolderHandle folder;
};

void removeSideFile(const Output& output)
{
    boost::system::error_code error;
    const fs::path sideFile = output.folder.path() / (output.name + ".meta");
    output.folder.removeFile(output.name + ".meta", error);
    checkAtName(error, "Could not remove file", sideFile, sideFile);
}

fs::path ownDownloadFolder()
{
    const Result<fs::path> folder = privateDownloadFolder();
    if (!folder)
        throw std::runtime_error(toUtf8(folder.error().toString()));
    return folder.value();
}

// The entry into the cache folder, with the download side file ".meta"
// beside it removed. Where the shared folder refused the file's rename or the
// side file's removal for lack of rights, or failed otherwise while another
// account's entry stands at one of its names, that name; none once the file
// is there.
std::optional<fs::path> unzipIntoSharedCache(
    zip_t* archive, const SelectedEntry& entry, LazyFolder& shared, const fs::path& file)
{
    try {
        extractBelow(archive, entry, shared.get(), shared.getPath(), removeSideFile);
    } catch (const RefusedAtName& refused) {
        return refused.name();
    } catch (const fs::filesystem_error&) {
        if (std::optional<fs::path> held = heldNameOf(file))
            return held;
        throw;
    }
    return std::nullopt;
}

// Every entry below the prefix into the cache folder, each file whole, with
// the download side file ".meta" beside it removed; where another account
// holds a name of the file there, before or at the write, into the same
// place below the user's own download folder.
void unzipIntoCache(zip_t* archive, const std::string& prefix, const fs::path& cache)
{
    LazyFolder shared([&] { return cache; });
    LazyFolder own(ownDownloadFolder);
    forEachSelectedEntry(archive, prefix, cache, [&](const SelectedEntry& entry) {
        if (entry.elements.empty())
            throw refusedEntry(entry.name, "it names no file below '" + cache.string() + "'");
        fs::path relative;
        for (std::string_view element : entry.elements)
            relative /= std::string(element);
        const fs::path file = cache / relative;
        std::optional<fs::path> held = heldNameOf(file);
        if (!held)
            held = unzipIntoSharedCache(archive, entry, shared, file);
        if (!held) {
            dropOwnCopy(file, cache);
            return;
        }
        const FolderHandle& top = own.get();
        logInfoLine(
            "Unpacking '", file, "' into '", own.getPath() / relative, "': '", *held, "' belongs to another user");
        extractBelow(archive, entry, top, own.getPath(), removeSideFile);
    });
}

} // namespace

bool isZipFolderEntry(zip_t* archive, zip_uint64_t index, const std::string& name)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
    return isFolderEntry(name, attributes);
}

ZipArchive openTrustedZipArchive(const fs::path& zipPath, unsigned account)
{
    std::wstring whyNot;
    const int descriptor = openTrustedFile(zipPath, account, whyNot);
    if (descriptor < 0)
        throw UntrustedArchive("Refusing to unpack '" + zipPath.string() + "': " + toUtf8(whyNot));
    return ZipArchive(openZipArchive(descriptor));
}

void unzip(
    const fs::path& zipPath, unsigned account, const std::wstring& prefix, const fs::path& target, bool deleteMeta)
{
    const ZipArchive archive = openTrustedZipArchive(zipPath, account);
    if (!archive)
        throw std::runtime_error("Unable to read zip file: '" + zipPath.string() + "'");
    if (deleteMeta)
        unzipIntoCache(archive.get(), toUtf8(prefix), target);
    else
        unzipReplacing(archive.get(), toUtf8(prefix), target);
}

} // namespace vld
