#include "common/system/TaskQueue.h"

#include <boost/chrono/duration.hpp>
#include <boost/system/error_code.hpp>
#include <boost/thread/exceptions.hpp>
#include <boost/thread/lock_guard.hpp>

#include <utility>

namespace vld {

namespace {

// What the thread library raises when a thread joins itself.
[[noreturn]] void throwJoiningItself()
{
    throw boost::thread_resource_error(static_cast<int>(boost::system::errc::resource_deadlock_would_occur),
                                       "boost thread: trying joining itself");
}

} // namespace

TaskQueue::TaskQueue(bool autoStart, int idleMs)
    : autoStart(autoStart)
    , idleMs(idleMs)
{
    callback.event().then(tokens.getEventToken(), this, &TaskQueue::dispatchFinished);
}

TaskQueue::~TaskQueue()
{
    stop(false);
}

void TaskQueue::start()
{
    if (running)
        return;
    if (isWorkerThread())
        throwJoiningItself();
    boost::lock_guard<boost::mutex> lifecycle(lifecycleMutex);
    if (running)
        return;
    joinWorker();
    // Set before the thread starts, so the new worker does not end at once.
    running = true;
    boost::thread fresh;
    try {
        fresh = boost::thread(&TaskQueue::workerLoop, this);
    } catch (...) {
        running = false;
        throw;
    }
    boost::lock_guard<boost::mutex> lock(mutex);
    workerId = fresh.get_id();
    worker = std::move(fresh);
}

void TaskQueue::add(ptr<Task> task)
{
    bool mustStart = false;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        queue.push_back(std::move(task));
        mustStart = autoStart && !running;
        if (!mustStart)
            worker.interrupt();
    }
    // Starting may join an ending worker, which may still need the mutex once.
    if (mustStart)
        start();
}

void TaskQueue::stop(bool clear)
{
    if (isWorkerThread()) {
        requestStop();
        throwJoiningItself();
    }
    {
        boost::lock_guard<boost::mutex> lifecycle(lifecycleMutex);
        requestStop();
        joinWorker();
    }
    if (!clear)
        return;
    std::deque<ptr<Task>> droppedQueue;
    std::vector<ptr<Task>> droppedFinished;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        droppedQueue.swap(queue);
        droppedFinished.swap(finished);
    }
}

void TaskQueue::requestStop()
{
    boost::lock_guard<boost::mutex> lock(mutex);
    for (const ptr<Task>& task : queue)
        task->cancel();
    running = false;
    worker.interrupt();
}

bool TaskQueue::isWorkerThread()
{
    boost::lock_guard<boost::mutex> lock(mutex);
    return workerId == boost::this_thread::get_id();
}

void TaskQueue::joinWorker()
{
    boost::thread ending;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        ending = std::move(worker);
    }
    // Not under the mutex: the ending worker may still take it once before it
    // sees running cleared. Its id stays known until it has ended, so that a
    // step calling start or stop meanwhile is refused instead of waiting for
    // the lifecycle mutex.
    if (ending.joinable())
        ending.join();
    boost::lock_guard<boost::mutex> lock(mutex);
    workerId = boost::thread::id();
}

void TaskQueue::workerLoop()
{
    while (running) {
        ptr<Task> front;
        {
            boost::lock_guard<boost::mutex> lock(mutex);
            bool moved = false;
            while (!queue.empty() && hasEnded(queue.front()->getState())) {
                ptr<Task> ended = std::move(queue.front());
                queue.pop_front();
                if (cancelOnFailure && ended->getState() == TaskState::Failed) {
                    for (const ptr<Task>& waiting : queue) {
                        if (waiting->getState() != TaskState::Failed)
                            waiting->cancel();
                    }
                }
                finished.push_back(std::move(ended));
                moved = true;
            }
            if (moved)
                callback.requestCallback();
            if (!queue.empty())
                front = queue.front();
        }
        if (front) {
            // An interruption requested now waits for the next idle sleep.
            boost::this_thread::disable_interruption uninterrupted;
            front->run();
            continue;
        }
        try {
            boost::this_thread::sleep_for(boost::chrono::milliseconds(idleMs));
        } catch (const boost::thread_interrupted&) {
            // Woken for new work or to end.
        }
    }
}

void TaskQueue::dispatchFinished()
{
    std::vector<ptr<Task>> taken;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        taken.swap(finished);
    }
    for (const ptr<Task>& task : taken)
        task->finished.emit(*task);
    boost::lock_guard<boost::mutex> lock(mutex);
    if (autoStart && queue.empty()) {
        running = false;
        worker.interrupt();
    }
}

} // namespace vld
