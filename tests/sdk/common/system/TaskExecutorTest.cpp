/*
 * Checks the two task executors. The background fixture records each error passed to its
 * ErrorHandler. Gated tasks hold their worker until the test opens the gate, so the test decides
 * when each task ends, and pumpUntil runs the main loop until the expected list state is reached.
 * The tests cover list retention until a task's end is announced, progress as a mean, failure
 * reporting and cancelling, stop, and destruction. A final test checks that ImmediateTaskExecutor
 * runs a task to completion within submit.
 */
#include "common/system/BackgroundTaskExecutor.h"
#include "common/system/ImmediateTaskExecutor.h"

#include "TestTasks.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vld;
using namespace vld::test;

namespace {

struct Report {
    Severity severity;
    std::wstring message;
};

class BackgroundTaskExecutorTest : public testing::Test {
protected:
    BackgroundTaskExecutorTest()
    {
        // Each report keeps its severity and message so tests can check how many were made and
        // what they said.
        errorHandler->errorReported().connect(token, [this](Severity severity, const Error& error) {
            reports.push_back({severity, error.getMessage()});
        });
    }

    // The task captures the gate by reference, so the gate must outlive the task's run.
    ptr<FunctionTask> gatedTask(Gate& gate, TaskState result)
    {
        return makePtr<FunctionTask>([&gate, result](FunctionTask&) {
            gate.wait();
            return result;
        });
    }

    // The comparison is by pointer and by order, so the list must hold the same tasks in
    // submission order.
    bool listIs(const std::vector<ptr<InstallerTask>>& expected) { return executor->getTasks() == expected; }

    StaticWindowScope window;
    ptr<int> token = makePtr<int>();
    ptr<ErrorHandler> errorHandler = makePtr<ErrorHandler>();
    std::vector<Report> reports;
    // Declared last, the executor is destroyed first, before the reports, handler and token its
    // callbacks use.
    ptr<BackgroundTaskExecutor> executor = makePtr<BackgroundTaskExecutor>(errorHandler);
};

TEST_F(BackgroundTaskExecutorTest, ListsEachTaskUntilItHasBeenAnnounced)
{
    Gate gates[3];
    const std::vector<ptr<InstallerTask>> tasks{gatedTask(gates[0], TaskState::Succeeded),
                                                gatedTask(gates[1], TaskState::Succeeded),
                                                gatedTask(gates[2], TaskState::Succeeded)};
    std::size_t listedForEarlyListener = 0;
    // Connected before submit, this listener runs while the task is still listed; the one
    // connected after submit runs after the executor has removed it.
    tasks[0]->finished.connect(token, [&](Task&) { listedForEarlyListener = executor->getTasks().size(); });
    for (const ptr<InstallerTask>& task : tasks)
        executor->submit(task);
    std::size_t listedForLateListener = 0;
    tasks[0]->finished.connect(token, [&](Task&) { listedForLateListener = executor->getTasks().size(); });
    EXPECT_TRUE(listIs(tasks));

    gates[0].open();
    // The task ends on its worker thread but leaves the list only once its end is announced on the
    // main loop.
    ASSERT_TRUE(pumpUntil([&] { return executor->getTasks().size() == 2; }));
    EXPECT_TRUE(listIs({tasks[1], tasks[2]}));
    EXPECT_EQ(listedForEarlyListener, 3u);
    EXPECT_EQ(listedForLateListener, 2u);

    gates[1].open();
    gates[2].open();
    ASSERT_TRUE(pumpUntil([&] { return executor->getTasks().empty(); }));
    EXPECT_TRUE(reports.empty());
}

struct ProgressCase {
    const char* name;
    std::vector<float> progress;
    float mean;
};

void PrintTo(const ProgressCase& progressCase, std::ostream* out)
{
    *out << progressCase.name;
}

class BackgroundTaskExecutorProgress : public BackgroundTaskExecutorTest,
                                       public testing::WithParamInterface<ProgressCase> {};

TEST_P(BackgroundTaskExecutorProgress, IsTheMeanOverTheListedTasks)
{
    // Nothing leaves the list while the main loop does not run.
    for (float progress : GetParam().progress)
        executor->submit(makePtr<FunctionTask>([](FunctionTask&) { return TaskState::Succeeded; }, progress));
    // The mean is the sum over the listed tasks divided by their count. For example, (0.5 + 0 + 0)
    // / 3 is about 0.167, and an empty list gives 0.
    EXPECT_FLOAT_EQ(executor->getProgress(), GetParam().mean);
}

INSTANTIATE_TEST_SUITE_P(Table, BackgroundTaskExecutorProgress,
                         testing::Values(ProgressCase{"empty", {}, 0.0f},
                                         ProgressCase{"oneOfThreeHalfway", {0.5f, 0.0f, 0.0f}, 0.5f / 3.0f},
                                         ProgressCase{"allDone", {1.0f, 1.0f}, 1.0f}),
                         [](const auto& info) { return info.param.name; });

TEST_F(BackgroundTaskExecutorTest, FailureWithCancelOnFailureIsReportedOnceAndCancelsTheRest)
{
    // With cancel-on-failure set, one failure cancels the tasks still queued behind it.
    executor->getTaskQueue()->setCancelOnFailure(true);
    Gate gate;
    auto failing = makePtr<FunctionTask>([&gate](FunctionTask& self) {
        gate.wait();
        self.setError(Error(L"Package damaged"));
        return TaskState::Failed;
    });
    const auto second = makeTask(TaskState::Succeeded);
    const auto third = makeTask(TaskState::Succeeded);
    executor->submit(failing);
    executor->submit(second);
    executor->submit(third);
    gate.open();
    ASSERT_TRUE(pumpUntil([&] { return executor->getTasks().empty(); }));

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].severity, Severity::Recoverable);
    EXPECT_EQ(reports[0].message, L"Package damaged");
    EXPECT_EQ(second->getState(), TaskState::Cancelled);
    EXPECT_EQ(third->getState(), TaskState::Cancelled);
    // Zero steps between the two shows the cancelled tasks never ran.
    EXPECT_EQ(second->steps() + third->steps(), 0);
}

