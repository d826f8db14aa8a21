#pragma once
// The desktop clipboard as another X client meets it: xclip reads and writes
// it while the test's main loop keeps serving our windows' selection requests.

#include <string>

typedef struct _XDisplay Display;

namespace vld::test {

class ClipboardPeer {
public:
    ClipboardPeer();
    ClipboardPeer(const ClipboardPeer&) = delete;
    ClipboardPeer& operator=(const ClipboardPeer&) = delete;
    ~ClipboardPeer();

    // The clipboard's text as xclip receives it.
    std::string read();

    // Makes xclip the owner of the clipboard, holding text for one paste.
    // xclip's foreground process returns before its background copy owns the
    // selection, so this waits (bounded) until the owner has changed; false
    // when it never did.
    bool write(const std::string& text);

private:
    unsigned long owner() const;

    Display* display;
};

} // namespace vld::test
