/*
 * Tests FileWatcher by driving pollWatchedFiles by hand and counting how often each watcher's
 * changed() fires. Modification times are set to fixed values with writeAt and last_write_time, so
 * every change is visible without waiting for the clock. The tests fix the rules for order: a
 * watch made inside a listener takes effect at the next poll, an unwatch during a poll silences
 * the watcher at once, and a second watcher on a path starts from that path's stored time. The
 * last test runs the same polling as a service on the main loop.
 */
#include "common/system/FileWatcher.h"

#include "support/MainLoop.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fstream>

using namespace vld;
namespace fs = boost::filesystem;

namespace {

class FileWatcherTest : public testing::Test {
protected:
    void SetUp() override { folder = test::makeScratchFolder("watch"); }

    fs::path file(const char* name) const { return folder / name; }

    // Sets the modification time explicitly, so a later change to another fixed time is seen even
    // within the same second.
    static void writeAt(const fs::path& path, std::time_t time)
    {
        std::ofstream(path.string()) << "x";
        fs::last_write_time(path, time);
    }

    // Counts the events a watcher receives.
    struct Counter {
        FileWatcher watcher;
        int count = 0;
        // token is handed to then() together with the listener and lives as long as the Counter.
        ptr<int> token = makePtr<int>();
        Counter() { watcher.changed().then(token, [this] { ++count; }); }
    };

    fs::path folder;
};

// A missing file fires nothing until it appears; after that, creation, removal and re-creation
// each fire once, and a poll with no change fires nothing.
TEST_F(FileWatcherTest, MissingFileFiresOnceWhenCreatedAndOnceWhenDeleted)
{
    Counter counter;
    counter.watcher.watch(file("a"));
    pollWatchedFiles();
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 0);
    writeAt(file("a"), 1'700'000'000);
    pollWatchedFiles();
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 1);
    fs::remove(file("a"));
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 2);
    writeAt(file("a"), 1'700'000'000);
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 3);
}

// The comparison is for difference, not order: moving the time back from 1'700'000'000 to
// 1'600'000'000 still fires.
TEST_F(FileWatcherTest, EarlierTimeFiresLikeALaterOne)
{
    writeAt(file("b"), 1'700'000'000);
    Counter counter;
    counter.watcher.watch(file("b"));
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 0);
    fs::last_write_time(file("b"), 1'600'000'000);
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 1);
}

// The time is taken when watch is called, not at the first poll, so a change in between fires.
TEST_F(FileWatcherTest, ChangeBetweenWatchAndFirstPollIsReported)
{
    writeAt(file("c"), 1'700'000'000);
    Counter counter;
    counter.watcher.watch(file("c"));
    fs::last_write_time(file("c"), 1'700'000'100);
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 1);
}

// second starts watching after the time moved to ...100 but before a poll, and it fires along with
// first, so a new watcher starts from the time the entry held.
TEST_F(FileWatcherTest, SecondWatcherTakesOverTheEntrysTime)
{
    writeAt(file("d"), 1'700'000'000);
    Counter first;
    first.watcher.watch(file("d"));
    pollWatchedFiles();
    fs::last_write_time(file("d"), 1'700'000'100);
    Counter second;
    second.watcher.watch(file("d"));
    pollWatchedFiles();
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
}

// trigger's listener unwatches both other watchers while the poll is running; neither the watcher
// on the same file nor the one on another file may hear that poll's change.
TEST_F(FileWatcherTest, WatcherUnwatchedByAListenerHearsNothingMoreInThatPoll)
{
    writeAt(file("e"), 1'700'000'000);
    writeAt(file("f"), 1'700'000'000);
    Counter sameEntry, laterEntry;
    FileWatcher trigger;
    int triggered = 0;
    auto token = makePtr<int>();
    trigger.changed().then(token, [&] {
        ++triggered;
        sameEntry.watcher.unwatch();
        laterEntry.watcher.unwatch();
    });
    trigger.watch(file("e"));
    sameEntry.watcher.watch(file("e"));
    laterEntry.watcher.watch(file("f"));
    pollWatchedFiles();
    fs::last_write_time(file("e"), 1'700'000'100);
    fs::last_write_time(file("f"), 1'700'000'100);
    pollWatchedFiles();
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(sameEntry.count, 0);
    EXPECT_EQ(laterEntry.count, 0);
}

// The watch made inside the listener misses the change to ...100 in that same poll; only the
// change to ...200 at the next poll fires.
TEST_F(FileWatcherTest, WatchFromAListenerTakesEffectAtTheNextPoll)
{
    writeAt(file("g"), 1'700'000'000);
    Counter counter;
    FileWatcher trigger;
    auto token = makePtr<int>();
    trigger.changed().then(token, [&] {
        // An empty path means the watcher is not watching yet, so only the first trigger registers
        // it.
        if (counter.watcher.getPath().empty())
            counter.watcher.watch(file("g"));
    });
    trigger.watch(file("g"));
    pollWatchedFiles();
    fs::last_write_time(file("g"), 1'700'000'100);
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 0);
    fs::last_write_time(file("g"), 1'700'000'200);
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 1);
}

// unwatch on a watcher that never watched does nothing, and a path watched twice gives one event
// per change, not two.
TEST_F(FileWatcherTest, WatchingTwiceRegistersOnceAndUnwatchingTheUnknownIsHarmless)
{
    FileWatcher never;
    never.unwatch();
    Counter counter;
    counter.watcher.watch(file("h"));
    counter.watcher.watch(file("h"));
    pollWatchedFiles();
    writeAt(file("h"), 1'700'000'000);
    pollWatchedFiles();
    EXPECT_EQ(counter.count, 1);
}

// There is no expectation: the test passes if polling after the Counter is destroyed neither
// crashes nor calls the freed listener.
TEST_F(FileWatcherTest, DestroyedWatcherIsForgotten)
{
    writeAt(file("i"), 1'700'000'000);
    auto counter = std::make_unique<Counter>();
    counter->watcher.watch(file("i"));
    pollWatchedFiles();
    counter.reset();
    fs::last_write_time(file("i"), 1'700'000'100);
    pollWatchedFiles();
}

// With a predicate that is always false, pumpUntil simply runs the loop for the given time. No
// event may arrive while the service is stopped, and restarting it picks up the change made in the
// meantime.
TEST_F(FileWatcherTest, ServicePollsOnTheMainLoopUntilStopped)
{
    test::StaticWindowScope window;
    Counter counter;
    counter.watcher.watch(file("j"));
    startFileWatcherService();
    test::pumpUntil([] { return false; }, 600);
    writeAt(file("j"), 1'700'000'000);
    EXPECT_TRUE(test::pumpUntil([&] { return counter.count == 1; }, 5000));
    stopFileWatcherService();
    fs::last_write_time(file("j"), 1'700'000'100);
    test::pumpUntil([] { return false; }, 1100);
    EXPECT_EQ(counter.count, 1);
    startFileWatcherService();
    EXPECT_TRUE(test::pumpUntil([&] { return counter.count == 2; }, 5000));
    stopFileWatcherService();
}

} // namespace
