/*
 * Checks that TaskQueue runs task steps on a worker thread and announces each task's finished
 * signal on the main thread, in the order the tasks were added. The fixture keeps a static window
 * for the main loop and a token that each connection is tied to. listen records the name and final
 * state of every announcement, and each test then drives the loop with pumpUntil or pumpPending
 * until the expected count arrives. The cases cover ordering, waking an idle worker, failure with
 * and without cancel-on-failure, an auto-start worker that ends, stop with and without clear, a
 * step that stops its own queue, and adds from many threads.
 */
#include "common/system/TaskQueue.h"

#include "TestTasks.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace vld;
using namespace vld::test;

namespace {

// Members are set up in declaration order. The window exists before any connection is made, and
// announced and announcedStates are touched only by handlers that run on the main thread.
class TaskQueueTest : public testing::Test {
protected:
    // Records the task's announcement and checks that it comes on the main thread.
    void listen(const ptr<Task>& task, int name)
    {
        // The handler runs on whichever thread emits finished, and the EXPECT checks that this is
        // the thread the fixture was built on. The two vectors have no lock, so they depend on
        // that check holding.
        task->finished.connect(token, [this, name](Task& ended) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            announced.push_back(name);
            announcedStates.push_back(ended.getState());
        });
    }

    StaticWindowScope window;
    // Captured while the fixture is being constructed, which happens on the thread that runs the
    // test body and pumps the loop.
    const std::thread::id mainThread = std::this_thread::get_id();
    ptr<int> token = makePtr<int>();
    std::vector<int> announced;
    std::vector<TaskState> announcedStates;
};

TEST_F(TaskQueueTest, TasksRunAndAreAnnouncedInTheOrderAdded)
{
    // The first argument is false, so the queue does not start itself and start() must be called.
    // The idle sleep is one second.
    TaskQueue queue(false, 1000);
    queue.start();
    // Steps run on the worker, so ran needs a lock. announced is filled only on the main thread.
    std::mutex ranMutex;
    std::vector<int> ran;
    for (int name = 1; name <= 3; ++name) {
        // name is captured by value because the loop variable changes before the step runs.
        auto task = makePtr<FunctionTask>([&, name](FunctionTask&) {
            std::lock_guard lock(ranMutex);
            ran.push_back(name);
            return TaskState::Succeeded;
        });
        listen(task, name);
        queue.add(task);
    }
    ASSERT_TRUE(pumpUntil([&] { return announced.size() == 3; }));
    // After the three announcements, one more pump lets any extra or duplicate announcement
    // arrive, so the exact-list checks below would catch it.
    pumpPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(announced, (std::vector<int>{1, 2, 3}));
}

TEST_F(TaskQueueTest, AddedTaskWakesTheIdleWorkerAndStepsFollowWithoutPause)
{
    // With an idle sleep of ten minutes, any sleep between steps or a missed
    // wake-up would run past the test's deadline.
    TaskQueue queue(false, 600000);
    queue.start();
    // The first task proves the worker is running. After it, the queue has nothing to do and goes
    // idle.
    auto first = makeTask(TaskState::Succeeded);
    listen(first, 1);
    queue.add(first);
    ASSERT_TRUE(pumpUntil([&] { return announced.size() == 1; }));

    // steps() is incremented before the step runs, so the step returns Running at counts 1 and 2
    // and Succeeded at 3. Each extra step must follow the last without the ten-minute sleep.
    auto stepping = makePtr<FunctionTask>(
        [](FunctionTask& self) { return self.steps() < 3 ? TaskState::Running : TaskState::Succeeded; });
    listen(stepping, 2);
    queue.add(stepping);
    ASSERT_TRUE(pumpUntil([&] { return announced.size() == 2; }));
    pumpPending();
    EXPECT_EQ(stepping->steps(), 3);
    EXPECT_EQ(announced, (std::vector<int>{1, 2}));
}

// states lists the expected announced state of tasks 0, 1 and 2. laterSteps is how many times
// tasks 1 and 2 are expected to step.
struct FailureCase {
    const char* name;
    bool cancelOnFailure;
    std::array<TaskState, 3> states;
    int laterSteps;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const FailureCase& failureCase, std::ostream* out)
{
    *out << failureCase.name;
}

class TaskQueueFailure : public TaskQueueTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(TaskQueueFailure, FailureOfTheFirstTask)
{
    TaskQueue queue(false, 1000);
    // Set before any task is added or the queue is started, so it applies from the first failure.
    queue.setCancelOnFailure(GetParam().cancelOnFailure);
    const std::array tasks{makeTask(TaskState::Failed), makeTask(TaskState::Succeeded), makeTask(TaskState::Succeeded)};
    for (int name = 0; name < 3; ++name) {
        listen(tasks[name], name);
        queue.add(tasks[name]);
    }
    // Pumping before start shows that a queue that has not been started neither steps nor
    // announces anything.
    pumpPending();
    EXPECT_EQ(tasks[0]->steps(), 0) << "a queue that was never started ran a task";

