/*
 * Checks Task's run and error handling through ScriptedTask, which calls one step function from
 * its list on each run. A table of steps checks the state after run() and again after finished is
 * emitted, together with the error message and any "Error" entry. Further tests cover where
 * exception errors are located, a cancel before the first run, runToCompletion with and without a
 * cancel from another thread, and what a copy keeps.
 */
#include "common/system/Task.h"

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vld;

namespace {

// A task whose steps are given as a list of functions; the last one repeats.
class ScriptedTask : public Task {
public:
    using Step = std::function<TaskState(ScriptedTask&)>;

    // steps must not be empty, because doRun indexes steps.size() - 1.
    explicit ScriptedTask(std::vector<Step> steps)
        : steps(std::move(steps))
    {
    }

    int calls() const { return callCount; }

protected:
    TaskState doRun() override
    {
        // The index stops at the last step, so that step repeats. With two steps, calls 0, 1, 2
        // and 3 use steps 0, 1, 1 and 1.
        const std::size_t index = std::min<std::size_t>(callCount, steps.size() - 1);
        ++callCount;
        return steps[index](*this);
    }

private:
    std::vector<Step> steps;
    int callCount = 0;
};

// Used with std::bind_front to make a step that returns a fixed state.
TaskState returns(TaskState state, ScriptedTask&)
{
    return state;
}

// Derives only from boost::exception, not std::exception. The table expects it to yield
// "Unexpected error: " with the boost detail "bad header" in the Error entry.
struct BoostOnlyFailure : virtual boost::exception {};
using FailureDetail = boost::error_info<struct FailureDetailTag, std::string>;

struct StepCase {
    const char* name;
    ScriptedTask::Step step;
    // afterRun is the state right after run(). afterFinished is the state after finished is
    // emitted, which differs only for cancelledWhileThrowing.
    TaskState afterRun;
    TaskState afterFinished;
    std::wstring message;
    // Empty: no "Error" entry expected; else a text the entry must contain.
    std::wstring errorEntry;
};

void PrintTo(const StepCase& stepCase, std::ostream* out)
{
    *out << stepCase.name;
}

class TaskStep : public testing::TestWithParam<StepCase> {};

TEST_P(TaskStep, EndsInTheExpectedStateWithTheExpectedError)
{
    auto task = makePtr<ScriptedTask>(std::vector<ScriptedTask::Step>{GetParam().step});
    task->run();
    EXPECT_EQ(task->getState(), GetParam().afterRun);
    EXPECT_EQ(task->getError().getMessage(), GetParam().message);
    const ErrorContext& entries = task->getError().getEntries();
    // Looks for the error entry whose key is "Error". For a thrown exception, that entry carries
    // the exception's text.
    const auto errorEntry = std::find_if(entries.begin(), entries.end(),
                                         [](const ErrorEntry& entry) { return entry.first == L"Error"; });
    if (GetParam().errorEntry.empty()) {
        EXPECT_EQ(errorEntry, entries.end());
    } else {
        ASSERT_NE(errorEntry, entries.end());
        EXPECT_NE(errorEntry->second.find(GetParam().errorEntry), std::wstring::npos) << errorEntry->second;
    }
    // finished is emitted by hand here, with no queue involved, to check how an emit changes the
    // state.
    task->finished.emit(*task);
    EXPECT_EQ(task->getState(), GetParam().afterFinished);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaskStep,
    testing::Values(
        StepCase{"succeeds", std::bind_front(returns, TaskState::Succeeded), TaskState::Succeeded,
                 TaskState::Succeeded, L"", L""},
        StepCase{"wantsAnotherStep", std::bind_front(returns, TaskState::Running), TaskState::Running,
                 TaskState::Running, L"", L""},
        StepCase{"failsWithItsOwnError",
                 [](ScriptedTask& task) {
                     // An error set by the step itself becomes the message, with no "Error" entry
                     // added.
                     task.setError(Error(L"Disk full"));
                     return TaskState::Failed;
                 },
                 TaskState::Failed, TaskState::Failed, L"Disk full", L""},
        StepCase{"throwsStdException",
                 [](ScriptedTask&) -> TaskState { throw std::runtime_error("caf\xC3\xA9 closed"); },
                 TaskState::Failed, TaskState::Failed, L"Unexpected error.", L"caf\u00E9 closed"},
        StepCase{"throwsBoostException",
                 [](ScriptedTask&) -> TaskState { throw BoostOnlyFailure() << FailureDetail("bad header"); },
                 TaskState::Failed, TaskState::Failed, L"Unexpected error: ", L"bad header"},
        StepCase{"throwsSomethingElse", [](ScriptedTask&) -> TaskState { throw 42; }, TaskState::Failed,
                 TaskState::Failed, L"Unexpected error", L""},
        StepCase{"cancelledWhileSucceeding",
                 [](ScriptedTask& task) {
                     // A cancel during the step turns its Succeeded into Cancelled, with no error.
                     task.cancel();
                     return TaskState::Succeeded;
                 },
                 TaskState::Cancelled, TaskState::Cancelled, L"", L""},
        StepCase{"cancelledWhileThrowing",
                 [](ScriptedTask& task) -> TaskState {
                     // A cancel followed by a throw leaves the task Failed after run(), but
                     // Cancelled once finished is emitted, while the error stays.
                     task.cancel();
                     throw std::runtime_error("late");
                 },
                 TaskState::Failed, TaskState::Cancelled, L"Unexpected error.", L"late"}),
    [](const auto& info) { return info.param.name; });

TEST(Task, ExceptionErrorIsLocatedInTheRunner)
{
    auto task = makePtr<ScriptedTask>(
        std::vector<ScriptedTask::Step>{[](ScriptedTask&) -> TaskState { throw std::logic_error("x"); }});
    task->run();
    // The error's file is the source where the exception was caught, Task.cpp, not the test that
    // threw it.
    EXPECT_TRUE(shortSourcePath(task->getError().getFile()).ends_with("Task.cpp"))
        << task->getError().getFile();
}

TEST(Task, CancelledBeforeItsFirstRunNeverSteps)
{
    auto task = makePtr<ScriptedTask>(std::vector<ScriptedTask::Step>{std::bind_front(returns, TaskState::Succeeded)});
    // Cancelled before run(): run() must not call the step at all (calls stays 0) and records no
    // error.
    task->cancel();
    task->run();
    EXPECT_EQ(task->calls(), 0);
    EXPECT_EQ(task->getState(), TaskState::Cancelled);
    EXPECT_TRUE(task->getError().isEmpty());
}

TEST(Task, RunToCompletionStepsUntilTheTaskHasEnded)
{
    const ScriptedTask::Step again = std::bind_front(returns, TaskState::Running);
    auto task = makePtr<ScriptedTask>(
        std::vector<ScriptedTask::Step>{again, again, again, std::bind_front(returns, TaskState::Succeeded)});
    task->runToCompletion();
    EXPECT_EQ(task->calls(), 4);
    EXPECT_EQ(task->getState(), TaskState::Succeeded);
}

TEST(Task, RunToCompletionEndsAtTheNextStepAfterACancel)
{
    // The promise makes the canceller wait until the first step has run. The second step returns
    // Running forever because the last step repeats, so the loop ends only because of the cancel.
    std::promise<void> firstStep;
    auto task = makePtr<ScriptedTask>(std::vector<ScriptedTask::Step>{
        [&firstStep](ScriptedTask&) {
            firstStep.set_value();
            return TaskState::Running;
        },
        std::bind_front(returns, TaskState::Running)});
    std::thread canceller([&firstStep, task] {
        firstStep.get_future().wait();
        task->cancel();
    });
    task->runToCompletion();
    canceller.join();
    EXPECT_EQ(task->getState(), TaskState::Cancelled);
}

TEST(Task, CopyKeepsTheResultButNoListeners)
{
    auto task = makePtr<ScriptedTask>(std::vector<ScriptedTask::Step>{[](ScriptedTask& self) {
        self.setError(Error(L"Disk full"));
        return TaskState::Failed;
    }});
    int heard = 0;
    const ptr<int> token = makePtr<int>();
    task->finished.connect(token, [&heard](Task&) { ++heard; });
    task->run();

    // A copy keeps the state and the error but starts with no listeners.
    const ScriptedTask copy(*task);
    EXPECT_EQ(copy.getState(), TaskState::Failed);
    EXPECT_EQ(copy.getError().getMessage(), L"Disk full");
    EXPECT_EQ(copy.finished.listenerCount(), 0u);
    // The original still has its listeners. The count of two includes one more than the test
    // connected.
    EXPECT_EQ(task->finished.listenerCount(), 2u);
}

} // namespace