TEST_F(BackgroundTaskExecutorTest, TaskCancelledWhileRunningIsNotReportedWhenItsStepFails)
{
    Gate entered;
    auto task = makePtr<FunctionTask>([&entered](FunctionTask& self) {
        entered.open();
        // The step spins until it is cancelled and then fails; the state becomes Cancelled and its
        // error is not reported.
        pollUntil([&self] { return self.isCancelled(); });
        self.setError(Error(L"Interrupted transfer"));
        return TaskState::Failed;
    });
    executor->submit(task);
    ASSERT_TRUE(entered.wait());
    task->cancel();
    ASSERT_TRUE(pumpUntil([&] { return executor->getTasks().empty(); }));
    EXPECT_EQ(task->getState(), TaskState::Cancelled);
    EXPECT_TRUE(reports.empty());
}

TEST_F(BackgroundTaskExecutorTest, StopCancelsAndKeepsTheTasksListed)
{
    Gate entered;
    auto running = makePtr<FunctionTask>([&entered](FunctionTask& self) {
        entered.open();
        pollUntil([&self] { return self.isCancelled(); });
        return TaskState::Succeeded;
    });
    const auto waiting = makeTask(TaskState::Succeeded);
    executor->submit(running);
    executor->submit(waiting);
    ASSERT_TRUE(entered.wait());
    executor->stop();
    // Once pending events are pumped, both tasks are still listed: stop cancels them but does not
    // announce their end.
    pumpPending();
    EXPECT_TRUE(listIs({running, waiting}));
    EXPECT_EQ(running->getState(), TaskState::Cancelled);
    EXPECT_EQ(waiting->steps(), 0);
}

TEST_F(BackgroundTaskExecutorTest, DestroyedExecutorLeavesEndedTasksUnannounced)
{
    const auto task = makeTask(TaskState::Failed);
    int heard = 0;
    task->finished.connect(token, [&heard](Task&) { ++heard; });
    executor->submit(task);
    ASSERT_TRUE(pollUntil([&task] { return hasEnded(task->getState()); }));
    // The task has ended on its worker, but the executor is dropped before the main loop announces
    // it, so nothing fires afterwards.
    executor.reset();
    pumpPending();
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(reports.empty());
}

TEST(ImmediateTaskExecutor, RunsToCompletionAndFiresBeforeSubmitReturns)
{
    ImmediateTaskExecutor executor;
    auto task = makePtr<FunctionTask>([](FunctionTask& self) {
        // Returning Running asks for another step; the task fails once steps() reaches 2.
        if (self.steps() < 2)
            return TaskState::Running;
        self.setError(Error(L"No space left"));
        return TaskState::Failed;
    });
    bool heard = false;
    const ptr<int> token = makePtr<int>();
    // Inside finished, the task has already left the list and progress reads 1.0.
    task->finished.connect(token, [&](Task& ended) {
        heard = true;
        EXPECT_EQ(ended.getState(), TaskState::Failed);
        EXPECT_TRUE(executor.getTasks().empty());
        EXPECT_EQ(executor.getProgress(), 1.0f);
    });
    executor.submit(task);
    // heard is set before submit returns, so the run and the announcement both happen on the
    // calling thread.
    EXPECT_TRUE(heard);
    EXPECT_EQ(task->steps(), 2);
    EXPECT_EQ(task->getError().getMessage(), L"No space left");
    EXPECT_TRUE(executor.getTasks().empty());
    EXPECT_EQ(executor.getProgress(), 1.0f);
}

} // namespace
