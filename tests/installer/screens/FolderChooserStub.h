#pragma once
// Stands in for the desktop's folder chooser during one test: records every
// call and answers with the folder set beforehand (none: the user cancelled).

#include "common/platform/Shell.h"

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vld::test {

class FolderChooserStub {
public:
    struct Call {
        std::wstring title;
        boost::filesystem::path initialFolder;
        UIWindow* owner;
    };

    FolderChooserStub()
    {
        DesktopDialogs dialogs;
        dialogs.chooseFolder = [this](const std::wstring& title, const boost::filesystem::path& initialFolder,
                                      UIWindow* owner) {
            calls.push_back({ title, initialFolder, owner });
            return answer;
        };
        setDesktopDialogs(std::move(dialogs));
    }
    FolderChooserStub(const FolderChooserStub&) = delete;
    FolderChooserStub& operator=(const FolderChooserStub&) = delete;
    ~FolderChooserStub() { setDesktopDialogs({}); }

    std::optional<boost::filesystem::path> answer;
    std::vector<Call> calls;
};

} // namespace vld::test
