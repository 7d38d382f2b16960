#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Tools/Testing/TemporaryFolder.h"

namespace
{
// An HTTP server on the loopback interface that answers each connection
// with the next scripted response, or holds the connection open without
// answering when the script says so.
class ScriptedServer
{
public:
    static constexpr const char* kHold = "";

    explicit ScriptedServer(std::vector<std::string> responses) : m_Responses(std::move(responses))
    {
        m_Listener = BindLoopbackSocket(m_Port);
        listen(m_Listener, 4);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~ScriptedServer()
    {
        m_Thread.join();
        close(m_Listener);
    }

    std::string Url(const char* path = "/") const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    // The requests received, each as its header block and body; complete once the server thread is done.
    const std::vector<std::string>& Requests() const { return m_Requests; }
    // Blocks until the held connection was accepted.
    void WaitUntilHeld()
    {
        while (!m_Holding.load())
            std::this_thread::yield();
    }

private:
    void Serve()
    {
        for (const std::string& response : m_Responses)
        {
            const int connection = accept(m_Listener, nullptr, nullptr);
            m_Requests.push_back(ReadRequest(connection));
            if (response == kHold)
            {
                // Keep the client waiting until it gives up.
                m_Holding.store(true);
                char byte;
                while (recv(connection, &byte, 1, 0) > 0)
                {
                }
            }
            else
            {
                send(connection, response.data(), response.size(), MSG_NOSIGNAL);
            }
            close(connection);
        }
    }

    static std::string ReadRequest(int connection)
    {
        std::string request;
        char buffer[4096];
        size_t bodyLength = 0;
        size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos || request.size() < headerEnd + 4 + bodyLength)
        {
            const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
            if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos)
            {
                const size_t field = request.find("Content-Length: ");
                if (field != std::string::npos && field < headerEnd)
                    bodyLength = std::stoul(request.substr(field + 16));
            }
        }
        return request;
    }

    int m_Listener = -1;
    int m_Port = 0;
    std::vector<std::string> m_Responses;
    std::vector<std::string> m_Requests;
    std::atomic<bool> m_Holding{false};
    std::thread m_Thread;
};

std::string Text(WWW& www)
{
    const uint8_t* data = www.GetData();
    return std::string(reinterpret_cast<const char*>(data), www.GetSize());
}

bool HasVersionHeader(const WWWCurl& www)
{
    for (const auto& header : www.GetRequestHeaders())
    {
        if (strcmp(header.first.CStr(), "X-Sorvi-Version") == 0 && strcmp(header.second.CStr(), "5.6.0b4") == 0)
            return true;
    }
    return false;
}

// The servers live on the loopback interface: no proxy in between.
class NoProxyEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "SORVI_PROXYSERVER", "SORVI_NOPROXY"})
            unsetenv(name);
    }
};
testing::Environment* const s_NoProxy = testing::AddGlobalTestEnvironment(new NoProxyEnvironment());

double s_FakeNow = 0.0;
class FakeClock final : public DownloadClockInterface
{
public:
    double Now() override { return s_FakeNow; }
};

TEST(WWWTest, OnlyLowerCaseHttpSchemesGetTheVersionHeader)
{
    const struct
    {
        const char* url;
        bool header;
    } cases[] = {
        {"http://127.0.0.1:9/", true},  {"https://127.0.0.1:9/", true}, {"ftp://127.0.0.1:9/", false},
        {"HTTP://127.0.0.1:9/", false}, {"httpx://127.0.0.1:9/", true},
    };
    for (const auto& c : cases)
    {
        WWWHeaders headers = {{String("X-Sorvi-Version"), String("old")}, {String("Accept"), String("*/*")}};
        WWWCurl* www = WWWCurl::Create(c.url, nullptr, -1, headers);
        EXPECT_EQ(HasVersionHeader(*www), c.header) << c.url;
        // Replaced, not added twice.
        EXPECT_EQ(www->GetRequestHeaders().size(), 2u) << c.url;
        www->Release();
    }
}

