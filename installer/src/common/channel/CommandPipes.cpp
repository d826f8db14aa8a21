/*
 * Wraps two NamedPipe halves: messages leave as UTF-8 through the send half and arrive through the
 * receive half, turned back into wide text. openPipes creates a freshly named pair or opens a
 * named one. It holds the same recursive mutex that writeMessage, close and getName take, while
 * readMessage and errorText take none. The free helpers build and parse the U+0000-separated
 * fields of requests.
 */
#include "common/channel/CommandPipes.h"

#include "common/system/Log.h"
#include "common/system/TextHelpers.h"
#include "common/system/Utf8.h"

#include <charconv>
#include <stdexcept>

namespace vld {

namespace {

// Built with an explicit length of one, since a wstring made from L"\0" would be empty.
const std::wstring fieldSeparator(1, L'\0');

} // namespace

CommandPipes::~CommandPipes()
{
    close();
}

void CommandPipes::setPeerCheck(PeerCheck check)
{
    std::lock_guard lock(mutex);
    peerCheck = std::move(check);
}

void CommandPipes::writeMessage(const std::wstring& text)
{
    std::lock_guard lock(mutex);
    sendHalf.write(toUtf8(text));
}

bool CommandPipes::readMessage(std::wstring& text)
{
    std::string bytes;
    if (!receiveHalf.read(bytes))
        return false;
    text = fromUtf8(bytes);
    return true;
}

std::wstring CommandPipes::errorText() const
{
    const std::wstring sendError = sendHalf.getError();
    const std::wstring receiveError = receiveHalf.getError();
    if (sendError.empty() && receiveError.empty())
        return {};
    return L"'" + sendError + L"' / '" + receiveError + L"'";
}

void CommandPipes::close()
{
    std::lock_guard lock(mutex);
    sendHalf.close();
    receiveHalf.close();
    name.clear();
}

std::wstring CommandPipes::getName() const
{
    std::lock_guard lock(mutex);
    return name;
}

void openPipes(CommandPipes& pipes, const std::wstring& name)
{
    std::lock_guard lock(pipes.mutex);
    try {
        // The mutex is recursive, so close can lock it again while it is already held here.
        pipes.close();
        for (NamedPipe* half : { &pipes.sendHalf, &pipes.receiveHalf }) {
            if (pipes.peerCheck)
                half->setPeerCheck(pipes.peerCheck);
        }
        if (name.empty()) {
            std::random_device device;
            std::mt19937 generator(device());
            pipes.name = makePipeBaseName(generator);
            logInfoLine(L"Creating pipe: ", pipes.name);
            // The creator writes "_1" and reads "_2", and the opener below swaps them, so each
            // side's send half meets the other's receive half.
            pipes.sendHalf.create(pipes.name + L"_1", NamedPipeMode::Write);
            pipes.receiveHalf.create(pipes.name + L"_2", NamedPipeMode::Read);
        } else {
            pipes.name = name;
            logInfoLine(L"Opening pipe: ", pipes.name);
            pipes.sendHalf.open(pipes.name + L"_2", NamedPipeMode::Write);
            pipes.receiveHalf.open(pipes.name + L"_1", NamedPipeMode::Read);
        }
    } catch (const std::exception& error) {
        logWarningLine(L"Nope: ", error.what());
    } catch (...) {
        logWarning(L"Super nope.");
    }
}

std::wstring makePipeBaseName(std::mt19937& generator)
{
    std::uint32_t draws[4];
    for (std::uint32_t& draw : draws)
        draw = static_cast<std::uint32_t>(generator());
    return std::to_wstring(draws[3]) + L"_" + std::to_wstring(draws[2]) + L"_" + std::to_wstring(draws[1]) + L"_"
        + std::to_wstring(draws[0]);
}

std::wstring formatRequest(std::uint32_t id, const std::vector<std::wstring>& tokens)
{
    return std::to_wstring(id) + fieldSeparator + join(tokens, fieldSeparator);
}

std::vector<std::wstring> splitMessage(const std::wstring& text)
{
    return split(text, L'\0', false, false);
}

std::uint32_t parseRequestId(const std::wstring& field)
{
    const std::string digits = toUtf8(field);
    std::uint32_t id = 0;
    const char* end = digits.data() + digits.size();
    const auto [rest, error] = std::from_chars(digits.data(), end, id);
    // Rejects trailing text: "12x" parses 12 but leaves "x", so it fails. "-1" and anything above
    // 4294967295 fail through error.
    if (digits.empty() || error != std::errc() || rest != end)
        throw std::invalid_argument("Not a request id: '" + digits + "'");
    return id;
}

} // namespace vld
