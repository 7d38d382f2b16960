/*
 * Tests the cloud service and its dispatcher from queued events to received requests. Each fixture
 * has its own data home and manager; a loopback HTTP server records what is sent, and the tests
 * compare those requests and the folders left on disk with what they expect. Work runs on in the
 * background, so the tests pump the manager until a count or a wait is reached. The dispatcher
 * tests initialise the service, start a session and set a configuration before they queue events.
 * Those about waiting and expiry move the clock by hand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Hashing/SpookyHash.h"
#include "Runtime/OnlineServices/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"

namespace
{
// A static object, so that the registration is in place before a test body creates a manager.
const TypeSystemTestRegistration s_Classes([](TypeRegistry& registry)
                                           { CloudWebServicesManager::RegisterClass(registry); });

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class RecordingListener : public CloudServiceListener
{
public:
    void OnDownloadDone(const String& fileName, const String& eTag, bool changed, int32_t code) override
    {
        downloads.push_back({fileName.CStr(), eTag.CStr(), changed, code});
    }
    void OnFileRead(const String& fileName, const String& content, bool succeeded) override
    {
        // Guards against reports from a worker thread. The tests look at the list only after
        // Shutdown or the last Release, when the queued reads are done.
        std::lock_guard<std::mutex> lock(mutex);
        // A failed read ends in "!", so a missing file shows up as "missing=!".
        reads.push_back(std::string(fileName.CStr()) + "=" + content.CStr() + (succeeded ? "" : "!"));
    }
    struct Download
    {
        std::string file, eTag;
        bool changed;
        int code;
    };
    std::vector<Download> downloads;
    std::mutex mutex;
    std::vector<std::string> reads;
};

// Gives the expected data_block_id of a body: the 128-bit hash as 32 hex digits, byte by byte in
// memory order.
std::string Hex(const std::string& body)
{
    uint64_t h[2] = {0, 0};
    SpookyHash128(body.data(), body.size(), &h[0], &h[1]);
    char text[33];
    const uint8_t* b = reinterpret_cast<const uint8_t*>(h);
    // Every call writes two digits and a terminator, which the next call overwrites; the last one
    // lands in text[32].
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", b[i]);
    return text;
}

struct ServiceFixture
{
    ServiceFixture() : service(manager->GetService(kCloudServiceAnalytics)) {}

    CloudEventRecord* Event(const std::string& text, int kind = 0, const char* url = "")
    {
        CloudEventRecord* record = CloudEventRecord::Create();
        record->text = String(text.c_str());
        record->kind = kind;
        record->url = url;
        return record;
    }
    void QueueEvents(int count, int kind = 0, const char* url = "")
    {
        for (int i = 0; i < count; ++i)
        {
            // The texts carry the event's number from 0, so a request body shows which events went
            // into it.
            CloudEventRecord* record = Event("{\"n\":" + std::to_string(i) + "}", kind, url);
            EXPECT_TRUE(service->QueueEvent(record));
            // Gives back the reference from Create; the queued job keeps the record alive with its
            // own.
            record->Release();
        }
    }
    std::string ArchiveFolder() const { return service->GetArchiveFolder().CStr(); }
    // Counts every entry of the archive folder, so 0 means that no session is left on disk.
    size_t StoredSessions() const
    {
        std::vector<String> entries;
        GetDirectoryContents(service->GetArchiveFolder(), entries, kDirectoryContentsAbsolute);
        return entries.size();
    }

    // The order matters: the home is set up before the manager and outlives it, and the
    // constructor fetches the service from the finished manager.
    ScopedDataHome home;
    ScopedCloudManager manager;
    CloudService* service;
};
} // namespace

TEST(CloudServiceTest, ServicesPerTypeFoldersAndFiles)
{
    ServiceFixture f;
    EXPECT_EQ(f.manager->GetService(kCloudServiceAnalytics), f.service);
    EXPECT_EQ(f.manager->GetService(kCloudServiceUnknown), nullptr);
    EXPECT_EQ(f.manager->GetService(kCloudServiceTypeCount), nullptr);
    // File calls fail until Initialize has run.
    EXPECT_FALSE(f.service->WriteFile("values", "x"));
    ASSERT_TRUE(f.service->Initialize("project-1", 0));
    EXPECT_FALSE(f.service->Initialize("other", 0));
    const std::string folder = f.home.Folder() / "Sorvi/project-1/Analytics";
    EXPECT_EQ(std::string(f.service->GetServiceFolder().CStr()), folder);
    ASSERT_TRUE(Exists(folder + "/ArchivedEvents"));
    struct stat info;
    stat(folder.c_str(), &info);
    // The mask leaves the permission bits: full access for the owner and none for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_TRUE(f.service->WriteFile("values", "{\"a\":1}"));
    String content;
    EXPECT_TRUE(f.service->ReadFile("values", content));
    EXPECT_STREQ(content.CStr(), "{\"a\":1}");
    EXPECT_TRUE(f.service->WriteFile("empty", "", 0));
    // An empty file can be written, but reading it fails just like reading a missing one.
    EXPECT_FALSE(f.service->ReadFile("empty", content));
    EXPECT_FALSE(f.service->ReadFile("missing", content));

    RecordingListener listener;
    f.service->SetListener(&listener);
    EXPECT_TRUE(f.service->ReadFileAsync("values"));
    EXPECT_TRUE(f.service->ReadFileAsync("missing"));
    // Planted outside the service, to show later that initialising with flags 3 clears the archive
    // folder as well.
    f.home.Folder().Write("Sorvi/project-1/Analytics/ArchivedEvents/keep", "x");
    EXPECT_TRUE(f.service->Shutdown()); // the queued reads still run
    EXPECT_EQ(listener.reads, (std::vector<std::string>{"values={\"a\":1}", "missing=!"}));
    EXPECT_FALSE(f.service->Shutdown());

    // Flags 3 empty both folders before the archive folder is made anew.
    ASSERT_TRUE(f.service->Initialize("project-1", 3));
    EXPECT_FALSE(Exists(folder + "/values"));
    EXPECT_TRUE(Exists(folder + "/ArchivedEvents"));
    EXPECT_FALSE(Exists(folder + "/ArchivedEvents/keep"));
    // The listener is declared after the fixture and is destroyed first, so the service has to let
    // go of it here.
    f.service->SetListener(nullptr);
}

TEST(CloudServiceTest, ReleaseToZeroShutsDownAfterTheQueuedJobs)
{
    ServiceFixture f;
    ASSERT_TRUE(f.service->Initialize("p", 0));
    // The result is the count before the call, the manager's single reference, so two releases are
    // needed below.
    EXPECT_EQ(f.service->AddRef(), 1);
    EXPECT_EQ(f.manager->GetActiveServiceCount(), 1u);
    RecordingListener listener;
    f.service->SetListener(&listener);
    f.service->WriteFile("a", "1");
    for (int i = 0; i < 20; ++i)
        f.service->ReadFileAsync("a");
    f.service->Release();
    f.service->Release(); // the manager's reference too: the service is gone
    // All 20 reads were reported although the releases came right after they were queued. From
    // here on f.service must not be used.
    EXPECT_EQ(listener.reads.size(), 20u);
    EXPECT_EQ(f.manager->GetActiveServiceCount(), 0u);
    // A fresh service, not yet initialised, takes the type's place.
    EXPECT_FALSE(f.manager->GetService(kCloudServiceAnalytics)->IsInitialized());
}

TEST(CloudServiceTest, DownloadsRunOneAfterTheOtherAndCompareTheirETags)
{
    LoopbackHttpServer server([](const RecordedRequest& r)
                              { return HttpResponse(200, "OK", "body of " + r.target, "ETag: abc\r\n"); });
    ServiceFixture f;
    ASSERT_TRUE(f.service->Initialize("p", 0));
    RecordingListener listener;
    f.service->SetListener(&listener);
    // The first download sends the tag that the server answers with, so it is reported as
    // unchanged despite the 200 and its body. The second sends none and counts as changed.
    CloudHeaderMap sent = {{String("If-None-Match"), String("abc")}};
    ASSERT_TRUE(f.service->StartDownload("config", server.Url("/config").c_str(), &sent));
    ASSERT_TRUE(f.service->StartDownload("other", server.Url("/other").c_str(), nullptr));
    // The count covers the running download and the one waiting behind it.
    EXPECT_EQ(f.service->GetDownloadCount(), 2u);
    ASSERT_TRUE(f.manager.PumpUntil([&] { return listener.downloads.size() == 2; }));
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].target, "/config");
    EXPECT_EQ(listener.downloads[0].eTag, "abc");
    EXPECT_FALSE(listener.downloads[0].changed);
    EXPECT_EQ(listener.downloads[0].code, 200);
    EXPECT_TRUE(listener.downloads[1].changed);
    String content;
    EXPECT_TRUE(f.service->ReadFile("other", content));
    EXPECT_STREQ(content.CStr(), "body of /other");
    f.service->SetListener(nullptr);
}

// ---- batch upload ----

namespace
{
// Answers each request with the next code of a list (then the last again).
struct ScriptedServer
{
    explicit ScriptedServer(std::vector<int> codes)
        : codes(std::move(codes)), server(
                                       [this](const RecordedRequest&)
                                       {
                                           std::lock_guard<std::mutex> lock(mutex);
                                           // Stays on the last code: with two codes the third
                                           // request takes index min(2, 1) = 1. The member needs
                                           // this->, as the constructor's parameter of the same
                                           // name hides it.
                                           const int code = this->codes[std::min(answered, this->codes.size() - 1)];
                                           ++answered;
                                           return HttpResponse(code, "Status", "");
                                       })
    {
    }
    size_t Count() { return server.Requests().size(); }

    std::vector<int> codes;
    std::mutex mutex;
    size_t answered = 0;
    // Declared last, so it starts after the members its handler uses and goes away before them.
    LoopbackHttpServer server;
};

DispatchConfig Config(const ScriptedServer& s, int maxEvents)
{
    DispatchConfig config;
    config.maxEventsPerRequest = maxEvents;
    // The two paths differ so that a request's target tells which format was picked.
    config.format1Url = s.server.Url("/one").c_str();
    config.format2Url = s.server.Url("/two").c_str();
    return config;
}
} // namespace

TEST(DataDispatcherTest, ASessionGoesOutInBatchesAndItsFolderIsRemoved)
{
    ScriptedServer s({200});
    ServiceFixture f;
    ASSERT_TRUE(f.service->Initialize("p", 0));
    // 1000 is far above the 45 events and the test's running time, so neither the threshold nor
    // the time-out closes the session before Dispatch.
    ASSERT_TRUE(f.service->StartSession("{\"h\":1}", 1000, 1000));
    ASSERT_TRUE(f.service->SetDispatchConfig(Config(s, 30), {{String("X-Extra"), String("y")}}));
    f.QueueEvents(45);
    ASSERT_TRUE(f.service->Dispatch());
    // 45 events at 30 per request make two requests, and the folder goes once both are answered.
    ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() == 2 && f.StoredSessions() == 0; }));
    const std::vector<RecordedRequest> requests = s.server.Requests();
    for (size_t i = 0; i < 2; ++i)
    {
        const RecordedRequest& r = requests[i];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/one");
        EXPECT_EQ(r.Header("accept"), "*/*");
        EXPECT_EQ(r.Header("content-type"), "application/json");
        // The second batch holds the remaining 45 - 30 = 15 events. It is a first attempt as well,
        // so data_retry_count stays 1 while continuous_request moves on to 2.
        EXPECT_EQ(r.Header("event_count"), i == 0 ? "30" : "15");
        EXPECT_EQ(r.Header("data_retry_count"), "1");
        EXPECT_EQ(r.Header("continuous_request"), i == 0 ? "1" : "2");
        EXPECT_EQ(r.Header("expired_session_dropped"), "0");
        EXPECT_EQ(r.Header("x-extra"), "y");
        EXPECT_EQ(r.Header("data_block_id"), Hex(r.body));
        // rfind from position 0 can match only at the start, so this checks the prefix: the
        // batches begin with events 0 and 30.
        EXPECT_EQ(r.body.rfind("{\"header\":{\"h\":1},\"events\":[{\"n\":" + std::to_string(i * 30) + "},", 0), 0u)
            << r.body;
        // The last ten characters are the final event and the closing brackets, which shows that
        // the batches end with events 29 and 44.
        EXPECT_EQ(r.body.substr(r.body.size() - 10), i == 0 ? "{\"n\":29}]}" : "{\"n\":44}]}");
    }
}