TEST(WWWTest, RefusedPostDataEndsTheDownloadAtCreation)
{
    const char body[] = "abc";
    const struct
    {
        const void* data;
        int length;
        const char* error;
    } cases[] = {
        {body, 0, "Error when creating request. POST request with a zero-sized post buffer is not supported."},
        {nullptr, 5, "Internal error when creating request. Post data is NULL but length is larger than 0"},
    };
    for (const auto& c : cases)
    {
        WWWCurl* www = WWWCurl::Create("http://127.0.0.1:9/", c.data, c.length, {});
        EXPECT_TRUE(www->IsDone());
        EXPECT_TRUE(www->IsDownloadFinished());
        EXPECT_EQ(www->GetResult(), -1);
        EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
        EXPECT_STREQ(www->GetError().CStr(), c.error);
        EXPECT_EQ(www->GetSize(), 0u);
        www->Release();
    }
}

// A header that would break its request line is refused as a web request's
// is: the download is over at once with the check's message and sends
// nothing; a clean one goes out.
TEST(WWWTest, HeadersWithLineBreaksOrNulsAreRefusedAndNothingIsSent)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", "sent"); });
    const struct
    {
        std::string name, value;
        const char* error;
    } cases[] = {
        {"X-Game", "v\r\nX-Injected: 4", "Header value contains invalid characters"},
        {"X-Game", "v\nX-Injected: 4", "Header value contains invalid characters"},
        {"X-Game", "v\rX-Injected: 4", "Header value contains invalid characters"},
        {"X-Game", std::string("v\0X-Injected: 4", 15), "Header value contains invalid characters"},
        {"X-Injected: 4\r\nX-Game", "v", "Header name contains invalid characters"},
        {std::string("X-Game\0", 7), "v", "Header name contains invalid characters"},
        // The names a web request's SetRequestHeader refuses.
        {"X-Game: 4", "v", "Header name contains invalid characters"},
        {"X Game", "v", "Header name contains invalid characters"},
        {"", "v", "Header name contains invalid characters"},
    };
    for (const auto& c : cases)
    {
        const WWWHeaders headers = {{String("Accept"), String("*/*")},
                                    {String(c.name.data(), c.name.size(), kMemWebRequest),
                                     String(c.value.data(), c.value.size(), kMemWebRequest)}};
        for (const char* post : {static_cast<const char*>(nullptr), "abc"})
        {
            WWWCurl* www = WWWCurl::Create(server.Url().c_str(), post, post != nullptr ? 3 : -1, headers);
            EXPECT_TRUE(www->IsDone());
            EXPECT_EQ(www->GetResult(), -1);
            EXPECT_STREQ(www->GetError().CStr(), c.error);
            EXPECT_EQ(www->GetSize(), 0u);
            www->Release();
        }
    }
    EXPECT_TRUE(server.Requests().empty());
    WWWCurl* clean = WWWCurl::Create(server.Url().c_str(), nullptr, -1, {{String("X-Game"), String("v: 4")}});
    EXPECT_EQ(Text(*clean), "sent");
    clean->Release();
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("x-game"), "v: 4");
    EXPECT_FALSE(server.Requests()[0].Has("x-injected"));
}

// libcurl follows the download's redirects: one to another origin goes on
// without the caller's Authorization and Cookie, as a web request's does. A
// Proxy-Authorization goes to proxies only, never to a server.
TEST(WWWTest, ARedirectToAnotherOriginDropsTheCallersCredentials)
{
    LoopbackHttpServer second([](const RecordedRequest&) { return HttpResponse(200, "OK", "landed"); });
    const std::string landing = second.Url("/landed");
    LoopbackHttpServer first(
        [&landing](const RecordedRequest& r)
        {
            return r.target == "/same"
                       ? HttpResponse(200, "OK", "landed")
                       : HttpResponse(302, "Found", "",
                                      "Location: " + (r.target == "/away" ? landing : "/same") + "\r\n");
        });
    const WWWHeaders headers = {{String("Authorization"), String("secret")},
                                {String("Cookie"), String("secret")},
                                {String("Proxy-Authorization"), String("secret")},
                                {String("X-Game"), String("secret")}};
    for (const char* path : {"/away", "/stay"})
    {
        WWWCurl* www = WWWCurl::Create(first.Url(path).c_str(), nullptr, -1, headers);
        EXPECT_EQ(Text(*www), "landed") << path;
        www->Release();
    }
    ASSERT_EQ(second.Requests().size(), 1u);
    const RecordedRequest away = second.Requests()[0];
    for (const char* name : {"authorization", "cookie", "proxy-authorization"})
        EXPECT_FALSE(away.Has(name)) << name;
    EXPECT_EQ(away.Header("x-game"), "secret");
    const RecordedRequest stay = first.Requests().back();
    ASSERT_EQ(stay.target, "/same");
    for (const char* name : {"authorization", "cookie"})
        EXPECT_EQ(stay.Header(name), "secret") << name;
    for (const RecordedRequest& asked : first.Requests())
        EXPECT_FALSE(asked.Has("proxy-authorization")) << asked.target;
}

