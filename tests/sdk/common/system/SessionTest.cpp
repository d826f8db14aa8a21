/*
 * Checks how the session is kept on disk and in memory. It covers the JSON written with a fixed
 * key order, the parse rules for required and optional keys, and change announcements from update
 * and clear. It also covers a file that cannot be replaced, following another process's writes
 * through pollWatchedFiles, and moving a damaged file aside at start-up. The last tests cover
 * concurrent writers serialized by a machine-wide mutex. SetUp leaves no session file, so each
 * test starts from nothing, and TearDown drops the singleton a test may have created.
 */
#include "common/system/Session.h"

#include "common/platform/ProcessMutex.h"
#include "common/system/PathLayout.h"
#include "support/ChildProcess.h"
#include "support/DeepJson.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

// read_json throws on malformed text, so the failure test below can feed literal JSON straight
// into Session::parse.
pt::ptree json(const std::string& text)
{
    std::istringstream in(text);
    pt::ptree tree;
    pt::read_json(in, tree);
    return tree;
}

class SessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(PathLayout::get().dataFolder);
        // Removing the file makes every test start as a first run, with no stored session to load.
        fs::remove(sessionFilePath());
    }
    // Releasing the singleton keeps one test's session and file watch from reaching into the next
    // test.
    void TearDown() override { releaseSessionSingleton(); }
};

TEST_F(SessionTest, EmptySessionIsStoredAsTwoEmptyStrings)
{
    ptr<Session> session(new Session);
    session->save();
    // An empty user list is written as the string "" rather than an empty array, and parse turns
    // that string back into no users.
    EXPECT_EQ(readFile(sessionFilePath()), "{\n    \"id\": \"\",\n    \"users\": \"\"\n}\n");
    pt::ptree tree;
    session->readFile(tree);
    const auto parsed = Session::parse(tree);
    EXPECT_TRUE(parsed->getUsers().empty());
    EXPECT_EQ(parsed->getSessionId(), L"");
}

TEST_F(SessionTest, WritesKeysInTheirOrderAndReadsThemBack)
{
    ptr<Session> session(new Session);
    session->setSessionId(L"s-1");
    // The written JSON shows the field order of the initializer: name, then email, then id.
    session->addUser({ L"Jos\u00E9", L"jose@example.test", L"42" });
    session->save();
    // Users become an array of objects with the keys email, name and id, in that order, and the
    // wide é is stored as its two UTF-8 bytes.
    EXPECT_EQ(readFile(sessionFilePath()),
        "{\n"
        "    \"id\": \"s-1\",\n"
        "    \"users\": [\n"
        "        {\n"
        "            \"email\": \"jose@example.test\",\n"
        "            \"name\": \"Jos\xC3\xA9\",\n"
        "            \"id\": \"42\"\n"
        "        }\n"
        "    ]\n"
        "}\n");
    pt::ptree tree;
    session->readFile(tree);
    EXPECT_EQ(Session::parse(tree)->getUsers(), session->getUsers());
}

// name becomes the test's suffix through the instantiation's name generator, and users is the user
// count parse should give.
struct ParseCase {
    const char* name;
    const char* json;
    std::size_t users;
};

class SessionParse : public testing::TestWithParam<ParseCase> { };

TEST_P(SessionParse, OptionalUsers)
{
    EXPECT_EQ(Session::parse(json(GetParam().json))->getUsers().size(), GetParam().users);
}

// A missing users key, the empty string and an empty array all give zero users, and keys that
// parse does not read are skipped.
INSTANTIATE_TEST_SUITE_P(Table, SessionParse,
    testing::Values(ParseCase { "usersMissing", R"({"id": "x"})", 0 },
        ParseCase { "usersString", R"({"id": "x", "users": ""})", 0 },
        ParseCase { "usersEmptyArray", R"({"id": "x", "users": []})", 0 },
        ParseCase {
            "extraKeysIgnored", R"({"id": "x", "more": 1, "users": [{"email": "a", "name": "b", "x": 1}]})", 1 }),
    [](const auto& info) { return info.param.name; });