TEST(DataDispatcherTest, MaximumZeroSendsEverythingAndGroupKeysPickTheFormat)
{
    ScriptedServer s({200});
    ServiceFixture f;
    ASSERT_TRUE(f.service->Initialize("p", 0));
    ASSERT_TRUE(f.service->StartSession("", 1000, 1000));
    // A maximum of 0 sets no limit, so all five events share one request.
    ASSERT_TRUE(f.service->SetDispatchConfig(Config(s, 0), {}));
    f.QueueEvents(5);
    f.service->Dispatch();
    ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() == 1 && f.StoredSessions() == 0; }));
    EXPECT_EQ(s.server.Requests()[0].Header("event_count"), "5");
    // With an empty header the body starts at the events and has no header member.
    EXPECT_EQ(s.server.Requests()[0].body.rfind("{\"events\":[{\"n\":0},", 0), 0u);

    // Stopped first, because SessionContainer::Start leaves the old header in place while it is
    // running.
    f.service->StopSession();
    ASSERT_TRUE(f.service->StartSession("{\"c\":1}", 1000, 1000));
    // Kind 2 has the group key "2", which selects the second format: the header on a line of its
    // own, then one event per line.
    f.QueueEvents(2, 2);
    f.service->Dispatch();
    ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() == 2 && f.StoredSessions() == 0; }));
    EXPECT_EQ(s.server.Requests()[1].target, "/two");
    EXPECT_EQ(s.server.Requests()[1].body, "{\"common\":{\"c\":1}}\n{\"n\":0}\n{\"n\":1}\n");

    // Kind 3 events go to their own url, and each one forms a session, so these two add two
    // requests. The bodies are the bare event texts.
    f.QueueEvents(2, 3, s.server.Url("/single").c_str());
    f.service->Dispatch();
    ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() == 4 && f.StoredSessions() == 0; }));
    EXPECT_EQ(s.server.Requests()[2].target, "/single");
    EXPECT_EQ(s.server.Requests()[2].body, "{\"n\":0}");
    EXPECT_EQ(s.server.Requests()[3].body, "{\"n\":1}");
}