TEST(WWWTest, PostedBodyAndHeadersReachTheServerAndAnErrorStatusStillKeepsTheBody)
{
    ScriptedServer server({"HTTP/1.1 404 Not Found\r\nX-Twice: 1\r\nX-Twice: 2\r\nContent-Length: 5\r\n\r\nhello"});
    const char body[] = "name=value";
    WWWCurl* www = WWWCurl::Create(server.Url("/form").c_str(), body, 10, {{String("X-Extra"), String("yes")}});
    EXPECT_EQ(Text(*www), "hello");
    EXPECT_EQ(www->GetResult(), 0);
    EXPECT_STREQ(www->GetError().CStr(), "404 Not Found");
    EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
    EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f);
    EXPECT_EQ(www->GetEstimatedTimeRemaining(), 0.0f);
    EXPECT_EQ(www->GetExpectedLength(), 5u);
    const std::string headers = www->GetResponseHeaders().CStr();
    EXPECT_NE(headers.find("X-Twice: 1\r\n"), std::string::npos);
    EXPECT_NE(headers.find("X-Twice: 2\r\n"), std::string::npos);
    www->Release();

    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string& request = server.Requests()[0];
    EXPECT_EQ(request.rfind("POST /form HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nX-Sorvi-Version: 5.6.0b4\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nX-Extra: yes\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nContent-Length: 10\r\n"), std::string::npos);
    EXPECT_EQ(request.find("Expect:"), std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 10), "name=value");
}

// After followed redirects the final response's status decides.
TEST(WWWTest, TheFinalStatusLineDecidesAfterRedirects)
{
    const struct
    {
        const char* finalResponse;
        const char* body;
        const char* error;
    } cases[] = {
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone", "gone", "404 Not Found"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nhere", "here", ""},
    };
    for (const auto& c : cases)
    {
        ScriptedServer server({
            "HTTP/1.1 301 Moved Permanently\r\nLocation: /new\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
            c.finalResponse,
        });
        WWWCurl* www = WWWCurl::Create(server.Url("/old").c_str(), nullptr, -1, {});
        EXPECT_EQ(Text(*www), c.body);
        EXPECT_STREQ(www->GetError().CStr(), c.error);
        www->Release();
        ASSERT_EQ(server.Requests().size(), 2u);
        EXPECT_EQ(server.Requests()[1].rfind("GET /new HTTP/1.1\r\n", 0), 0u);
    }
    // A 404 followed by nothing else stays the error even when an earlier
    // response of the same transfer succeeded.
    ScriptedServer server({
        "HTTP/1.1 302 Found\r\nLocation: /gone\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
        "HTTP/1.1 410 Gone\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
    });
    WWWCurl* www = WWWCurl::Create(server.Url("/old").c_str(), nullptr, -1, {});
    www->BlockUntilDone();
    EXPECT_STREQ(www->GetError().CStr(), "410 Gone");
    www->Release();
}

// A post answered by 301, 302 or 303 goes on as a GET without a body or its
// framing; one answered by 307 or 308 is sent again, body and all.
TEST(WWWTest, RedirectedPostsFollowWithTheMethodAndBodyTheStatusAsksFor)
{
    for (int code : {301, 302, 303, 307, 308})
    {
        SCOPED_TRACE(code);
        LoopbackHttpServer server(
            [code](const RecordedRequest& r)
            {
                if (r.target == "/form")
                    return HttpResponse(code, "Moved", "", "Location: /next\r\n");
                return HttpResponse(200, "OK", "done");
            });
        WWWCurl* www = WWWCurl::Create(server.Url("/form").c_str(), "abc", 3, {});
        EXPECT_EQ(Text(*www), "done");
        EXPECT_EQ(www->GetResult(), 0);
        EXPECT_STREQ(www->GetError().CStr(), "");
        www->Release();
        const std::vector<RecordedRequest> sent = server.Requests();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].Header("content-length"), "3");
        EXPECT_EQ(sent[0].body, "abc");
        const bool again = code >= 307;
        EXPECT_EQ(sent[1].method, again ? "POST" : "GET");
        EXPECT_EQ(sent[1].Has("content-length"), again);
        EXPECT_FALSE(sent[1].Has("transfer-encoding"));
        EXPECT_EQ(sent[1].body, again ? "abc" : "");
    }
}

