#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/OnlineServices/Cloud/CloudEvent.h"
#include "Runtime/OnlineServices/Cloud/CloudJobScheduler.h"
#include "Runtime/OnlineServices/Cloud/SessionContainer.h"
#include "Runtime/OnlineServices/Cloud/Tests/CloudTestSupport.h"

namespace
{
std::string ReadText(const std::string& path)
{
    return (std::stringstream() << std::ifstream(path).rdbuf()).str();
}

// Waits until every job scheduled so far has run.
void Drain(CloudJobScheduler& scheduler)
{
    std::atomic<bool> done{false};
    scheduler.ScheduleJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &done);
    while (!done.load())
        std::this_thread::yield();
}

CloudEventRecord* MakeRecord(const std::string& text, uint32_t flags = 0, int kind = 0, const char* url = "")
{
    CloudEventRecord* record = CloudEventRecord::Create();
    record->text = String(text.c_str());
    record->flags = flags;
    record->kind = kind;
    record->url = url;
    return record;
}

// Remembers which sessions closed (folder name, event count, group key) and takes none.
class RecordingSink : public CloudSessionSink
{
public:
    struct Closed
    {
        std::string folder;
        size_t events;
        std::string groupKey;
        uint64_t key;
    };
    void SetRecordingFolder(SessionData& session) override { recording = session.GetFolderName().CStr(); }
    void OnSessionClosed(SessionData& session) override
    {
        closed.push_back(
            {session.GetFolderName().CStr(), session.GetEventCount(), session.GetGroupKey().CStr(), session.GetKey()});
    }
    std::vector<Closed> closed;
    std::string recording;
};

struct ContainerFixture
{
    ContainerFixture()
    {
        scheduler.Initialize();
        container.Init(String(folder.Path().c_str()), &scheduler);
        container.SetSink(&sink);
    }
    ~ContainerFixture() { scheduler.Shutdown(); }
    void Queue(CloudEventRecord* record)
    {
        EXPECT_TRUE(container.QueueEvent(record));
        record->Release();
    }

    TemporaryFolder folder{"sorvi-sessions"};
    CloudJobScheduler scheduler;
    SessionContainer container;
    RecordingSink sink;
};
} // namespace

TEST(CloudJobSchedulerTest, RunsJobsInOrderAndDrainsOnShutdown)
{
    CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.ScheduleJob([](void*) {}, nullptr));
    EXPECT_FALSE(scheduler.Shutdown());
    ASSERT_TRUE(scheduler.Initialize());
    EXPECT_FALSE(scheduler.Initialize());
    static std::mutex lock;
    static std::vector<int> order;
    order.clear();
    static int values[200];
    for (int i = 0; i < 200; ++i)
    {
        values[i] = i;
        scheduler.ScheduleJob(
            [](void* value)
            {
                std::lock_guard<std::mutex> guard(lock);
                order.push_back(*static_cast<int*>(value));
            },
            &values[i]);
    }
    EXPECT_TRUE(scheduler.Shutdown());
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(SessionContainerTest, ThresholdClosesTheSessionAndTheNextEventOpensANewKey)
{
    ScopedCloudClock clock(1700000000);
    ContainerFixture f;
    ASSERT_TRUE(f.container.Start("{\"app\":1}", 3, 1000));
    for (int i = 0; i < 4; ++i)
        f.Queue(MakeRecord("{\"n\":" + std::to_string(i) + "}"));
    Drain(f.scheduler);
    ASSERT_EQ(f.sink.closed.size(), 1u);
    EXPECT_EQ(f.sink.closed[0].events, 3u);
    EXPECT_EQ(f.sink.closed[0].key / 100000, 1700000000u);
    // The closed session's slot was freed; the fourth event went to a new session.
    EXPECT_LT(f.container.GetCurrentSlot(), SessionContainer::kSlotCount);
    SessionData& current = f.container.GetSlot(f.container.GetCurrentSlot());
    EXPECT_EQ(current.GetEventCount(), 1u);
    EXPECT_NE(current.GetKey(), f.sink.closed[0].key);
    const std::string folder = f.folder / f.sink.closed[0].folder;
    EXPECT_EQ(ReadText(folder + "/e"), "{\"n\":0}\n{\"n\":1}\n{\"n\":2}\n");
    EXPECT_EQ(ReadText(folder + "/s"), "{\"app\":1}");
    EXPECT_FALSE(IsFileCreated(String((folder + "/g").c_str())));
}

TEST(SessionContainerTest, FlagsEmptyHeadersAndGroupKeysShapeTheStoredSessions)
{
    ScopedCloudClock clock(1700000000);
    ContainerFixture f;
    ASSERT_TRUE(f.container.Start("", 100, 1000));
    f.Queue(MakeRecord("{\"a\":1}"));
    f.Queue(MakeRecord("{\"b\":2}", 1)); // flag 1 closes at once
    f.Queue(MakeRecord("{\"k\":2}", 0, 2));
    f.Queue(MakeRecord("{\"k\":2}", 0, 2));
    f.Queue(MakeRecord("{\"x\":3}", 0, 3, "http://one/"));
    f.Queue(MakeRecord("{\"y\":3}", 0, 3, "http://one/"));
    f.container.ScheduleCloseCurrent();
    Drain(f.scheduler);
    ASSERT_EQ(f.sink.closed.size(), 4u);
    const RecordingSink::Closed& first = f.sink.closed[0];
    EXPECT_EQ(first.events, 2u);
    // An empty header hashes to the seed's value.
    EXPECT_EQ(first.folder, std::to_string(first.key) + ".2a9a86b7");
    EXPECT_EQ(ReadText(f.folder / first.folder + "/e"), "{\"a\":1}\n(1){\"b\":2}\n");
    EXPECT_EQ(f.sink.closed[1].groupKey, "2");
    EXPECT_EQ(f.sink.closed[1].events, 2u);
    EXPECT_EQ(ReadText(f.folder / f.sink.closed[1].folder + "/g"), "2");
    // Each kind-3 event gets a session of its own.
    EXPECT_EQ(f.sink.closed[2].groupKey, "3|http://one/");
    EXPECT_EQ(f.sink.closed[2].events, 1u);
    EXPECT_EQ(f.sink.closed[3].events, 1u);
}