    queue.start();
    ASSERT_TRUE(pumpUntil([&] { return announced.size() == 3; }));
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 2}));
    // With cancelOnFailure, the tasks after the failed one are announced as Cancelled and never
    // step (laterSteps 0). Without it, each runs once and succeeds.
    EXPECT_EQ(announcedStates, (std::vector<TaskState>(GetParam().states.begin(), GetParam().states.end())));
    EXPECT_EQ(tasks[1]->steps(), GetParam().laterSteps);
    EXPECT_EQ(tasks[2]->steps(), GetParam().laterSteps);
}

// The last argument names each instance after its case, for example
// Table/TaskQueueFailure.FailureOfTheFirstTask/cancelsTheRest.
INSTANTIATE_TEST_SUITE_P(
    Table, TaskQueueFailure,
    testing::Values(FailureCase{"cancelsTheRest", true, {TaskState::Failed, TaskState::Cancelled, TaskState::Cancelled}, 0},
                    FailureCase{"runsTheRest", false, {TaskState::Failed, TaskState::Succeeded, TaskState::Succeeded}, 1}),
    [](const auto& info) { return info.param.name; });

// thread_local starts at 0 on each new thread. If one worker ran both tasks, the second would
// record 2 and seen would be {1, 2} instead of {1, 1}.
TEST_F(TaskQueueTest, AutoStartWorkerEndsOnceAllIsAnnouncedAndANewOneStarts)
{
    // A worker that did not end would run the second task on the same thread.
    thread_local int tasksRunOnThisThread = 0;
    std::vector<int> seen;
    // Auto-start with a ten-minute idle sleep, so the worker has to end once everything is
    // announced, not sleep.
    TaskQueue queue(true, 600000);
    for (int name = 1; name <= 2; ++name) {
        auto task = makePtr<FunctionTask>([&seen](FunctionTask&) {
            seen.push_back(++tasksRunOnThisThread);
            return TaskState::Succeeded;
        });
        listen(task, name);
        queue.add(task);
        // Waits for each announcement before adding the next task, so the first worker has ended
        // by the time the second task arrives.
        ASSERT_TRUE(pumpUntil([&] { return announced.size() == static_cast<std::size_t>(name); }));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
}

TEST_F(TaskQueueTest, StopWaitsForTheStepAndKeepsTheCancelledTasksUntilTheNextStart)
{
    TaskQueue queue(false, 1000);
    queue.start();
    // The gate tells the main thread that the step is under way, so the stop below happens in the
    // middle of a step.
    Gate entered;
    std::atomic<bool> stepEnded = false;
    // The step spins until it is cancelled, so stop() has to cancel it and then wait for it to
    // return.
    auto running = makePtr<FunctionTask>([&](FunctionTask& self) {
        entered.open();
        pollUntil([&self] { return self.isCancelled(); });
        stepEnded = true;
        return TaskState::Succeeded;
    });
    auto waiting = makeTask(TaskState::Succeeded);
    listen(running, 1);
    listen(waiting, 2);
    queue.add(running);
    queue.add(waiting);
    ASSERT_TRUE(entered.wait());

    // stop(false) cancels the running and waiting tasks and returns only after the step has ended.
    // The step's Succeeded is overridden by the cancel, which leaves the state Cancelled.
    queue.stop(false);
    EXPECT_TRUE(stepEnded);
    EXPECT_EQ(running->getState(), TaskState::Cancelled);
    EXPECT_TRUE(waiting->isCancelled());
    // While stopped, the cancelled tasks stay in the queue unannounced.
    pumpPending();
    EXPECT_TRUE(announced.empty());

    // After a restart, both tasks are announced as Cancelled, and the waiting one is never
    // stepped.
    queue.start();
    ASSERT_TRUE(pumpUntil([&] { return announced.size() == 2; }));
    EXPECT_EQ(announcedStates, (std::vector<TaskState>{TaskState::Cancelled, TaskState::Cancelled}));
    EXPECT_EQ(waiting->steps(), 0);
}

TEST_F(TaskQueueTest, StopWithClearDropsEverythingUnannounced)
{
    TaskQueue queue(false, 1000);
    queue.start();
    auto done = makeTask(TaskState::Succeeded);
    Gate entered;
    auto running = makePtr<FunctionTask>([&entered](FunctionTask& self) {
        entered.open();
        pollUntil([&self] { return self.isCancelled(); });
        return TaskState::Succeeded;
    });
    auto waiting = makeTask(TaskState::Succeeded);
    // Weak pointers watch the tasks' lifetimes once the test's own strong references are dropped.
    const std::array<weakPtr<Task>, 3> held{done, running, waiting};
    listen(done, 1);
    listen(running, 2);
    listen(waiting, 3);
    queue.add(done);
    queue.add(running);
    queue.add(waiting);
    ASSERT_TRUE(entered.wait());
    // From here on, only the queue and anything it queued for the loop keep the tasks alive.
    done.reset();
    running.reset();
    waiting.reset();

    // stop(true) also drops done, whose announcement was never pumped. After it, no announcement
    // arrives, and every weak pointer has expired.
    queue.stop(true);
    pumpPending();
    EXPECT_TRUE(announced.empty());
    for (const weakPtr<Task>& task : held)
        EXPECT_TRUE(task.expired());
}

TEST_F(TaskQueueTest, StepThatStopsItsOwnQueueFailsInsteadOfWaitingForItself)
{
    // Held by unique_ptr so the queue can be destroyed while the test keeps the task to inspect.
    auto queue = std::make_unique<TaskQueue>(false, 1000);
    queue->start();
    Gate attempted;
    auto task = makePtr<FunctionTask>([&](FunctionTask&) {
        // The destructor opens the gate whether stop() returns or throws, so the wait below ends
        // in both cases.
        struct OpenOnExit {
            Gate& gate;
            ~OpenOnExit() { gate.open(); }
        } openOnExit{attempted};
        // Called on the worker thread. The expected outcome is an exception instead of a join of
        // the worker by itself, which the task records as Failed with "Unexpected error." and a
        // second error entry mentioning "trying joining itself".
        queue->stop(false);
        return TaskState::Succeeded;
    });
    queue->add(task);
    ASSERT_TRUE(attempted.wait());
    // Destroying the queue here, after the attempt, ends the worker before the task's state is
    // read.
    queue.reset();

    EXPECT_EQ(task->getState(), TaskState::Failed);
    EXPECT_EQ(task->getError().getMessage(), L"Unexpected error.");
    ASSERT_EQ(task->getError().getEntries().size(), 2u);
    EXPECT_NE(task->getError().getEntries()[1].second.find(L"trying joining itself"), std::wstring::npos);
}

// The parameter is the auto-start flag: true builds an auto-start queue, false one started once.
class TaskQueueStress : public TaskQueueTest, public testing::WithParamInterface<bool> {};

TEST_P(TaskQueueStress, TasksAddedFromManyThreadsAllFinishInPerThreadOrder)
{
    // 8 threads times 10000 tasks makes 80000 tasks that must all be announced.
    constexpr int threadCount = 8;
    constexpr int tasksPerThread = 10000;
    TaskQueue queue(GetParam(), 1000);
    if (!GetParam())
        queue.start();
    std::array<std::vector<int>, threadCount> ran;
    std::array<std::vector<int>, threadCount> finishedInOrder;
    std::size_t finishedCount = 0;

    std::vector<std::thread> adders;
    for (int thread = 0; thread < threadCount; ++thread) {
        adders.emplace_back([&, thread] {
            // Each adder keeps its own copy of token, so the connections made on its thread are
            // tied to the fixture's token.
            const ptr<int> lifetime = token;
            for (int sequence = 0; sequence < tasksPerThread; ++sequence) {
                auto task = makePtr<FunctionTask>([&ran, thread, sequence](FunctionTask&) {
                    ran[thread].push_back(sequence);
                    return TaskState::Succeeded;
                });
                // finished is announced on the main thread, so finishedCount and finishedInOrder
                // are changed only while the loop is pumped and need no lock.
                task->finished.connect(lifetime, [&, thread, sequence](Task&) {
                    finishedInOrder[thread].push_back(sequence);
                    ++finishedCount;
                });
                queue.add(task);
            }
        });
    }
    // Pumps while the adders are still adding, so announcements keep flowing. The second argument
    // is a larger limit than the other tests use. The adders are joined before the assert so that
    // no thread outlives the captured locals, even on failure.
    const bool allFinished = pumpUntil([&] { return finishedCount == threadCount * tasksPerThread; }, 100000);
    for (std::thread& adder : adders)
        adder.join();
    ASSERT_TRUE(allFinished) << finishedCount << " finished";

    // expected is 0, 1, ..., 9999. Each thread's tasks must step and be announced in exactly the
    // order that thread added them.
    std::vector<int> expected(tasksPerThread);
    for (int sequence = 0; sequence < tasksPerThread; ++sequence)
        expected[sequence] = sequence;
    for (int thread = 0; thread < threadCount; ++thread) {
        EXPECT_EQ(ran[thread], expected) << "thread " << thread;
        EXPECT_EQ(finishedInOrder[thread], expected) << "thread " << thread;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TaskQueueStress, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "autoStart" : "startedOnce"; });

} // namespace