TEST(WWWTest, RedirectsStopAfter32HopsAndNeverLeaveTheWeb)
{
    LoopbackHttpServer loop(
        [](const RecordedRequest&) {
            return std::string(
                "HTTP/1.1 301 Moved\r\nLocation: /again\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        });
    WWWCurl* www = WWWCurl::Create(loop.Url("/start").c_str(), nullptr, -1, {});
    www->BlockUntilDone();
    EXPECT_NE(www->GetResult(), 0);
    EXPECT_STREQ(www->GetError().CStr(), "Maximum (32) redirects followed");
    www->Release();
    EXPECT_EQ(loop.Requests().size(), 33u);

    LoopbackHttpServer toFile(
        [](const RecordedRequest&)
        {
            return std::string("HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: "
                               "0\r\nConnection: close\r\n\r\n");
        });
    www = WWWCurl::Create(toFile.Url("/").c_str(), nullptr, -1, {});
    www->BlockUntilDone();
    EXPECT_NE(www->GetResult(), 0);
    EXPECT_FALSE(www->GetError().Empty());
    EXPECT_EQ(www->GetPartialSize(), 0u);
    www->Release();
}

void RegisterDelayedCalls(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"DelayedCallManager", &DelayedCallManager::RegisterType},
                                          {"TextAsset", &TextAsset::RegisterClass}});
}
const TypeSystemTestRegistration s_DelayedCalls(&RegisterDelayedCalls);

// The messages logged while it lives.
class LoggedMessages
{
public:
    LoggedMessages()
    {
        s_Messages.clear();
        GetGlobalCallbacks().logMessage.Register(&Record);
    }
    ~LoggedMessages() { GetGlobalCallbacks().logMessage.Unregister(&Record); }
    const std::vector<std::string>& Get() const { return s_Messages; }

private:
    static void Record(const char* message, const char*, int, bool) { s_Messages.push_back(message); }
    static std::vector<std::string> s_Messages;
};
std::vector<std::string> LoggedMessages::s_Messages;

// A "Content-Length" is the expected length; the body grows in place as it
// arrives, never moving, up to the longest a script's array holds.
TEST(WWWCallbackTest, TheBodyGrowsInPlaceAndOneNoScriptArrayCouldHoldIsDropped)
{
    WWWCurl* www = WWWCurl::Create("http://127.0.0.1:9/", nullptr, 5, {});
    std::string line = "Content-Length: 100000000\r\n";
    EXPECT_EQ(WWWCurl::HeaderCallback(line.data(), 1, line.size(), www), line.size());
    EXPECT_EQ(www->GetExpectedLength(), 100000000u);

    std::vector<char> piece(300000, 'x');
    EXPECT_EQ(WWWCurl::WriteCallback(piece.data(), 1, piece.size(), www), piece.size());
    const uint8_t* first = www->GetPartialData();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WWWCurl::WriteCallback(piece.data(), 1, piece.size(), www), piece.size());
    EXPECT_EQ(www->GetPartialData(), first);
    EXPECT_EQ(www->GetPartialSize(), 4 * piece.size());

    // The write that would pass the limit fails the download, before a byte
    // of it is read, and drops what came before: readers get no body.
    LoggedMessages log;
    EXPECT_EQ(WWWCurl::WriteCallback(piece.data(), 1, 0x7FFFFFFFu, www), 0u);
    EXPECT_EQ(www->GetPartialSize(), 0u);
    EXPECT_EQ(www->GetPartialData(), nullptr);
    EXPECT_TRUE(www->LostTheBody());
    EXPECT_STREQ(www->WWW::GetError().CStr(), "Out of memory: the body is longer than 2147483647 bytes");
    EXPECT_EQ(WWWCurl::WriteCallback(piece.data(), 1, 16, www), 0u);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"WWW: out of memory"}));
    www->Release();
}