TEST(SessionParseFailure, RequiredKeysMissing)
{
    // A missing id, or a user without email or name, throws ptree_error, while a user's id is
    // optional and defaults to empty.
    EXPECT_THROW(Session::parse(json(R"({"users": []})")), pt::ptree_error);
    EXPECT_THROW(Session::parse(json(R"({"id": "x", "users": [{"name": "b"}]})")), pt::ptree_error);
    EXPECT_THROW(Session::parse(json(R"({"id": "x", "users": [{"email": "a"}]})")), pt::ptree_error);
    EXPECT_EQ(Session::parse(json(R"({"id": "x", "users": [{"email": "a", "name": "b"}]})"))->getUsers()[0].id, L"");
}

TEST_F(SessionTest, LogOutWithoutAFileWritesTheEmptySessionAndAnnouncesIt)
{
    // SetUp removed the file, so the singleton starts from an empty session.
    createSessionSingleton();
    int changes = 0;
    auto token = makePtr<int>();
    getSessionSingleton()->changed().then(token, [&] { ++changes; });
    // clear writes and announces even when there was nothing stored to clear.
    getSessionSingleton()->clear();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(readFile(sessionFilePath()), "{\n    \"id\": \"\",\n    \"users\": \"\"\n}\n");
}

TEST_F(SessionTest, UpdateWithItselfWritesAndAnnounces)
{
    ptr<Session> session(new Session);
    session->setSessionId(L"same");
    int changes = 0;
    auto token = makePtr<int>();
    session->changed().then(token, [&] { ++changes; });
    // update does not compare against the current contents, so updating with the session itself
    // still saves and fires changed once.
    session->update(*session);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(readFile(sessionFilePath()).find("\"same\""), std::string::npos);
}

// A folder with content in place of the file stops its replacement, for root
// too. The main thread's take-over and log-out go on with the session in
// memory and log the failed write; assign, for callers that must know, throws.
TEST_F(SessionTest, AFileThatCannotBeReplacedLeavesTheSessionInMemory)
{
    createSessionSingleton();
    const ptr<Session> session = getSessionSingleton();
    fs::create_directories(sessionFilePath() / "occupied");
    int changes = 0;
    auto token = makePtr<int>();
    session->changed().then(token, [&] { ++changes; });
    ptr<Session> reply(new Session);
    reply->setSessionId(L"secret-2");
    reply->addUser({ L"Ann", L"ann@example.test", L"7" });
    LogCapture log;

    // The failed save does not undo the update: the new id and users stay in memory and the change
    // is still announced.
    session->update(*reply);
    EXPECT_EQ(session->getSessionId(), L"secret-2");
    EXPECT_EQ(session->getUsers(), reply->getUsers());
    EXPECT_EQ(changes, 1);

    session->clear();
    EXPECT_EQ(session->getSessionId(), L"");
    EXPECT_TRUE(session->getUsers().empty());
    EXPECT_EQ(changes, 2);

    const std::vector<std::wstring> warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 2u);
    for (const std::wstring& line : warnings) {
        EXPECT_TRUE(line.starts_with(L"Could not store the session: ")) << line;
        EXPECT_NE(line.find(L"Could not replace file."), std::wstring::npos) << line;
        // The warning holds the failure message but never the session id, which is kept out of the
        // log.
        EXPECT_EQ(line.find(L"secret-2"), std::wstring::npos) << line;
    }
    // Unlike update and clear, assign reports the failed write to its caller by throwing.
    EXPECT_THROW(session->assign(*reply), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(sessionFilePath() / "occupied"));
    // The folder has content, so it must be removed with remove_all before the next SetUp's
    // fs::remove, which would fail on a non-empty folder.
    fs::remove_all(sessionFilePath());
}