TEST(DataDispatcherTest, FailuresWaitTheRetryIntervalsAndClientErrorsCountAsDelivered)
{
    ScopedCloudClock clock(1800000000);
    // Six 500s and the 302 fail the first event seven times, the 200 delivers it, and the 404
    // answers the second.
    ScriptedServer s({500, 500, 500, 500, 500, 500, 302, 200, 404});
    ServiceFixture f;
    ASSERT_TRUE(f.service->Initialize("p", 0));
    ASSERT_TRUE(f.service->StartSession("", 1000, 1000));
    DispatchConfig config = Config(s, 1);
    config.retryIntervals = {1, 2, 30, 60, 120, 300};
    ASSERT_TRUE(f.service->SetDispatchConfig(config, {}));
    f.QueueEvents(2);
    f.service->Dispatch();
    // The index moves on before the wait is taken, so the first failure waits 2 and not 1. After
    // 300, the last interval, it stays there.
    const int expectedWaits[] = {2, 30, 60, 120, 300, 300, 300};
    DataDispatcher& dispatcher = f.service->GetDataDispatcher();
    for (size_t i = 0; i < 7; ++i)
    {
        // A wait other than 0 shows that the failure has been handled, so the clock can be moved.
        ASSERT_TRUE(f.manager.PumpUntil([&] { return dispatcher.GetWait() != 0; })) << i;
        EXPECT_EQ(dispatcher.GetWait(), expectedWaits[i]) << i;
        EXPECT_EQ(s.server.Requests()[i].Header("data_retry_count"), std::to_string(i + 1));
        // Stops one second short of the end, where nothing may be sent yet; the further second
        // below releases the resend.
        clock.Advance(expectedWaits[i] - 1);
        f.manager.PumpFor(20);
        EXPECT_EQ(s.Count(), i + 1) << "resent before the wait ended";
        clock.Advance(1);
        // The 200 is followed at once by the next batch: the count may pass i + 2 between two updates.
        ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() >= i + 2; })) << i;
    }
    // The 200 delivered the first event, the 404 the second: nothing is left.
    ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() == 9 && f.StoredSessions() == 0; }));
    // The second event is a new batch, so its attempts count from 1 again.
    EXPECT_EQ(s.server.Requests()[8].Header("data_retry_count"), "1");
    // A delivery also puts the back-off to its start.
    EXPECT_EQ(dispatcher.GetRetryIndex(), 0u);
    EXPECT_EQ(dispatcher.GetWait(), 0);
}

