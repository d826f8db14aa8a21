#pragma once
// The unit of background work: a task does its work in steps.
//
// doRun performs one step on the runner's thread (a queue's worker, or the
// caller of runToCompletion) and says whether it wants another call. run wraps
// a step: it honours cancellation and turns any escaping exception into the
// task's Error, so runners never see exceptions. The runner fires `finished`
// on the main thread once the task has ended; a cancelled task reads as
// Cancelled to every listener, whatever its last step returned.
//
// cancel and getState may be called from any thread while a step runs; the
// Error is read only after the task has ended.

#include "common/system/Error.h"
#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/system/TaskState.h"

#include <atomic>

namespace vld {

class Task : public SharedFromRaw {
public:
    Task();
    // Keeps the state and the Error to be read later; the copy has no
    // listeners and is never run.
    Task(const Task& other);
    Task& operator=(const Task&) = delete;
    virtual ~Task();

    // Does not break into a running step: long steps poll isCancelled.
    virtual void cancel();
    bool isCancelled() const { return cancelled.load(); }

    void run();
    // Runs the task on the calling thread until it has ended, 100 ms between
    // steps. Fires nothing.
    void runToCompletion();

    TaskState getState() const { return state.load(); }
    const Error& getError() const { return error; }
    void setError(Error newError);

    Event<Task&> finished;

protected:
    // One step: Running for another call, Succeeded, or Failed after setError.
    virtual TaskState doRun() = 0;

private:
    void applyCancellation();

    std::atomic<TaskState> state{TaskState::NotStarted};
    Error error;
    std::atomic<bool> cancelled{false};
};

} // namespace vld
