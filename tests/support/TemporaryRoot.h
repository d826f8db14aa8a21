#pragma once
// A private folder that stands in for the whole machine: the program's root,
// the home folder and the XDG folders all point inside it.

#include <boost/filesystem/path.hpp>

namespace vld::test {

class TemporaryRoot {
public:
    TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;
    ~TemporaryRoot();

    const boost::filesystem::path& path() const { return root; }

    // Points VOSTRELIND_ROOT, HOME, TMPDIR and the XDG variables into this folder.
    void exportEnvironment() const;

private:
    boost::filesystem::path root;
};

// The root the test program was started in (made by the test main).
const TemporaryRoot& processRoot();

// A fresh, empty folder inside the process root.
boost::filesystem::path makeScratchFolder(const char* name);

} // namespace vld::test
