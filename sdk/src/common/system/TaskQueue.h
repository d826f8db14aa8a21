#pragma once
// Runs tasks strictly one after another, in the order they were added, on one
// worker thread of its own, and fires each ended task's `finished` on the main
// thread.
//
// The worker runs the front task step by step without pausing, and sleeps
// idleMs only while the queue is empty; adding a task cuts that sleep short.
// Steps run with thread interruption switched off, so stopping never breaks
// into one. With auto-start the first added task starts the worker, and the
// worker ends again once everything has been announced. With
// cancel-on-failure a failed task cancels everything still queued.
//
// add, start, stop and the setters may be called from any thread; the
// announcements run on the main thread. A task's step that calls stop or
// start on its own queue gets the thread library's resource-deadlock error
// instead of waiting for itself.

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/system/Task.h"
#include "common/system/ThreadCallback.h"

#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <deque>
#include <vector>

namespace vld {

class TaskQueue {
public:
    TaskQueue(bool autoStart, int idleMs);
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
    ~TaskQueue();

    // Does nothing while running.
    void start();
    void add(ptr<Task> task);
    // Cancels everything queued and waits for the step in progress. The queued
    // tasks stay (cancelled, unannounced) unless clear is given; a later start
    // announces them.
    void stop(bool clear);
    // As stop, without waiting for the worker.
    void requestStop();

    void setAutoStart(bool enabled) { autoStart = enabled; }
    void setCancelOnFailure(bool enabled) { cancelOnFailure = enabled; }

private:
    void workerLoop();
    // Main thread, through the callback.
    void dispatchFinished();
    bool isWorkerThread();
    // Under the lifecycle mutex.
    void joinWorker();

    EventTokenProvider tokens;
    std::atomic<bool> running{false};
    // Held across the join of a previous worker and the start of the next, so
    // that no second worker can start while the previous one still runs.
    // Never taken by the worker itself.
    boost::mutex lifecycleMutex;
    // Guards the handle below, the two lists and nothing else.
    boost::mutex mutex;
    boost::thread worker;
    boost::thread::id workerId;
    std::deque<ptr<Task>> queue;
    std::vector<ptr<Task>> finished;
    ThreadCallback callback;
    std::atomic<bool> autoStart;
    const int idleMs;
    std::atomic<bool> cancelOnFailure{false};
};

} // namespace vld