// The capacity follows the legacy rule inside the reserved range: the
// announced length while the bytes fit it, else half as much again plus the
// new bytes; never past the longest body kept.
TEST(WWWCallbackTest, TheCapacityGrowsByTheLegacyRuleUpToTheLongestBodyKept)
{
    struct Step
    {
        const char* header; // a header line, or null for a write of `bytes`
        size_t bytes;
        size_t capacity;
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"unknown length", {{nullptr, 100, 100}, {nullptr, 60, 210}, {nullptr, 50, 210}, {nullptr, 1, 316}}},
        {"announced length",
         {{"Content-Length: 1000\r\n", 0, 1000},
          {nullptr, 600, 1000},
          {nullptr, 400, 1000},
          {nullptr, 1, 1501},
          {"Content-Length: 20\r\n", 0, 1501}}},
        // A redirect's body is not the download's: its length is not refused,
        // and the capacity stays within the range.
        {"redirect's length",
         {{"HTTP/1.1 301 Moved\r\n", 0, 0},
          {"Content-Length: 10737418240\r\n", 0, 0x7FFFFFFF},
          {nullptr, 16, 0x7FFFFFFF}}},
    };
    for (const auto& c : cases)
    {
        WWWCurl* www = WWWCurl::Create("http://127.0.0.1:9/", nullptr, 5, {});
        std::vector<char> bytes(100, 'x');
        for (const Step& step : c.steps)
        {
            std::string line = step.header != nullptr ? step.header : "";
            bytes.resize(std::max(bytes.size(), step.bytes));
            if (step.header != nullptr)
                EXPECT_EQ(WWWCurl::HeaderCallback(line.data(), 1, line.size(), www), line.size()) << c.name;
            else
                EXPECT_EQ(WWWCurl::WriteCallback(bytes.data(), 1, step.bytes, www), step.bytes) << c.name;
            EXPECT_EQ(www->GetCapacity(), step.capacity) << c.name << " " << (step.header ? step.header : "write");
        }
        www->Release();
    }
}

// A finished download of a 100-byte body of unknown length, handed 60 bytes more.
TEST(WWWTest, AFinishedBodyOfUnknownLengthGrowsByHalfPlusTheNewBytes)
{
    ScriptedServer server({"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(100, 'b')});
    WWWCurl* www = WWWCurl::Create(server.Url().c_str(), nullptr, -1, {});
    EXPECT_EQ(Text(*www), std::string(100, 'b'));
    EXPECT_EQ(www->GetCapacity(), 100u);
    char more[60] = {};
    EXPECT_EQ(WWWCurl::WriteCallback(more, 1, sizeof(more), www), sizeof(more));
    EXPECT_EQ(www->GetPartialSize(), 160u);
    EXPECT_EQ(www->GetCapacity(), 210u);
    www->Release();
}

// An announced body no script array could hold is refused with the headers
// (their names in any case): the download ends at once, its error says why,
// and no byte is kept.
TEST(WWWTest, ABodyAnnouncedPastTheLimitIsRefusedWithItsHeaders)
{
    std::atomic<bool> done{false};
    LoopbackHttpServer server(
        HoldAfter("HTTP/1.1 200 OK\r\ncontent-length: 10737418240\r\nConnection: close\r\n\r\nfirst bytes", done), "",
        "");
    LoggedMessages log;
    WWWCurl* www = WWWCurl::Create(server.Url().c_str(), nullptr, -1, {});
    www->BlockUntilDone();
    done.store(true);
    EXPECT_STREQ(www->GetError().CStr(), "Out of memory: the body is longer than 2147483647 bytes");
    EXPECT_TRUE(www->LostTheBody());
    EXPECT_EQ(www->GetPartialSize(), 0u);
    EXPECT_EQ(www->GetCapacity(), 0u);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"WWW: out of memory"}));
    www->Release();
}

TEST(WWWTest, DataIsRefusedWhileRunningAndAfterAnErrorButFileUrlsMayAlwaysBeRead)
{
    const std::string notCompleted = "You are trying to load data from a www stream which has not completed the "
                                     "download yet.\nYou need to yield the download or wait until isDone returns true.";
    {
        ScriptedServer server({ScriptedServer::kHold});
        WWWCurl* running = WWWCurl::Create(server.Url("/slow").c_str(), nullptr, -1, {});
        server.WaitUntilHeld();
        LoggedMessages log;
        EXPECT_FALSE(running->CanAccessData());
        ASSERT_EQ(log.Get().size(), 1u);
        EXPECT_EQ(log.Get()[0], notCompleted);
        running->Cancel();
        running->Release();
    }
    {
        WWWCurl* failed = WWWCurl::Create("http://127.0.0.1:9/", nullptr, -1, {});
        failed->BlockUntilDone();
        LoggedMessages log;
        EXPECT_FALSE(failed->CanAccessData());
        ASSERT_EQ(log.Get().size(), 1u);
        EXPECT_EQ(log.Get()[0], "You are trying to load data from a www stream which had the following error when "
                                "downloading.\n" +
                                    std::string(failed->GetError().CStr()));
        failed->Release();
    }
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/body.txt";
    FILE* out = fopen(path.c_str(), "wb");
    fputs("local", out);
    fclose(out);
    WWWCurl* local = WWWCurl::Create(("FILE://" + path).c_str(), nullptr, -1, {});
    EXPECT_TRUE(local->CanAccessData()); // whether or not the thread has finished
    EXPECT_EQ(Text(*local), "local");
    local->Release();
}

