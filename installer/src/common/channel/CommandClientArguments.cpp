/*
 * Turns the command client's settings into its command-line words and back, and runs the client
 * role from them. The installer formats the words that follow the executable. The elevated client
 * parses them, sets the root and the pipe folder in its own process and raises the log level if
 * asked. It then runs the client loop with the pipe name and the parent's id together with the
 * invoking user's id.
 */
#include "common/channel/CommandClientArguments.h"

#include "common/channel/RunCommandClient.h"
#include "common/platform/LocalSocket.h"
#include "common/platform/ProcessInfo.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <charconv>

namespace vld {

namespace {

// Leading white space and a sign are accepted, the digits are read up to the
// first other character and the rest is ignored. 0 and negative ids are
// refused: kill(-1, 0) would test every process as the parent.
std::optional<std::int32_t> parseProcessId(const std::wstring& text)
{
    const std::string digits = toUtf8(text);
    const char* begin = digits.data();
    const char* end = begin + digits.size();
    // Skips space and the characters from tab to carriage return, the white space of the C locale.
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;
    // from_chars accepts no plus sign, so it is skipped here; a minus stays and is read as part of
    // the number.
    if (begin != end && *begin == '+')
        ++begin;
    std::int32_t id = 0;
    const auto [rest, error] = std::from_chars(begin, end, id);
    // from_chars stops at the first non-digit without error, so "42abc" gives 42. Empty or
    // non-numeric text fails here, as does a value out of int32 range, and "-5" is refused by the
    // id check.
    if (error != std::errc() || id <= 0)
        return std::nullopt;
    return id;
}

} // namespace

std::vector<std::wstring> formatCommandClientArguments(const CommandClientArguments& arguments)
{
    std::vector<std::wstring> words { L"--commandClient", std::to_wstring(arguments.parentProcessId),
        arguments.pipeName };
    if (arguments.logInfo)
        words.emplace_back(L"--logInfo");
    if (arguments.root) {
        words.emplace_back(L"--root");
        words.push_back(*arguments.root);
    }
    if (arguments.pipeFolder) {
        words.emplace_back(L"--pipeFolder");
        words.push_back(*arguments.pipeFolder);
    }
    return words;
}

std::optional<CommandClientArguments> parseCommandClientArguments(const std::vector<std::wstring>& arguments)
{
    // The pipe name only has to be non-empty; the id's form is checked below.
    if (arguments.size() < 3 || arguments[0] != L"--commandClient" || arguments[2].empty())
        return std::nullopt;
    const std::optional<std::int32_t> parent = parseProcessId(arguments[1]);
    if (!parent)
        return std::nullopt;
    CommandClientArguments result;
    result.parentProcessId = *parent;
    result.pipeName = arguments[2];
    for (std::size_t i = 3; i < arguments.size(); ++i) {
        const std::wstring& word = arguments[i];
        // Unknown words are ignored, as is a value flag in last place. A repeated flag keeps its
        // last value.
        const bool hasValue = i + 1 < arguments.size();
        if (word == L"--logInfo")
            result.logInfo = true;
        else if (word == L"--root" && hasValue)
            result.root = arguments[++i];
        else if (word == L"--pipeFolder" && hasValue)
            result.pipeFolder = arguments[++i];
    }
    return result;
}

int runCommandClientRole(const std::vector<std::wstring>& arguments)
{
    // These two checks only add a logged reason. The parse repeats them and also gives 1, without
    // a log line, for a malformed id, an empty pipe name or a first word other than
    // "--commandClient".
    if (arguments.size() < 2) {
        logWarningLine(L"Command client: Parent process not found on command line");
        return 1;
    }
    if (arguments.size() < 3) {
        logWarningLine(L"Command client: Pipe name not found on command line");
        return 1;
    }
    const std::optional<CommandClientArguments> parsed = parseCommandClientArguments(arguments);
    if (!parsed)
        return 1;
    // Before the first log line: the root decides where the shared log file is.
    if (parsed->root)
        setEnvironmentVariable("VOSTRELIND_ROOT", *parsed->root);
    if (parsed->pipeFolder)
        LocalSocket::setServerFolder(toUtf8(*parsed->pipeFolder));
    if (parsed->logInfo)
        logLevel = 2;
    logWarningLine(L"Command client: Started with parent process ", arguments[1], L" and pipe ", parsed->pipeName);
    // The result is 0 once the loop has returned, whatever happened inside it.
    runCommandClient(parsed->pipeName, { parsed->parentProcessId, invokingUserId() });
    return 0;
}

} // namespace vld
