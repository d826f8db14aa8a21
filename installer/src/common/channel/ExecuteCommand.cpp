#include "common/channel/ExecuteCommand.h"

#include "common/channel/CommandPath.h"

#include "common/platform/FileTrust.h"
#include "common/platform/FolderHandle.h"
#include "common/platform/TreeOperations.h"
#include "common/system/AccessRule.h"
#include "common/system/FileOperations.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/TextHelpers.h"
#include "common/system/Unzip.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/system_error.hpp>

#include <initializer_list>
#include <optional>
#include <system_error>

namespace fs = boost::filesystem;
namespace errc = boost::system::errc;

namespace vld {

namespace {

using Tokens = std::vector<std::wstring>;

bool isOneOf(const boost::system::error_code& error, std::initializer_list<errc::errc_t> conditions)
{
    for (const errc::errc_t condition : conditions) {
        if (error == condition)
            return true;
    }
    return false;
}

CommandResult failure(std::wstring& message, std::wstring text)
{
    message = std::move(text);
    return CommandResult::Failed;
}

CommandResult fileSystemFailure(std::wstring& message, std::wstring text, const boost::system::error_code& error,
    std::initializer_list<errc::errc_t> deniedConditions)
{
    message = std::move(text) + fromUtf8(error.message());
    return isOneOf(error, deniedConditions) ? CommandResult::PermissionDenied : CommandResult::Failed;
}

CommandResult brokenCommand(const wchar_t* name, const Tokens& tokens, std::wstring& message)
{
    return failure(message, L"Broken " + std::wstring(name) + L" command received: " + commandListForm(tokens));
}

bool deepEnough(const fs::path& clean, const wchar_t* rootMessage, std::wstring& message)
{
    if (liesBelowTopFolders(clean))
        return true;
    message = rootMessage;
    return false;
}

bool liesInDataFolder(const fs::path& path)
{
    const fs::path dataFolder = fs::path(PathLayout::get().dataFolder).lexically_normal();
    if (dataFolder.empty())
        return false;
    auto element = path.begin();
    for (const fs::path& part : dataFolder) {
        if (element == path.end() || *element != part)
            return false;
        ++element;
    }
    return true;
}

// Root's client works for another account in the data folder and, outside
// it, only in root's places: a folder that another account could have made,
// moved or linked would lead root's write wherever that account liked, and
// what root put into a user's folder would be taken from that user.
bool mayActIn(const fs::path& folder, unsigned account, std::wstring& message)
{
    if (currentAccount() != 0 || account == 0 || liesInDataFolder(folder) || isRootsPlace(folder))
        return true;
    message = L"'" + folder.wstring()
        + L"' belongs to another account: administrator rights act only in folders that root alone may change. "
          L"Please check installation folders.";
    return false;
}

// Creating what already exists counts as done.
std::optional<FolderHandle> createFolder(const fs::path& folder, CommandResult& result, std::wstring& message)
{
    boost::system::error_code error;
    FolderHandle created = FolderHandle::open(folder, true, error);
    if (!error)
        return created;
    result = fileSystemFailure(
        message, L"Could not create directory '" + folder.wstring() + L"': ", error, { errc::permission_denied });
    return std::nullopt;
}

bool isDataFolder(const fs::path& folder)
{
    const fs::path dataFolder = PathLayout::get().dataFolder;
    return !dataFolder.empty() && folder == dataFolder.lexically_normal();
}

// A folder of the data folder that every account writes in, other than the data folder itself.
bool isSharedFolder(const fs::path& folder)
{
    const fs::path dataFolder = PathLayout::get().dataFolder;
    return !dataFolder.empty() && !isDataFolder(folder) && accessRuleFor(folder, true, dataFolder).ownerOnlyRemoval;
}

bool isAnotherAccounts(const std::optional<unsigned>& owner, unsigned account)
{
    return owner && *owner != 0 && *owner != account;
}

// A shared folder that another account than root holds: it could fill it or
// close it to the others as it liked.
bool isTakenSharedFolder(const fs::path& folder, unsigned account)
{
    return isSharedFolder(folder) && isAnotherAccounts(ownerOf(folder), account);
}

// Whether the name of a shared folder changed hands after it was given back:
// the create opened another account's folder there, or met another
// account's entry that kept it from opening one.
bool takenAgain(const fs::path& folder, const std::optional<FolderHandle>& created, unsigned account)
{
    if (!created)
        return isTakenSharedFolder(folder, account);
    return isSharedFolder(folder) && isAnotherAccounts(ownerOf(*created), account);
}

bool giveBack(const fs::path& folder, CommandResult& result, std::wstring& message)
{
    boost::system::error_code error;
    giveBackToRoot(folder, error);
    if (!error)
        return true;
    result = fileSystemFailure(message, L"Could not set permissions on '" + folder.wstring() + L"': ", error,
        { errc::permission_denied, errc::operation_not_permitted });
    return false;
}

void logGivingBack(const fs::path& folder)
{
    logInfoLine(L"Giving ", folder, L" back to all users: another user took the folder that all users share");
}

// How often a create gives a shared folder's name back. Once given back the
// folder is root's, so another account can take the name again only through
// what it began before: a few rounds outlast that.
constexpr int giveBackRounds = 4;

// The folder made or opened; a shared folder that another account holds is
// given back to root first, and again where its name changes hands before
// the open, a bounded number of times.
std::optional<FolderHandle> createGivenBack(
    const fs::path& folder, unsigned account, CommandResult& result, std::wstring& message)
{
    for (int round = 1;; ++round) {
        if (isTakenSharedFolder(folder, account)) {
            logGivingBack(folder);
            if (!giveBack(folder, result, message))
                return std::nullopt;
        }
        std::optional<FolderHandle> created = createFolder(folder, result, message);
        if (round == giveBackRounds || !takenAgain(folder, created, account))
            return created;
        message.clear();
    }
}

bool isRootsFolder(const fs::path& folder)
{
    boost::system::error_code error;
    return fs::symlink_status(folder, error).type() == fs::directory_file && ownerOf(folder) == 0u;
}

// Root's folder at the name of a shared folder, and at those on the way to
// it. Wherever anything else stands there, or nothing, root makes the folder
// under a fresh name and puts it in place in one step, or gives another
// account's folder back in place with what it holds: a plain create fails on
// another account's entry that comes and goes at the name.
std::optional<FolderHandle> rootsSharedFolder(const fs::path& folder, CommandResult& result, std::wstring& message)
{
    const fs::path parent = folder.parent_path();
    const bool parentMade = isSharedFolder(parent) ? rootsSharedFolder(parent, result, message).has_value()
                                                   : createFolder(parent, result, message).has_value();
    if (!parentMade)
        return std::nullopt;
    for (int round = 1; round <= giveBackRounds; ++round) {
        boost::system::error_code error;
        if (!isRootsFolder(folder)) {
            if (isAnotherAccounts(ownerOf(folder), 0))
                logGivingBack(folder);
            giveBackToRoot(folder, error);
        }
        FolderHandle opened;
        if (!error)
            opened = FolderHandle::open(folder, false, error);
        if (!error && ownerOf(opened) == 0u)
            return opened;
        if (round == giveBackRounds) {
            result = fileSystemFailure(message, L"Could not create directory '" + folder.wstring() + L"': ",
                error ? error : errc::make_error_code(errc::resource_unavailable_try_again), {});
        }
    }
    return std::nullopt;
}

// The shared folders of the data folder, made or given back by root alone:
// made by a user's start, they would be that user's.
void makeSharedFoldersIn(const fs::path& dataFolder)
{
    for (const std::string& name : sharedFoldersOfTheDataFolder()) {
        CommandResult result = CommandResult::Ok;
        std::wstring message;
        if (!rootsSharedFolder(dataFolder / name, result, message))
            logWarningLine(message);
    }
}

CommandResult executeCreate(const Tokens& tokens, unsigned account, std::wstring& message)
{
    if (tokens.size() != 2)
        return brokenCommand(L"create", tokens, message);
    fs::path folder;
    if (!commandPath(tokens[1], folder, message))
        return CommandResult::Failed;
    if (!deepEnough(folder, L"Cannot create folder in root. Please check installation folders.", message)
        || !mayActIn(folder, account, message))
        return CommandResult::Failed;
    CommandResult result = CommandResult::Ok;
    const bool asRoot = currentAccount() == 0;
    const std::optional<FolderHandle> created = asRoot && isSharedFolder(folder)
        ? rootsSharedFolder(folder, result, message)
        : createGivenBack(folder, account, result, message);
    if (!created)
        return result;
    boost::system::error_code error;
    created->grantUsersFullAccess({}, folder, error);
    if (error) {
        return fileSystemFailure(message, L"Could not set permissions on '" + folder.wstring() + L"': ", error,
            { errc::permission_denied, errc::operation_not_permitted });
    }
    if (asRoot && isDataFolder(folder))
        makeSharedFoldersIn(folder);
    return CommandResult::Ok;
}

enum class Transfer { Copy, Move };

CommandResult executeTransfer(Transfer kind, const Tokens& tokens, unsigned account, std::wstring& message)
{
    const wchar_t* name = kind == Transfer::Copy ? L"copy" : L"move";
    if (tokens.size() != 3)
        return brokenCommand(name, tokens, message);
    fs::path source;
    fs::path target;
    if (!commandPath(tokens[1], source, message) || !commandPath(tokens[2], target, message))
        return CommandResult::Failed;
    const wchar_t* rootMessage = kind == Transfer::Copy
        ? L"Cannot copy files to root. Please check installation folders."
        : L"Cannot move files to root. Please check installation folders.";
    if (!deepEnough(target, rootMessage, message))
        return CommandResult::Failed;
    // A move takes its source away, so the source must be as deep as any target.
    if (kind == Transfer::Move
        && !deepEnough(source, L"Cannot move files from root. Please check installation folders.", message))
        return CommandResult::Failed;
    if (!mayActIn(target.parent_path(), account, message)
        || (kind == Transfer::Move && !mayActIn(source.parent_path(), account, message)))
        return CommandResult::Failed;

    CommandResult result = CommandResult::Ok;
    if (!createFolder(target.parent_path(), result, message))
        return result;
    boost::system::error_code error;
    if (kind == Transfer::Move)
        moveTree(source, target, error);
    else
        copyIntoPlace(source, target, error);
    if (!error)
        return CommandResult::Ok;
    return fileSystemFailure(message,
        L"Could not " + std::wstring(name) + L" '" + source.wstring() + L"' to '" + target.wstring() + L"': ", error,
        { errc::permission_denied, errc::operation_not_permitted });
}

CommandResult executeUnzip(const Tokens& tokens, unsigned account, std::wstring& message)
{
    if (tokens.size() != 4)
        return brokenCommand(L"unzip", tokens, message);
    fs::path zipFile;
    if (!commandPath(tokens[1], zipFile, message))
        return CommandResult::Failed;
    boost::system::error_code error;
    if (fs::status(zipFile, error).type() == fs::file_not_found) {
        return failure(
            message, L"Source zip does not exist: '" + quoted(tokens[1]) + L"'. Please check installation folders.");
    }
    fs::path target;
    if (!commandPath(tokens[3], target, message))
        return CommandResult::Failed;
    if (!deepEnough(target, L"Cannot unzip into root. Please check installation folders.", message)
        || !mayActIn(target.parent_path(), account, message))
        return CommandResult::Failed;
    try {
        unzip(zipFile, account, tokens[2], target, false);
    } catch (const UntrustedArchive& refusal) {
        // Never a denial: the elevated client, asked again, would refuse the same file.
        return failure(message, fromUtf8(refusal.what()));
    }
    return CommandResult::Ok;
}

CommandResult executeDelete(const Tokens& tokens, unsigned account, std::wstring& message)
{
    if (tokens.size() != 2)
        return brokenCommand(L"delete", tokens, message);
    fs::path path;
    if (!commandPath(tokens[1], path, message))
        return CommandResult::Failed;
    if (!deepEnough(path, L"Cannot remove files from root. Please check installation folders.", message)
        || !mayActIn(path.parent_path(), account, message))
        return CommandResult::Failed;
    boost::system::error_code error;
    removeTree(path, error);
    if (!error)
        return CommandResult::Ok;
    return fileSystemFailure(message, L"Could not delete '" + tokens[1] + L"': ", error,
        { errc::permission_denied, errc::operation_not_permitted, errc::directory_not_empty });
}

CommandResult executeRelax(const Tokens& tokens, unsigned account, std::wstring& message)
{
    if (tokens.size() != 2)
        return brokenCommand(L"relax", tokens, message);
    fs::path path;
    if (!commandPath(tokens[1], path, message))
        return CommandResult::Failed;
    if (!deepEnough(path, L"Cannot set permissions in root. Please check installation folders.", message)
        || !mayActIn(path, account, message))
        return CommandResult::Failed;
    boost::system::error_code error;
    relaxPermissionsRecursive(path, error);
    if (!error)
        return CommandResult::Ok;
    return fileSystemFailure(message, L"Could not set permissions on '" + tokens[1] + L"': ", error,
        { errc::permission_denied, errc::operation_not_permitted });
}

CommandResult dispatch(const Tokens& tokens, unsigned account, std::wstring& message)
{
    const std::wstring& name = tokens[0];
    if (name == L"create")
        return executeCreate(tokens, account, message);
    if (name == L"copy")
        return executeTransfer(Transfer::Copy, tokens, account, message);
    if (name == L"move")
        return executeTransfer(Transfer::Move, tokens, account, message);
    if (name == L"unzip")
        return executeUnzip(tokens, account, message);
    if (name == L"delete")
        return executeDelete(tokens, account, message);
    if (name == L"relax")
        return executeRelax(tokens, account, message);
    return failure(message, L"Unknown command received: " + commandListForm(tokens));
}

CommandResult exceptionFailure(std::wstring& message, const char* text, bool permissionDenied)
{
    message = L"Error when executing command: " + fromUtf8(text);
    return permissionDenied ? CommandResult::PermissionDenied : CommandResult::Failed;
}

} // namespace

CommandResult executeCommand(const std::vector<std::wstring>& tokens, std::wstring& message, unsigned account)
{
    try {
        logInfoLine(L"Executing command: ", commandListForm(tokens));
        if (tokens.empty())
            return failure(message, L"Empty command received.");
        return dispatch(tokens, account, message);
    } catch (const boost::system::system_error& error) {
        return exceptionFailure(message, error.what(),
            error.code() == errc::permission_denied || error.code() == errc::operation_not_permitted);
    } catch (const std::system_error& error) {
        return exceptionFailure(message, error.what(),
            error.code() == std::errc::permission_denied || error.code() == std::errc::operation_not_permitted);
    } catch (const std::exception& error) {
        return exceptionFailure(message, error.what(), false);
    } catch (...) {
        return failure(message, L"Unknown error when executing command.");
    }
}

std::wstring commandListForm(const std::vector<std::wstring>& tokens)
{
    return L"[" + join(tokens, L", ") + L"]";
}

} // namespace vld
