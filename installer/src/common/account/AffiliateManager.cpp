#include "common/account/AffiliateManager.h"

#include "common/platform/AtomicFile.h"
#include "common/platform/RegularFile.h"
#include "common/system/LengthPrefixedString.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <limits>
#include <sstream>
#include <system_error>

namespace fs = boost::filesystem;

namespace vld {

namespace {

bool isCodeArgument(const std::wstring& argument)
{
    return argument.size() >= 2 && argument.front() == L'(' && argument.back() == L')';
}

// The count can announce no more than the bytes behind it, so a damaged
// count is refused before anything is read. (0 would mean "no limit": a
// file of only a count gets 1, and a count of 1 there fails to read.)
std::uint32_t countLimit(std::uintmax_t fileSize)
{
    constexpr std::uintmax_t countSize = 4;
    if (fileSize <= countSize)
        return 1;
    return static_cast<std::uint32_t>(
        std::min<std::uintmax_t>(fileSize - countSize, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

void AffiliateManager::initFromArguments(const std::vector<std::wstring>& arguments)
{
    const auto argument = std::find_if(arguments.begin(), arguments.end(), isCodeArgument);
    if (argument != arguments.end()) {
        code = argument->substr(1, argument->size() - 2);
        save();
        return;
    }
    boost::system::error_code error;
    if (!fs::exists(PathLayout::get().affiliateFilePath(), error) || error) {
        code.clear();
        save();
        return;
    }
    load();
}

void AffiliateManager::save()
{
    try {
        std::ostringstream out;
        out.exceptions(std::ios::failbit | std::ios::badbit);
        writeStringToStream(code, out);
        // Replaced, never written through: another account may have put a link there.
        const Result<> written = writeFileAtomically(PathLayout::get().affiliateFilePath(), out.str());
        if (!written)
            logWarningLine(L"Could not save affiliate file: ", written.error().toString());
    } catch (const std::exception& exception) {
        logWarningLine("Could not save affiliate file: ", exception.what());
    }
}

void AffiliateManager::load()
{
    try {
        const fs::path path = PathLayout::get().affiliateFilePath();
        const std::optional<std::string> bytes = readRegularFile(path);
        if (!bytes)
            throw std::system_error(errno, std::generic_category(), path.string());
        std::istringstream in(*bytes);
        in.exceptions(std::ios::failbit | std::ios::badbit);
        code = readStringFromStream(in, countLimit(bytes->size()));
    } catch (const std::exception& exception) {
        logWarningLine("Could not load affiliate file: ", exception.what());
        code.clear();
    }
}

} // namespace vld