TEST(DataDispatcherTest, BackToBackRequestsPauseAndExpiredSessionsAreDropped)
{
    ScopedCloudClock clock(1800000000);
    ScriptedServer s({200});
    ServiceFixture f;
    ASSERT_TRUE(f.service->Initialize("p", 0));
    // A stored session created 30 days ago.
    const uint64_t oldKey = uint64_t(1800000000 - 2592000) * 100000;
    // The name starts with a key as NewKey builds it, with counter 0: 1797408000 * 100000 =
    // 179740800000000. That number is what dates the session.
    const std::string old = f.ArchiveFolder() + "/" + std::to_string(oldKey) + ".2a9a86b7";
    mkdir(old.c_str(), 0700);
    // The events file alone is enough for a session to load.
    std::ofstream(old + "/e") << "{\"old\":1}\n";
    ASSERT_TRUE(f.service->StartSession("", 1000, 1000));
    ASSERT_TRUE(f.service->SetDispatchConfig(Config(s, 1), {}));
    // The expired session goes once the dispatcher has its configuration, before Dispatch is
    // called.
    ASSERT_TRUE(f.manager.PumpUntil([&] { return !Exists(old); }));
    f.QueueEvents(21);
    f.service->Dispatch();
    // With one event per request, 20 of the 21 go out back to back, then a wait of 60 seconds
    // begins.
    ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() == 20 && f.service->GetDataDispatcher().GetWait() == 60; }));
    f.manager.PumpFor(30);
    EXPECT_EQ(s.Count(), 20u);
    // The dropped session is reported with the first request after it and not again.
    EXPECT_EQ(s.server.Requests()[0].Header("expired_session_dropped"), "1");
    EXPECT_EQ(s.server.Requests()[1].Header("expired_session_dropped"), "0");
    EXPECT_EQ(s.server.Requests()[19].Header("continuous_request"), "20");
    clock.Advance(60);
    ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() == 21 && f.StoredSessions() == 0; }));
    // After the pause the run of back-to-back requests counts from 1.
    EXPECT_EQ(s.server.Requests()[20].Header("continuous_request"), "1");
}

