#include "common/system/Log.h"

#include "common/platform/AppendFile.h"
#include "common/platform/KnownFolders.h"
#include "common/platform/ProcessInfo.h"
#include "common/platform/RegularFile.h"
#include "common/system/PathLayout.h"
#include "common/system/UrlMasking.h"

#include <boost/filesystem/operations.hpp>

#include <iomanip>
#include <mutex>

namespace vld {

std::atomic<int> logLevel { 2 };

namespace {

enum class LogState { NotOpened, Open, Closed };

// Serialises the lines of this process; other processes are kept apart by
// the one-write appends of AppendFile.
struct LogStream {
    std::mutex mutex;
    LogState state = LogState::NotOpened;
    AppendFile file;
};

LogStream& logStream()
{
    static LogStream stream;
    return stream;
}

std::mutex& logEventMutex()
{
    static std::mutex mutex;
    return mutex;
}

void openLogFile(LogStream& stream)
{
    boost::system::error_code ignored;
    boost::filesystem::create_directories(PathLayout::get().dataFolder, ignored);
    const auto path = logFilePath();
    const auto size = fileSize(path);
    const auto start = size && *size > maximumLogSize ? AppendFile::Start::Truncate : AppendFile::Start::Append;
    stream.file.open(path, start);
    stream.state = LogState::Open;
}

// Credentials are masked before anything sees the text: listeners of the
// log event are log readers too.
void writeLevel(int level, const wchar_t* levelText, const wchar_t* text)
{
    const std::wstring masked = maskUrlCredentials(text);
    {
        std::lock_guard lock(logEventMutex());
        logEvent().emit(level, masked.c_str());
    }
    if (logLevel.load() < level)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm localTime {};
    localtime_r(&now, &localTime);
    writeLogLine(formatLogLine(localTime, currentThreadId(), levelText, masked.c_str()));
}

} // namespace

Event<int, const wchar_t*>& logEvent()
{
    static Event<int, const wchar_t*> event;
    return event;
}

boost::filesystem::path logFilePath()
{
    return boost::filesystem::path(PathLayout::get().dataFolder) / "vostreLind.log";
}

// Not through the folder layout: building the layout may log a line, which
// needs the tag.
const std::wstring& logProcessTag()
{
    static const std::wstring tag
        = boost::filesystem::path(ownExecutablePath()).stem().wstring() + L" " + std::to_wstring(currentProcessId());
    return tag;
}

namespace {

// Made before the entry point runs, so that no line of any thread waits for it.
[[maybe_unused]] const std::wstring& processTagAtStart = logProcessTag();

} // namespace

void logInfo(const wchar_t* text)
{
    writeLevel(2, L":INFO] ", text);
}

void logWarning(const wchar_t* text)
{
    writeLevel(1, L":WARN] ", text);
}

std::wstring formatLogLine(
    const std::tm& localTime, std::uint32_t threadId, const wchar_t* levelText, const wchar_t* text)
{
    std::wostringstream out;
    out << L'[' << std::put_time(&localTime, L"%F %T") << L':' << logProcessTag() << L'~' << threadId << levelText
        << text << L'\n';
    return out.str();
}

void writeLogLine(const std::wstring& line)
{
    writeDebugOutput(line);
    const std::string bytes = toUtf8(line);
    // Outside the lock: building the folder layout may write a line itself.
    PathLayout::get();
    LogStream& stream = logStream();
    std::lock_guard lock(stream.mutex);
    if (stream.state == LogState::NotOpened)
        openLogFile(stream);
    if (stream.state == LogState::Open)
        stream.file.append(bytes);
}

std::wstring readLogFile()
{
    return fromUtf8(readRegularFile(logFilePath()).value_or(""));
}

void closeAndDeleteLog()
{
    PathLayout::get();
    LogStream& stream = logStream();
    std::lock_guard lock(stream.mutex);
    if (stream.state == LogState::NotOpened)
        openLogFile(stream);
    stream.file.close();
    stream.state = LogState::Closed;
    boost::system::error_code ignored;
    boost::filesystem::remove(logFilePath(), ignored);
}

} // namespace vld