TEST(SessionContainerTest, TimeoutClosesAPendingSessionAndStopClosesTheLastQueuedOne)
{
    ScopedCloudClock clock(1700000000);
    ContainerFixture f;
    ASSERT_TRUE(f.container.Start("h", 100, 30));
    f.Queue(MakeRecord("{}"));
    Drain(f.scheduler);
    f.container.Update(); // the clock starts
    clock.Advance(29);
    f.container.Update();
    Drain(f.scheduler);
    EXPECT_TRUE(f.sink.closed.empty());
    clock.Advance(1);
    f.container.Update();
    Drain(f.scheduler);
    ASSERT_EQ(f.sink.closed.size(), 1u);

    f.Queue(MakeRecord("{\"late\":1}"));
    f.Queue(MakeRecord("{\"late\":2}"));
    EXPECT_TRUE(f.container.Stop());
    Drain(f.scheduler);
    ASSERT_EQ(f.sink.closed.size(), 1u) << "a stopped container hands nothing to the dispatcher";
    EXPECT_EQ(f.container.GetCurrentSlot(), SessionContainer::kSlotCount);
}

TEST(SessionDataTest, LoadSessionReadsFlagsTextsAndKeysThroughASmallBuffer)
{
    TemporaryFolder folder("sorvi-load");
    const std::string name = "170000000000012.0badf00d";
    folder.MakeFolder(name);
    const std::string longText(5000, 'x');
    folder.Write(name + "/e", "(7)\n(1){\"a\":1}\n(a)b\n" + longText + "\n(2)tail-without-line-feed");
    folder.Write(name + "/s", "{\"h\":1}");
    folder.Write(name + "/g", "2");
    SessionData session;
    session.SetArchiveFolder(folder.Path().c_str());
    char buffer[64];
    ASSERT_TRUE(session.LoadSession(name.c_str(), buffer, sizeof(buffer)));
    EXPECT_EQ(session.GetKey(), 170000000000012u);
    EXPECT_EQ(session.GetCreationTime(), 1700000000u);
    EXPECT_EQ(session.GetCounter(), 12u);
    ASSERT_EQ(session.GetEventCount(), 4u);
    EXPECT_EQ(session.GetEvents()[0]->flags, 7u);
    EXPECT_TRUE(session.GetEvents()[0]->text.Empty());
    EXPECT_EQ(session.GetEvents()[1]->flags, 1u);
    EXPECT_EQ(std::string(session.GetEvents()[1]->text.CStr()), "{\"a\":1}");
    EXPECT_EQ(session.GetEvents()[2]->flags, 0u);
    EXPECT_EQ(std::string(session.GetEvents()[2]->text.CStr()), "(a)b");
    EXPECT_EQ(session.GetEvents()[3]->text.Length(), 5000u);
    EXPECT_EQ(std::string(session.GetHeader().CStr()), "{\"h\":1}");
    EXPECT_EQ(std::string(session.GetGroupKey().CStr()), "2");

    folder.MakeFolder("5.00000000");
    folder.Write("5.00000000/s", "");
    EXPECT_FALSE(session.LoadSession("5.00000000", buffer, sizeof(buffer)));
}

TEST(CloudEventTest, EnvelopesNameTheTypeWithAndWithoutVersion)
{
    CloudEvent event("appStart", 0);
    event.SetTimeStamp(1234567890123);
    String text;
    WriteEnvelope(event, text, 3, "analytics");
    EXPECT_STREQ(text.CStr(), "{\"type\":\"analytics.appStart.v3\",\"msg\":{\"ts\":1234567890123}}");
    WriteEnvelope(event, text, 3, nullptr);
    EXPECT_STREQ(text.CStr(), "{\"type\":\"appStart.v3\",\"msg\":{\"ts\":1234567890123}}");
    WriteEnvelope(event, text, 0, nullptr);
    EXPECT_STREQ(text.CStr(), "{\"type\":\"appStart\",\"ts\":1234567890123}");
}

TEST(SessionDataTest, AnUndeletableFolderIsDiagnosedAndReported)
{
    TemporaryFolder folder("sorvi-undeletable");
    const std::string name = "170000000000000.2a9a86b7";
    folder.MakeFolder(name);
    folder.Write(name + "/e", "{}\n");
    SessionData session;
    session.SetArchiveFolder(folder.Path().c_str());
    {
        UndeletableFolderHandler stuck(folder / name);
        EXPECT_FALSE(session.DeleteSessionFolder(name.c_str()));
    }
    // "e" could not be deleted; "s" was never there.
    EXPECT_EQ(session.GetDeleteDiagnostics().eventsResult, 0);
    EXPECT_EQ(session.GetDeleteDiagnostics().headerResult, 1);
    session.LoadSession(name.c_str(), nullptr, 0);
    const String text = BuildDeleteFailedEvent(session);
    const std::string expected =
        "{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"" + folder.Path() +
        "\",\"folder\":\"" + name +
        "\",\"files\":[{\"name\":\"e\",\"result\":0,\"locked\":0},"
        "{\"name\":\"s\",\"result\":1,\"locked\":0}]}}";
    EXPECT_EQ(std::string(text.CStr()), expected);
    EXPECT_TRUE(session.DeleteSessionFolder(name.c_str()));
}