TEST(DataDispatcherTest, AFolderThatCannotBeDeletedIsMarkedAndReportedOnce)
{
    ScriptedServer s({200});
    ServiceFixture f;
    ASSERT_TRUE(f.service->Initialize("p", 0));
    ASSERT_TRUE(f.service->StartSession("{\"h\":2}", 1000, 1000));
    // Covers the paths below the archive folder, so the delivered session's folder cannot be
    // removed.
    UndeletableFolderHandler stuck(f.ArchiveFolder() + "/");
    ASSERT_TRUE(f.service->SetDispatchConfig(Config(s, 0), {}));
    f.QueueEvents(2);
    f.service->Dispatch();
    // The first request carries the two events, the second the report on the folder.
    ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() == 2; }));
    // Time for a third request to show up, if the session or the report were sent again.
    f.manager.PumpFor(50);
    EXPECT_EQ(s.Count(), 2u);
    const std::string report = s.server.Requests()[1].body;
    // The report takes the place of the events in an ordinary body, under the header of the
    // session it is about.
    EXPECT_EQ(report.rfind("{\"header\":{\"h\":2},\"events\":[{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\","
                           "\"custom_params\":{\"path\":\"" +
                               f.ArchiveFolder() + "\",\"folder\":\"",
                           0),
              0u)
        << report;
    // Result 0 with locked 0 says that the deletion failed although no other holder had a lock on
    // the file.
    EXPECT_NE(report.find("\"files\":[{\"name\":\"e\",\"result\":0,\"locked\":0},{\"name\":\"s\",\"result\":0,"
                          "\"locked\":0}]}}]}"),
              std::string::npos)
        << report;
    EXPECT_EQ(s.server.Requests()[1].Header("event_count"), "1");
    ASSERT_EQ(f.service->GetDataDispatcher().GetUndeletableFolders().size(), 1u);
    // The set holds folder names without a path, so the archive folder goes in front.
    const std::string folder =
        f.ArchiveFolder() + "/" + f.service->GetDataDispatcher().GetUndeletableFolders().begin()->CStr();
    // The marker in the folder records that its session is finished.
    EXPECT_TRUE(Exists(folder + "/d"));
    // The service's jobs end before the disk they use is unmounted.
    EXPECT_TRUE(f.service->Shutdown());
}

