#pragma once
// The one log file that every process of the program appends to.
//
// Line format: "[" + local "%F %T" + ":" + executable stem + " " + process id
// + "~" + thread id + ":INFO] " or ":WARN] " + text + LF. Every line also goes
// to the debugger output. The file is opened at a process's first line and
// emptied then when it has grown past 10,000,000 bytes.

#include "common/system/Event.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <concepts>
#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>

namespace vld {

// Information lines are written at 2 and above, warnings at 1 and above.
extern std::atomic<int> logLevel;

constexpr std::uint64_t maximumLogSize = 10'000'000;

// Emitted by both writers, before the level test, with (2 or 1, text).
Event<int, const wchar_t*>& logEvent();

boost::filesystem::path logFilePath();
const std::wstring& logProcessTag();

void logInfo(const wchar_t* text);
void logWarning(const wchar_t* text);

std::wstring formatLogLine(
    const std::tm& localTime, std::uint32_t threadId, const wchar_t* levelText, const wchar_t* text);
void writeLogLine(const std::wstring& line);

std::wstring readLogFile();
// After this the log is never reopened: later lines reach only the debugger output.
void closeAndDeleteLog();

namespace detail {

inline void appendLogPiece(std::wostringstream& out, const wchar_t* text)
{
    out << text;
}
inline void appendLogPiece(std::wostringstream& out, const std::wstring& text)
{
    out << text;
}
inline void appendLogPiece(std::wostringstream& out, std::wstring_view text)
{
    out << text;
}
// Narrow texts are UTF-8 (plain ASCII messages, exception texts, system error texts).
inline void appendLogPiece(std::wostringstream& out, const char* text)
{
    appendUtf8(out, text);
}
inline void appendLogPiece(std::wostringstream& out, const std::string& text)
{
    appendUtf8(out, text);
}
// A name on disk that is not UTF-8 is logged with U+FFFD rather than throwing.
inline void appendLogPiece(std::wostringstream& out, const boost::filesystem::path& path)
{
    appendUtf8(out, path.native());
}
template <std::integral Integer> void appendLogPiece(std::wostringstream& out, Integer value)
{
    out << value;
}

template <class... Pieces> std::wstring joinLogPieces(const Pieces&... pieces)
{
    std::wostringstream out;
    (appendLogPiece(out, pieces), ...);
    return out.str();
}

} // namespace detail

template <class... Pieces> void logInfoLine(const Pieces&... pieces)
{
    logInfo(detail::joinLogPieces(pieces...).c_str());
}

template <class... Pieces> void logWarningLine(const Pieces&... pieces)
{
    logWarning(detail::joinLogPieces(pieces...).c_str());
}

} // namespace vld
