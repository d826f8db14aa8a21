#include "CommandChannelSupport.h"

#include "common/channel/CommandClientArguments.h"
#include "common/platform/ProcessInfo.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

namespace vld::test {

std::vector<std::string> commandClientArguments(
    int parentProcessId, const std::wstring& pipeName, const std::string& pipeFolder)
{
    CommandClientArguments arguments;
    arguments.parentProcessId = parentProcessId;
    arguments.pipeName = pipeName;
    arguments.logInfo = true;
    arguments.root = environmentVariable("VOSTRELIND_ROOT");
    arguments.pipeFolder = fromUtf8(pipeFolder);
    std::vector<std::string> words;
    for (const std::wstring& word : formatCommandClientArguments(arguments))
        words.push_back(toUtf8(word));
    return words;
}

std::string ownPipeFolder()
{
    return privateRuntimeFolder().value().string();
}

bool logContains(const std::wstring& text)
{
    return readLogFile().find(text) != std::wstring::npos;
}

} // namespace vld::test