TEST(CloudServiceTest, EditorServicesLeaveTheUpdatedList)
{
    ServiceFixture f;
    CloudService* editor = f.manager->GetService(kCloudServiceEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(editor->GetTypeName().CStr(), "Editor");
    ASSERT_TRUE(editor->Initialize("p", 0));
    ASSERT_TRUE(f.service->Initialize("p", 0));
    EXPECT_EQ(f.manager->GetActiveServiceCount(), 2u);
    // Both services count as active until an update; this one takes the editor service off the
    // list and keeps the other.
    f.manager->Update();
    EXPECT_EQ(f.manager->GetActiveServiceCount(), 1u);
}

TEST(DataDispatcherTest, AResetBackOffWaitsTheFirstIntervalAndAStoppedDispatcherSendsNothing)
{
    ScopedCloudClock clock(1800000000);
    ScriptedServer s({500});
    ServiceFixture f;
    ASSERT_TRUE(f.service->Initialize("p", 0));
    ASSERT_TRUE(f.service->StartSession("", 1000, 1000));
    DispatchConfig config = Config(s, 1);
    config.retryIntervals = {5, 7, 9};
    ASSERT_TRUE(f.service->SetDispatchConfig(config, {}));
    f.QueueEvents(1);
    f.service->Dispatch();
    DataDispatcher& dispatcher = f.service->GetDataDispatcher();
    ASSERT_TRUE(f.manager.PumpUntil([&] { return dispatcher.GetWait() != 0; }));
    // One failure moves the index from 0 to 1, hence 7 and not 5.
    EXPECT_EQ(dispatcher.GetWait(), 7);
    EXPECT_EQ(dispatcher.GetRetryIndex(), 1u);
    // The reset goes back to the first interval but keeps a wait, so the batch is not resent at
    // once.
    f.service->ResetRetryBackoff();
    EXPECT_EQ(dispatcher.GetWait(), 5);
    EXPECT_EQ(dispatcher.GetRetryIndex(), 0u);
    EXPECT_TRUE(f.service->StopDispatcher());
    EXPECT_FALSE(f.service->StopDispatcher());
    // Longer than any of the intervals, so that only the stop can be holding the resend back.
    clock.Advance(60);
    f.manager.PumpFor(50);
    EXPECT_EQ(s.Count(), 1u);
    // Started again, the held resend goes out.
    ASSERT_TRUE(f.service->SetDispatchConfig(config, {}));
    ASSERT_TRUE(f.manager.PumpUntil([&] { return s.Count() == 2; }));
    // The second attempt still counts as 2, so the batch and its count outlived the stop.
    EXPECT_EQ(s.server.Requests()[1].Header("data_retry_count"), "2");
}

// The main thread applies a new configuration (the analytics session does
// on every start) while the service's jobs build and send batches from the
// one before: every batch carries one whole set of headers, and the sets
// only move forward.
TEST(DataDispatcherConcurrencyTest, AConfigurationAppliedWhileBatchesGoOutReachesTheLaterBatches)
{
    ScriptedServer s({200});
    ServiceFixture f;
    ASSERT_TRUE(f.service->Initialize("p", 0));
    ASSERT_TRUE(f.service->StartSession("", 1000, 1000));
    const auto apply = [&](int round)
    {
        const String text(std::to_string(round).c_str());
        // Both headers carry the same round, so a batch built from two configurations would show
        // two different values.
        return f.service->SetDispatchConfig(Config(s, 1), {{String("X-Round"), text}, {String("X-Again"), text}});
    };
    ASSERT_TRUE(apply(0));
    // Fewer batches than the back-to-back limit, which would pause them.
    f.QueueEvents(12);
    ASSERT_TRUE(f.service->Dispatch());
    int round = 0;
    ASSERT_TRUE(f.manager.PumpUntil(
        [&]
        {
            // Runs at every check of the condition, which keeps new configurations coming while
            // batches are built and sent.
            apply(++round);
            return s.Count() == 12 && f.StoredSessions() == 0;
        }));
    int last = 0;
    for (const RecordedRequest& r : s.server.Requests())
    {
        // Has to pass before std::stoi below, which throws on an empty text.
        ASSERT_FALSE(r.Header("x-round").empty());
        EXPECT_EQ(r.Header("x-round"), r.Header("x-again"));
        const int sent = std::stoi(r.Header("x-round"));
        // Equal rounds are fine, as several batches may go out under one configuration; a smaller
        // one would mean that an older set came back.
        EXPECT_GE(sent, last);
        last = sent;
    }
}