// Waits run from the frame passes of the delayed calls: the function once
// the download is done, the cleanup when the wait ends either way.
TEST(WWWTest, CallWhenDoneRunsOnceTheDownloadIsDoneOrEndsWithItsObject)
{
    const bool ownsManager = GetDelayedCallManager() == nullptr;
    if (ownsManager)
        GlobalManagerSlots::SetManager(kDelayedCallManagerSlot, Object::Produce<DelayedCallManager>());
    ASSERT_NE(GetDelayedCallManager(), nullptr);
    struct Record
    {
        int called = 0, cleaned = 0;
    };
    const auto done = [](Object*, void* user) { ++static_cast<Record*>(user)->called; };
    const auto cleanup = [](void* user) { ++static_cast<Record*>(user)->cleaned; };

    ScriptedServer server({ScriptedServer::kHold});
    WWWCurl* www = WWWCurl::Create(server.Url("/slow").c_str(), nullptr, -1, {});
    server.WaitUntilHeld();
    TextAsset* owner = Object::Produce<TextAsset>();
    TextAsset* gone = Object::Produce<TextAsset>();
    Record kept, dropped;
    WWW::CallWhenDone(www, done, owner, &kept, cleanup);
    WWW::CallWhenDone(www, done, gone, &dropped, cleanup);
    EXPECT_EQ(www->GetRefCount(), 3);
    DelayedCallManager& calls = *GetDelayedCallManager();
    for (int frame = 0; frame < 3; ++frame)
        calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(kept.called + kept.cleaned, 0);
    DestroyObjectInstance(gone);
    www->Cancel();
    www->BlockUntilDone();
    calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(kept.called, 1);
    EXPECT_EQ(kept.cleaned, 1);
    EXPECT_EQ(dropped.called, 0);
    EXPECT_EQ(dropped.cleaned, 1);
    EXPECT_EQ(www->GetRefCount(), 1);
    calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(kept.called, 1);
    www->Release();
    DestroyObjectInstance(owner);
    if (ownsManager)
    {
        Object* manager = GlobalManagerSlots::GetManager(kDelayedCallManagerSlot);
        GlobalManagerSlots::SetManager(kDelayedCallManagerSlot, nullptr);
        DestroyObjectInstance(manager);
    }
}

// The clip's view of a download: bytes so far, and the whole size from the
// progress, which is 0 until the transfer reports some.
TEST(WWWTest, AudioStreamViewReadsTheBytesSoFarAndHoldsTheDownload)
{
    ScriptedServer server({ScriptedServer::kHold});
    WWWCurl* www = WWWCurl::Create(server.Url("/sound.wav").c_str(), nullptr, -1, {});
    server.WaitUntilHeld();
    AudioDataStream* stream = NewWWWAudioStream(*www);
    EXPECT_EQ(www->GetRefCount(), 2);
    EXPECT_EQ(stream->GetExpectedSize(), 0u);
    EXPECT_FALSE(stream->IsDownloadComplete());
    char bytes[400] = {};
    EXPECT_EQ(WWWCurl::WriteCallback(bytes, 1, sizeof(bytes), www), sizeof(bytes));
    EXPECT_EQ(WWWCurl::ProgressCallback(www, 1600.0, 400.0, 0.0, 0.0), 0);
    stream->Lock();
    EXPECT_EQ(stream->GetReceivedSize(), 400u);
    char copied[400] = {1};
    stream->CopyBytes(0, copied, sizeof(copied));
    EXPECT_EQ(std::memcmp(copied, bytes, sizeof(bytes)), 0);
    stream->Unlock();
    EXPECT_EQ(stream->GetExpectedSize(), 1600u);
    www->Cancel();
    www->BlockUntilDone();
    EXPECT_TRUE(stream->IsDownloadComplete());
    www->SetAudioClip(reinterpret_cast<AudioClip*>(stream)); // any non-null mark
    delete stream;
    EXPECT_EQ(www->GetAudioClip(), nullptr);
    EXPECT_EQ(www->GetRefCount(), 1);
    www->Release();
}

