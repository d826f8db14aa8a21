/*
 * run wraps one call of doRun, mapping cancellation and escaping exceptions onto the atomic state;
 * runToCompletion repeats it; applyCancellation, attached to finished in the constructor, rewrites
 * the state before other listeners see it.
 */
#include "common/system/Task.h"

#include "common/system/Utf8.h"

#include <boost/chrono/duration.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/thread/thread.hpp>

#include <exception>

namespace vld {

Task::Task()
{
    // First listener, so every later one sees a cancelled task as Cancelled.
    finished.then(this, &Task::applyCancellation);
}

// Listeners are not copied: the base and the finished event start empty, and each atomic is read
// once.
Task::Task(const Task& other)
    : SharedFromRaw()
    , state(other.state.load())
    , error(other.error)
    , cancelled(other.cancelled.load())
{
}

Task::~Task() = default;

void Task::cancel()
{
    cancelled = true;
}

void Task::run()
{
    // Running is set even when the task was cancelled before its first step, so it passes through
    // Running on its way to Cancelled.
    state = TaskState::Running;
    TaskState result = TaskState::Cancelled;
    if (!cancelled) {
        try {
            result = doRun();
        } catch (const std::exception& exception) {
            error = Error(L"Unexpected error.", {{L"Error", fromUtf8(exception.what())}});
            state = TaskState::Failed;
            return;
        } catch (const boost::exception& exception) {
            error = Error(L"Unexpected error: ", {{L"Error", fromUtf8(boost::diagnostic_information(exception))}});
            state = TaskState::Failed;
            return;
        } catch (...) {
            error = Error(L"Unexpected error");
            state = TaskState::Failed;
            return;
        }
    }
    // A cancel that arrived during the step wins over its result.
    state = cancelled ? TaskState::Cancelled : result;
}

void Task::runToCompletion()
{
    run();
    // The loop ends once a step returns anything but Running, or a cancel arrives, since run then
    // never leaves the state at Running.
    while (state == TaskState::Running) {
        try {
            boost::this_thread::sleep_for(boost::chrono::milliseconds(100));
        } catch (const boost::thread_interrupted&) {
            // An interruption only cuts the pause short.
        }
        run();
    }
}

void Task::setError(Error newError)
{
    error = std::move(newError);
}

void Task::applyCancellation()
{
    if (cancelled)
        state = TaskState::Cancelled;
}

} // namespace vld