TEST_F(SessionTest, LoadFollowsAnotherProcessWithoutWritingBack)
{
    // A user without an id is accepted, so this file loads as a live session with one user.
    writeFile(sessionFilePath(), R"({"id": "first", "users": [{"email": "a@x.test", "name": "A"}]})");
    createSessionSingleton();
    ptr<Session> session = getSessionSingleton();
    EXPECT_EQ(session->getSessionId(), L"first");
    ASSERT_EQ(session->getUsers().size(), 1u);
    int changes = 0;
    auto token = makePtr<int>();
    session->changed().then(token, [&] { ++changes; });

    // The helper's arguments give the session id, the number of users and the number of saves; it
    // must exit with 0.
    ASSERT_EQ(test::waitForExit(test::startHelper("session_writer", { "second", "2", "1" })), 0);
    const std::string written = readFile(sessionFilePath());
    // Moving the timestamp well ahead makes the poll see a change even if the helper's write fell
    // within the same clock tick.
    fs::last_write_time(sessionFilePath(), std::time(nullptr) + 10);
    pollWatchedFiles();
    EXPECT_EQ(session->getSessionId(), L"second");
    EXPECT_EQ(session->getUsers().size(), 2u);
    EXPECT_EQ(changes, 1);
    // Following another process's write only reloads the file; it does not save it again.
    EXPECT_EQ(readFile(sessionFilePath()), written);

    // A newer timestamp over the same content announces nothing more, since the reloaded session
    // matches the one in memory.
    fs::last_write_time(sessionFilePath(), std::time(nullptr) + 20);
    pollWatchedFiles();
    EXPECT_EQ(changes, 1);
}

TEST_F(SessionTest, DamagedFileAtStartUpIsKeptAsideAndTheSessionStartsEmpty)
{
    // Unreadable text at start-up is renamed to the session path plus ".bad", and the session
    // begins empty.
    writeFile(sessionFilePath(), "not json");
    createSessionSingleton();
    ASSERT_TRUE(getSessionSingleton());
    EXPECT_EQ(getSessionSingleton()->getSessionId(), L"");
    EXPECT_FALSE(fs::exists(sessionFilePath()));
    EXPECT_EQ(readFile(sessionFilePath().string() + ".bad"), "not json");
    releaseSessionSingleton();

    // Valid JSON without the required id counts as damaged too, and it is moved aside in the same
    // way.
    writeFile(sessionFilePath(), R"({"users": []})");
    createSessionSingleton();
    EXPECT_TRUE(fs::exists(sessionFilePath().string() + ".bad"));
    EXPECT_FALSE(fs::exists(sessionFilePath()));
}

