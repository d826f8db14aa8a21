#include "common/channel/CommandClient.h"

#include "common/channel/CommandClientArguments.h"
#include "common/channel/CommandTask.h"
#include "common/channel/ExecuteCommand.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/FileTrust.h"
#include "common/platform/ProcessInfo.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/Log.h"

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <thread>

namespace vld {

namespace {

constexpr int stateRunning = 1;
constexpr int stateExited = 2;

// Long enough for a client that reads "term" at its next wake-up to end.
constexpr auto termGrace = std::chrono::milliseconds(500);

// Root's client follows none of this account's links to a file it reads: it
// gets the path that this account's own walk leads to (a cache folder the
// user keeps elsewhere, say). Anything else goes as given, for the client's
// own checks to refuse.
std::wstring pathForTheClient(const std::wstring& file)
{
    const std::optional<boost::filesystem::path> real = realPathOfTrustedFile(file, currentAccount());
    return real ? real->wstring() : file;
}

} // namespace

CommandClient::CommandClient(ProcessLauncher processLauncher)
    : launcher(processLauncher ? std::move(processLauncher) : ProcessLauncher(launchProcess))
{
}

CommandClient::~CommandClient()
{
    std::lock_guard lock(mutex);
    if (clientProcess && clientProcess->getState() == stateRunning) {
        sendRequest({ L"term" });
        // The pipe drops what it has not sent once closed; give the client the chance to read it.
        const auto deadline = std::chrono::steady_clock::now() + termGrace;
        while (clientProcess->getState() == stateRunning && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pipes.close();
    clientProcess.reset();
    // A running client needs its file no more once started.
    if (!clientProgram.empty()) {
        boost::system::error_code ignored;
        boost::filesystem::remove(clientProgram, ignored);
    }
}

ptr<CommandTask> CommandClient::makeTask(std::vector<std::wstring> tokens, Rights rights)
{
    return makePtr<CommandTask>(this, std::move(tokens), rights);
}

ptr<CommandTask> CommandClient::createFolder(const std::wstring& folder, Rights rights)
{
    return makeTask({ L"create", folder }, rights);
}

ptr<CommandTask> CommandClient::unzip(
    const std::wstring& zipFile, const std::wstring& prefix, const std::wstring& targetFolder, Rights rights)
{
    return makeTask({ L"unzip", pathForTheClient(zipFile), prefix, targetFolder }, rights);
}

ptr<CommandTask> CommandClient::copy(const std::wstring& source, const std::wstring& target, Rights rights)
{
    return makeTask({ L"copy", pathForTheClient(source), target }, rights);
}

ptr<CommandTask> CommandClient::move(const std::wstring& source, const std::wstring& target, Rights rights)
{
    return makeTask({ L"move", source, target }, rights);
}

ptr<CommandTask> CommandClient::remove(const std::wstring& path, Rights rights)
{
    return makeTask({ L"delete", path }, rights);
}

ptr<CommandTask> CommandClient::relax(const std::wstring& path)
{
    return makeTask({ L"relax", path });
}

std::uint32_t CommandClient::sendCommand(const std::vector<std::wstring>& tokens)
{
    std::lock_guard lock(mutex);
    ensureProcess();
    return sendRequest(tokens);
}

std::uint32_t CommandClient::sendToRunningClient(const std::vector<std::wstring>& tokens)
{
    std::lock_guard lock(mutex);
    if (!isClientRunning())
        return 0;
    return sendRequest(tokens);
}

std::optional<CommandClient::Absence> CommandClient::absence()
{
    std::lock_guard lock(mutex);
    if (!clientProcess)
        return Absence::NeverAsked;
    switch (clientProcess->getState()) {
    case stateRunning:
        return std::nullopt;
    case stateExited:
        return Absence::Ended;
    default:
        return clientProcess->wasDeclined() ? Absence::Declined : Absence::NeverAsked;
    }
}

bool CommandClient::isClientRunning()
{
    std::lock_guard lock(mutex);
    return clientProcess && clientProcess->getState() == stateRunning;
}

std::uint32_t CommandClient::sendRequest(const std::vector<std::wstring>& tokens)
{
    if (pipes.sendState() == NamedPipeState::Closed || pipes.receiveState() == NamedPipeState::Closed)
        return 0;
    const std::uint32_t id = nextRequestId;
    nextRequestId = id + 1 == 0 ? 1 : id + 1;
    pipes.writeMessage(formatRequest(id, tokens));
    return id;
}

CommandClient::Reply CommandClient::receiveResponse(std::uint32_t requestId, bool& success, std::wstring& message)
{
    std::lock_guard lock(mutex);
    // A client that answered and ended since has answered all the same.
    const bool running = isClientRunning();
    std::wstring text;
    while (pipes.readMessage(text)) {
        const std::vector<std::wstring> pieces = splitMessage(text);
        if (pieces.size() != 3) {
            success = false;
            message = L"Received broken response: " + commandListForm(pieces);
            return Reply::Settled;
        }
        const std::uint32_t id = parseRequestId(pieces[0]);
        // The reply to a request whose task ended before it arrived: it answers nobody now.
        if (id < requestId) {
            logWarningLine(L"Skipping late reply: ", commandListForm(pieces));
            continue;
        }
        if (id != requestId) {
            success = false;
            message = L"Command queue out of sync: " + commandListForm(pieces);
            return Reply::Settled;
        }
        success = pieces[1] == L"success";
        message = pieces[2];
        return Reply::Settled;
    }
    if (!running) {
        success = false;
        message = L"Could not execute command. Please try again.";
        return Reply::NoClient;
    }
    const std::wstring errors = pipes.errorText();
    if (errors.empty())
        return Reply::Open;
    success = false;
    message = L"Pipe error: " + errors;
    return Reply::Settled;
}

void CommandClient::ensureProcess()
{
    std::lock_guard lock(mutex);
    if (clientProcess && clientProcess->getState() != stateExited)
        return;

    // Only the process launched below may connect; connections that come
    // while it is being launched wait to be judged against its id.
    expectedPeer = makePtr<ExpectedPeer>();
    expectedPeer->launching();
    pipes.setPeerCheck(
        [peer = expectedPeer](const PeerCredentials& credentials) { return peer->accepts(credentials); });
    openPipes(pipes, L"");

    CommandClientArguments arguments;
    arguments.parentProcessId = static_cast<std::int32_t>(currentProcessId());
    arguments.pipeName = pipes.getName();
    arguments.logInfo = logLevel == 2;
    arguments.root = environmentVariable("VOSTRELIND_ROOT");
    const Result<boost::filesystem::path> folder = privateRuntimeFolder();
    if (folder.ok())
        arguments.pipeFolder = folder.value().wstring();

    clientProcess.reset();
    const boost::filesystem::path program = clientProgramIn(folder);
    if (program.empty()) {
        expectedPeer->expect(0);
        return;
    }
    try {
        clientProcess = launcher(program.wstring(), formatCommandClientArguments(arguments), true);
    } catch (...) {
        expectedPeer->expect(0);
        throw;
    }
    expectedPeer->expect(clientProcess ? clientProcess->getProcessId() : 0);
}

boost::filesystem::path CommandClient::clientProgramIn(const Result<boost::filesystem::path>& folder)
{
    if (!clientProgram.empty())
        return clientProgram;
    // Never this program's own path: it may lie in the data folder, where
    // another account could rename its own program into place before the
    // start, which would then run it with administrator rights.
    if (!folder.ok()) {
        logWarningLine(L"Cannot start the command client: ", folder.error().toString());
        return {};
    }
    const boost::filesystem::path copy = folder.value() / ("command-client-" + std::to_string(currentProcessId()));
    const Result<> copied = copyFileAtomically(FileHandle::ownExecutable(), copy, 0700);
    if (!copied) {
        logWarningLine(L"Cannot start the command client: ", copied.error().toString());
        return {};
    }
    clientProgram = copy;
    return clientProgram;
}

void CommandClient::dropExitedHelper()
{
    std::lock_guard lock(mutex);
    if (clientProcess && clientProcess->getState() != stateRunning)
        clientProcess.reset();
}

std::wstring CommandClient::pipeErrorText() const
{
    return pipes.errorText();
}

} // namespace vld