TEST(WWWProxyTest, SystemProxyStringsAndPrintedProxies)
{
    const struct
    {
        const char* setting;
        const char* proxy;
    } systemStrings[] = {
        {"ftp=ftp.example:21;http=web.example:8080;https=secure.example:443", "web.example:8080"},
        {"http=only.example:3128", "only.example:3128"},
        {"proxy.example:8080", "proxy.example:8080"},
        {"proxy.example:8080;other.example:1", "proxy.example:8080"},
        {"ftp=ftp.example:21", ""},
        {"https=secure.example:443", ""},
        {"", ""},
    };
    for (const auto& c : systemStrings)
        EXPECT_STREQ(ProxyFromSystemProxyString(c.setting).CStr(), c.proxy) << c.setting;

    const struct
    {
        const char* proxy;
        const char* printed;
    } printed[] = {
        {"http://user:secret@proxy.example:8080", "http://***@proxy.example:8080"},
        {"user:secret@proxy.example:8080", "***@proxy.example:8080"},
        {"proxy.example:8080", "proxy.example:8080"},
    };
    for (const auto& c : printed)
        EXPECT_STREQ(ProxyTextForLog(c.proxy).CStr(), c.printed) << c.proxy;
}

TEST(WWWTest, TransferFailureReportsLibcurlsErrorText)
{
    // Nothing listens on the discard port of the loopback interface.
    WWWCurl* www = WWWCurl::Create("http://127.0.0.1:9/", nullptr, -1, {});
    www->BlockUntilDone();
    EXPECT_NE(www->GetResult(), 0);
    EXPECT_FALSE(www->GetError().Empty());
    EXPECT_EQ(www->GetSize(), 0u);
    www->Release();
}

// Transfers libcurl ends without words of its own still fail with a text.
TEST(WWWTest, FailedTransfersWithoutLibcurlsTextReportItsResult)
{
    LoopbackHttpServer server(
        [](const RecordedRequest& r)
        {
            if (r.target == "/long-header")
                return "HTTP/1.1 200 OK\r\nX-Long: " + std::string(64u << 20, 'h') + "\r\nContent-Length: 2\r\n\r\nok";
            if (r.target == "/long-location")
                return HttpResponse(302, "Found", "", "Location: /" + std::string(1u << 20, 'l') + "\r\n");
            return HttpResponse(302, "Found", "", "Location: \r\n");
        });
    const std::pair<std::string, CURLcode> cases[] = {
        {"http://[::1", CURLE_URL_MALFORMAT},
        {server.Url("/long-header"), CURLE_OUT_OF_MEMORY},
        {server.Url("/long-location"), CURLE_OUT_OF_MEMORY},
        {server.Url("/empty-location"), CURLE_OK},
    };
    for (const auto& [url, result] : cases)
    {
        SCOPED_TRACE(url);
        WWWCurl* www = WWWCurl::Create(url.c_str(), nullptr, -1, {});
        www->BlockUntilDone();
        EXPECT_TRUE(www->IsDone());
        EXPECT_EQ(www->GetResult(), result);
        EXPECT_EQ(www->GetPartialSize(), 0u);
        EXPECT_STREQ(www->GetError().CStr(), result != CURLE_OK
                                                 ? curl_easy_strerror(result)
                                                 : "Encountered invalid redirect (missing Location header?)");
        www->Release();
    }
}

