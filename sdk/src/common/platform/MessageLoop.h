#pragma once
// The main thread's loop, serving windows, timers and posted calls. Loops
// nest: a modal window runs one inside the program's loop.
//
// Main thread only.

namespace vld {

class MessageLoop {
public:
    MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;
    ~MessageLoop();

    // Returns after quit() or quitAll(); at once when a quit of every loop
    // was requested while none ran.
    void run();
    // Ends this loop only.
    void quit();
    bool isRunning() const;

    // Ends every running loop, innermost first, so that a nested loop never
    // swallows the program's quit.
    static void quitAll();

private:
    struct Native;
    Native* native;
};

// Dispatches everything already waiting for the main thread, then returns.
void drainMessages();

} // namespace vld