TEST_F(SessionTest, DeeplyNestedFileIsDamagedLikeAnyOther)
{
    // 200'000 nested arrays are handled like any other unreadable file: moved aside byte for byte,
    // with an empty session.
    const std::string deep = withDeepArray(R"("id": "deep", "users": "")", 200'000);
    writeFile(sessionFilePath(), deep);
    createSessionSingleton();
    ASSERT_TRUE(getSessionSingleton());
    EXPECT_EQ(getSessionSingleton()->getSessionId(), L"");
    EXPECT_EQ(readFile(sessionFilePath().string() + ".bad"), deep);
}

TEST_F(SessionTest, LaterDamageByHandKeepsTheSession)
{
    writeFile(sessionFilePath(), R"({"id": "kept"})");
    createSessionSingleton();
    // Only start-up moves a damaged file aside; a broken file seen by a later poll leaves the
    // loaded session and its id untouched.
    writeFile(sessionFilePath(), "{ broken");
    fs::last_write_time(sessionFilePath(), std::time(nullptr) + 10);
    pollWatchedFiles();
    EXPECT_EQ(getSessionSingleton()->getSessionId(), L"kept");
}

TEST_F(SessionTest, StartedWithoutAFileItDoesNotFollowLaterWrites)
{
    // With no file at creation the session watches nothing, so the save from another Session and
    // the later timestamp change are both ignored.
    createSessionSingleton();
    ptr<Session> other(new Session);
    other->setSessionId(L"elsewhere");
    other->save();
    pollWatchedFiles();
    fs::last_write_time(sessionFilePath(), std::time(nullptr) + 10);
    pollWatchedFiles();
    EXPECT_EQ(getSessionSingleton()->getSessionId(), L"");
}

TEST_F(SessionTest, EightProcessesSavingAtOnceNeverLeaveAMixedFile)
{
    // A few saves each: the lock is not fair, and a writer that keeps losing it
    // to seven tight loops on a loaded machine gives up after its attempts.
    std::vector<int> writers;
    for (int w = 0; w < 8; ++w)
        writers.push_back(test::startHelper("session_writer", { "writer-" + std::to_string(w), "20", "5" }));
    // The reader is a separate Session, not the singleton, so reading never triggers a reload or a
    // save of its own.
    ptr<Session> reader(new Session);
    for (int i = 0; i < 40; ++i) {
        pt::ptree tree;
        try {
            // read_json reports a file it cannot open as a json_parser_error as well, so a failed
            // read is allowed only if the file is absent at that moment.
            reader->readFile(tree);
        } catch (const pt::json_parser_error&) {
            ASSERT_FALSE(fs::exists(sessionFilePath())) << "a reader saw a partial file";
            continue;
        }
        // Each writer stores 20 users, so any complete file holds exactly 20, whichever writer
        // stored it.
        EXPECT_EQ(Session::parse(tree)->getUsers().size(), 20u);
    }
    for (const int writer : writers)
        EXPECT_EQ(test::waitForExit(writer), 0);
    pt::ptree tree;
    reader->readFile(tree);
    EXPECT_EQ(Session::parse(tree)->getUsers().size(), 20u);
    // After every writer has exited, no file whose name begins with "session.tmp" may be left in
    // the session folder.
    std::size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(sessionFilePath().parent_path()))
        leftovers += entry.path().filename().string().rfind("session.tmp", 0) == 0;
    EXPECT_EQ(leftovers, 0u);
}

TEST_F(SessionTest, HungHolderDelaysButNeverStopsTheWrite)
{
    ProcessMutex holder;
    // This process holds the machine-wide mutex for the whole test, so the save must wait it out
    // and then write without it.
    ASSERT_TRUE(holder.acquire(L"vld_session", ProcessMutex::Scope::Machine));
    LogCapture log;
    ptr<Session> session(new Session);
    session->save();
    EXPECT_TRUE(fs::exists(sessionFilePath()));
    // Exactly one warning is logged, naming the mutex and saying it was held past the wait.
    EXPECT_EQ(log.warnings(),
        std::vector<std::wstring> { L"Session: going on without the mutex 'vld_session': another process held it "
                                    L"past the wait" });
}

// A file where the lock folder should be is a name that any account can
// take in the machine's temporary folder: the lock is gone without.
TEST_F(SessionTest, WithoutAUsableLockFolderTheFileIsStillSaved)
{
    const fs::path locks = fs::path(std::getenv("VOSTRELIND_ROOT")) / "tmp" / "vostrelind-locks";
    fs::remove_all(locks);
    // A plain file where the lock folder should be means the lock file cannot be opened; the save
    // goes on and logs a warning.
    writeFile(locks, "a file where the lock folder should be");
    LogCapture log;
    ptr<Session> session(new Session);
    session->setSessionId(L"unlocked");
    EXPECT_NO_THROW(session->save());
    EXPECT_NE(readFile(sessionFilePath()).find("unlocked"), std::string::npos);
    const auto warnings = log.warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                  L"Session: going on without the mutex 'vld_session': its lock file could not be opened"),
        warnings.end());
    // Removing the blocking file lets later tests create the lock folder again.
    fs::remove(locks);
}

} // namespace