TEST(WWWTest, TimeRemainingIsTheRestAtTheRateSoFar)
{
    const struct
    {
        double downloaded, total, elapsed;
        float expected;
    } cases[] = {
        {250, 1000, 2.0, 6.0f},  // 750 bytes at 125 per second
        {100, 1000, 0.01, 0.9f}, // elapsed taken as at least 0.1 s
        {1000, 1000, 5.0, 0.0f}, // nothing left
        {1200, 1000, 5.0, 0.0f}, // more than announced: never negative
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(EstimateDownloadTimeRemaining(c.downloaded, c.total, 10.0, 10.0 + c.elapsed), c.expected)
            << c.downloaded << " " << c.elapsed;
}

class WWWConcurrencyTest : public testing::Test
{
protected:
    FakeClock m_Clock;
    ScopedSeamInstall<DownloadClockInterface> m_ClockInstall{DownloadClockSeam(), &m_Clock};
};

TEST_F(WWWConcurrencyTest, ProgressOfARunningDownloadGivesItsEstimateAndCallbacksStopOnceCancelled)
{
    s_FakeNow = 100.0;
    ScriptedServer server({ScriptedServer::kHold});
    WWWCurl* www = WWWCurl::Create(server.Url().c_str(), nullptr, -1, {});
    server.WaitUntilHeld();
    ASSERT_FALSE(www->IsDone());

    s_FakeNow = 102.0;
    EXPECT_EQ(WWWCurl::ProgressCallback(www, 1000.0, 249.5, 0.0, 0.0), 0);
    EXPECT_FLOAT_EQ(www->GetProgress(), 0.2495f);
    EXPECT_EQ(www->GetExpectedLength(), 1000u);
    // 250 bytes (rounded half up) in 2 seconds: 750 more take 6.
    EXPECT_FLOAT_EQ(www->GetEstimatedTimeRemaining(), 6.0f);
    EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f);

    www->Cancel();
    char buffer[8];
    EXPECT_EQ(WWWCurl::ProgressCallback(www, 1000.0, 500.0, 0.0, 0.0), -1);
    EXPECT_EQ(WWWCurl::ReadCallback(buffer, 1, sizeof(buffer), www), static_cast<size_t>(-1));
    EXPECT_EQ(WWWCurl::WriteCallback(buffer, 1, 1, www), static_cast<size_t>(-1));
    // libcurl stops at its next progress call.
    www->BlockUntilDone();
    EXPECT_TRUE(www->IsDone());
    EXPECT_STREQ(www->GetError().CStr(), "WWW request was cancelled");
    EXPECT_EQ(www->GetEstimatedTimeRemaining(), 0.0f);
    www->Release();
}

TEST(WWWCallbackTest, PostDataIsHandedOutInPiecesFromTheReadPosition)
{
    // Nothing listens: the transfer fails before it reads the body.
    const char body[] = "abcdef";
    WWWCurl* www = WWWCurl::Create("http://127.0.0.1:9/", body, 6, {});
    www->BlockUntilDone();
    char buffer[8] = {};
    EXPECT_EQ(WWWCurl::ReadCallback(buffer, 2, 2, www), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(WWWCurl::ReadCallback(buffer, 1, 8, www), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(WWWCurl::ReadCallback(buffer, 1, 8, www), 0u);
    // Without a download total only the upload progress moves.
    EXPECT_EQ(WWWCurl::ProgressCallback(www, 0.0, 0.0, 200.0, 50.0), 0);
    EXPECT_FLOAT_EQ(www->GetUploadProgress(), 0.25f);
    EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
    EXPECT_EQ(WWWCurl::ProgressCallback(www, 0.0, 0.0, 0.0, 0.0), 0);
    EXPECT_FLOAT_EQ(www->GetUploadProgress(), 0.25f);
    www->Release();
}

TEST(WWWReferenceTest, LastReleaseDestroysAndDeferredReleaseRunsOnTheJobQueue)
{
    CurrentThread::SetAsMainThread();
    const bool ownsJobs = !IsJobSystemCreated();
    if (ownsJobs)
        InitializeJobSystem(2);
    WWWCurl* www = WWWCurl::Create("http://127.0.0.1:9/", nullptr, -1, {});
    www->Retain();
    EXPECT_EQ(www->GetRefCount(), 2);
    www->Release();
    EXPECT_EQ(www->GetRefCount(), 1);
    // The queued job cancels and drops the last reference; shutting the job
    // system down waits for it.
    www->ReleaseDeferred(true);
    if (ownsJobs)
        ShutdownJobSystem();
    // Not deferred, or without a job queue, the release is immediate.
    WWWCurl::Create("ftp://127.0.0.1:9/", nullptr, -1, {})->ReleaseDeferred(false);
    if (!IsJobSystemCreated())
        WWWCurl::Create("ftp://127.0.0.1:9/", nullptr, -1, {})->ReleaseDeferred(true);
}
} // namespace
