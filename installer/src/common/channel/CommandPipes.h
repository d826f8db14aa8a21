#pragma once
// The pipe pair between the installer and its command client. The installer
// creates both halves under a fresh random base name; the client opens them.
// Base name + "_1" carries requests to the client, base name + "_2" replies.
//
// Every message is one pipe message of UTF-8 text whose fields are separated
// by U+0000: a request is the id, the command name and its arguments; the
// termination request is the id and "term"; a reply is the id, "success" or
// "error", and the message.

#include "common/platform/LocalSocket.h"
#include "common/system/NamedPipe.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace vld {

// Decides whether the process on the other end may use the pair.
using PeerCheck = std::function<bool(const PeerCredentials& peer)>;

class CommandPipes {
public:
    CommandPipes() = default;
    CommandPipes(const CommandPipes&) = delete;
    CommandPipes& operator=(const CommandPipes&) = delete;
    ~CommandPipes();

    // Applies to the halves opened from now on.
    void setPeerCheck(PeerCheck check);

    void writeMessage(const std::wstring& text);
    // False when no message is waiting.
    bool readMessage(std::wstring& text);
    // "'" + send half's error + "' / '" + receive half's error + "'"; empty when both are.
    std::wstring errorText() const;
    void close();

    std::wstring getName() const;
    NamedPipeState sendState() const { return sendHalf.getState(); }
    NamedPipeState receiveState() const { return receiveHalf.getState(); }

private:
    friend void openPipes(CommandPipes& pipes, const std::wstring& name);

    mutable std::recursive_mutex mutex;
    std::wstring name;
    NamedPipe sendHalf;
    NamedPipe receiveHalf;
    PeerCheck peerCheck;
};

// Empty name: a new base name, both halves created (installer). Otherwise both
// halves of that pair opened (command client). Never throws.
void openPipes(CommandPipes& pipes, const std::wstring& name);

// Four draws d1..d4 of the generator, written "d4_d3_d2_d1".
std::wstring makePipeBaseName(std::mt19937& generator);

// The request (or termination) text: the id, then the tokens, all separated by U+0000.
std::wstring formatRequest(std::uint32_t id, const std::vector<std::wstring>& tokens);
// Splits a message into its fields, keeping empty ones.
std::vector<std::wstring> splitMessage(const std::wstring& text);
// An id field as an unsigned 32-bit decimal; throws std::invalid_argument otherwise.
std::uint32_t parseRequestId(const std::wstring& field);

} // namespace vld
