#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/WebRequest/DownloadHandlerBuffer.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/Testing/PlayerRunSupport.h"

// The player itself, started on a folder the composer program made: its
// script fetches a page from the test's server, through a redirect, with a
// buffer handler and again through a script handler of its own.
namespace
{
namespace fs = std::filesystem;

const char* const kGame = R"(
product Fetch
scene Assets/Scenes/Fetch.sorvi
object Probe script FetchProbe
)";

// Sets a variable for the player runs of its life, then puts back what was there.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_Name(name)
    {
        if (const char* old = getenv(name))
            m_Old = std::make_pair(true, std::string(old));
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_Old.first)
            setenv(m_Name, m_Old.second.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    const char* m_Name;
    std::pair<bool, std::string> m_Old{false, std::string()};
};

// The page moved: the engine assembly resolves the relative "Location".
// A post to "/post/<code>" is redirected with that code to "/echo", which
// answers with the method and body it received.
std::string Respond(const RecordedRequest& r, const std::string& page)
{
    if (r.target == "/page.html")
        return HttpResponse(302, "Found", "", "Location: moved/../final.html\r\n");
    if (r.target.rfind("/post/", 0) == 0)
        return HttpResponse(std::stoi(r.target.substr(6)), "Moved", "", "Location: /echo\r\n");
    // As nginx does: no transfer coding but chunked is implemented.
    if (r.Has("transfer-encoding") && r.Header("transfer-encoding") != "chunked")
        return HttpResponse(501, "Not Implemented", "");
    if (r.target == "/echo")
        return HttpResponse(200, "OK", r.method + " " + r.body);
    // Redirects to a path, to the same server without its scheme, and to themselves.
    if (r.target == "/r/path")
        return HttpResponse(301, "Moved", "", "Location: /r/landed?from=path\r\n");
    if (r.target == "/r/host")
        return HttpResponse(302, "Found", "", "Location: //" + r.Header("host") + "/r/landed?from=host\r\n");
    if (r.target == "/r/loop")
        return HttpResponse(302, "Found", "", "Location: /r/loop\r\n");
    if (r.target.rfind("/r/landed?", 0) == 0)
        return HttpResponse(200, "OK", "landed " + r.target.substr(10));
    return HttpResponse(r.target == "/final.html" ? 200 : 404, "OK", page);
}

// Tells a server's waits that the test is over, before the server is destroyed.
struct QuitOnExit
{
    std::atomic<bool>& quit;
    ~QuitOnExit() { quit.store(true); }
};

// A game of one object with the probe script (built into
// Player/<script>/Assembly-CSharp.dll), played once in batch mode with the
// proxies cleared and SORVI_SERVER_URL naming the server, with the extra
// variables and arguments: the run's log, its exit code in exitStatus.
std::string PlayProbe(const std::string& script, const std::string& server,
                      const std::vector<std::pair<const char*, const char*>>& variables, const std::string& arguments,
                      int& exitStatus)
{
    const fs::path assembly = TestBuildFolder() / "Player" / script / "Assembly-CSharp.dll";
    if (!fs::exists(assembly))
    {
        ADD_FAILURE() << assembly << " is not built";
        return std::string();
    }
    TemporaryFolder folder(("sorvi-" + script).c_str());
    const std::string player = CopyPlayerInto(folder, script);
    const std::string game =
        "product " + script + "\nscene Assets/Scenes/" + script + ".sorvi\nobject Probe script " + script + "\n";
    const std::string complaint = player.empty() ? "no player" : ComposeGameFor(player, game.c_str(), assembly);
    if (!complaint.empty())
    {
        ADD_FAILURE() << complaint;
        return std::string();
    }
    ScopedVariable noHttpProxy("http_proxy", nullptr), noHttpProxyUpper("HTTP_PROXY", nullptr);
    ScopedVariable noAllProxy("all_proxy", nullptr), noAllProxyUpper("ALL_PROXY", nullptr);
    ScopedVariable url("SORVI_SERVER_URL", server.c_str());
    std::vector<std::unique_ptr<ScopedVariable>> set;
    for (const auto& [name, value] : variables)
        set.push_back(std::make_unique<ScopedVariable>(name, value));
    return RunPlayerInBatchMode(player, arguments, "", &exitStatus);
}

TEST(WebRequestPlayerTest, AScriptFetchesAPageFromTheServer)
{
    // Longer than a chunk of the body, and different in each.
    std::string page(70000, 'p');
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<char>('a' + (i * 7 + i / DownloadHandlerBuffer::kChunkSize) % 26);
    std::atomic<bool> quit{false};
    LoopbackHttpServer server(LoopbackHttpServer::StreamingResponder(
                                  [&page, &quit](const RecordedRequest& r, const LoopbackHttpServer::Writer& write)
                                  {
                                      // Never answered while the player lives.
                                      while (r.target == "/never" && !quit.load())
                                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                      const std::string response = Respond(r, page);
                                      write(response.data(), response.size());
                                  }),
                              "", "");
    const QuitOnExit quitOnExit{quit};

    const fs::path built = TestBuildFolder();
    ASSERT_TRUE(fs::exists(built / "Player" / "FetchProbe" / "Assembly-CSharp.dll"));
    TemporaryFolder folder("sorvi-webrequest-player");
    const std::string player = CopyPlayerInto(folder, "Fetch");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, kGame, built / "Player" / "FetchProbe" / "Assembly-CSharp.dll"), "");

    std::string output;
    int exitStatus = -2;
    {
        // A proxy would send the request elsewhere.
        ScopedVariable noHttpProxy("http_proxy", nullptr), noHttpProxyUpper("HTTP_PROXY", nullptr);
        ScopedVariable noAllProxy("all_proxy", nullptr), noAllProxyUpper("ALL_PROXY", nullptr);
        ScopedVariable url("SORVI_FETCH_URL", server.Url("/page.html").c_str());
        ScopedVariable hang("SORVI_HANG_URL", server.Url("/never").c_str());
        ScopedVariable unchunked("SORVI_UNCHUNKED_URL", server.Url("/echo").c_str());
        ScopedVariable posts("SORVI_POST_URLS", (server.Url("/post/303") + " " + server.Url("/post/307")).c_str());
        ScopedVariable redirects(
            "SORVI_REDIRECT_URLS",
            (server.Url("/r/path") + " " + server.Url("/r/host") + " " + server.Url("/r/loop")).c_str());
        output = RunPlayerInBatchMode(player, "", "", &exitStatus);
    }
    EXPECT_NE(output.find("Fetched 200 70000"), std::string::npos) << output;
    // "downloadHandler.data": the body, joined in its order.
    int64_t hash = 0;
    for (char c : page)
        hash = (hash * 31 + static_cast<uint8_t>(c)) & 0x7FFFFFFF;
    EXPECT_NE(output.find("Data 70000 " + std::to_string(hash) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Streamed 200 70000 bytes, completed True"), std::string::npos) << output;
    // Quitting ends the request that is still waiting, and the player with it.
    EXPECT_NE(output.find("Still waiting: True"), std::string::npos) << output;
    EXPECT_EQ(exitStatus, 0) << output;
    // A post redirected by 303 goes on as a GET without a body, by 307 as itself.
    EXPECT_NE(output.find("Posted " + server.Url("/post/303") + ": GET \n"), std::string::npos) << output;
    EXPECT_NE(output.find("Posted " + server.Url("/post/307") + ": POST abc\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Unchunked 200: POST abc\n"), std::string::npos) << output;
    // A "Location" that is a path or lacks the scheme is resolved against the
    // request's URL; a redirect to itself ends at the limit.
    EXPECT_NE(output.find("Redirected " + server.Url("/r/landed?from=path") + ": 200 landed from=path\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Redirected " + server.Url("/r/landed?from=host") + ": 200 landed from=host\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Redirected " + server.Url("/r/loop") + ": 302 Redirect limit exceeded\n"), std::string::npos)
        << output;
    size_t redirected = 0;
    for (const RecordedRequest& r : server.Requests())
        redirected += r.target.rfind("/r/", 0) == 0;
    EXPECT_EQ(redirected, 2u + 2u + 4u);
    EXPECT_EQ(server.Requests().size() - redirected, 10u);
    // The page's own headers go out in the order of their names.
    bool sentInOrder = false;
    for (const RecordedRequest& r : server.Requests())
    {
        if (r.target != "/page.html" || !r.Has("zeta"))
            continue;
        std::vector<std::string> ours;
        for (const std::string& name : r.names)
            if (name == "Zeta" || name == "alpha" || name == "X-Sorvi-Version")
                ours.push_back(name);
        sentInOrder = ours == std::vector<std::string>{"alpha", "X-Sorvi-Version", "Zeta"};
    }
    EXPECT_TRUE(sentInOrder);
}

// A download handler lives as long as its request, through any garbage
// collection: the handler Get makes and a script's own that no field keeps,
// collected once the body is whole and while the transfer still waits for
// the second half of its body.
TEST(WebRequestPlayerTest, AHandlerOutlivesEveryCollectionWhileItsRequestLives)
{
    std::mutex mutex;
    std::set<std::string> released;
    std::atomic<bool> quit{false};
    auto isReleased = [&](const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return released.count(name) != 0;
    };
    LoopbackHttpServer server(LoopbackHttpServer::StreamingResponder(
                                  [&](const RecordedRequest& r, const LoopbackHttpServer::Writer& write)
                                  {
                                      const size_t slash = r.target.find('/', 1);
                                      const std::string kind = r.target.substr(1, slash - 1),
                                                        name = r.target.substr(slash + 1);
                                      std::string response = HttpResponse(200, "OK", name + " whole");
                                      if (kind == "release")
                                      {
                                          std::lock_guard<std::mutex> lock(mutex);
                                          released.insert(name);
                                      }
                                      else if (kind == "held")
                                      {
                                          // The first half, then the second once released.
                                          response = HttpResponse(200, "OK", name + " first half, second half");
                                          const size_t half = response.size() - std::string("second half").size();
                                          write(response.data(), half);
                                          while (!isReleased(name) && !quit.load())
                                              std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                          response.erase(0, half);
                                      }
                                      write(response.data(), response.size());
                                  }),
                              "", "");
    const QuitOnExit quitOnExit{quit};

    int exitStatus = -2;
    const std::string output = PlayProbe("HandlerLifetimeProbe", server.Url(""), {}, "", exitStatus);
    for (const char* line : {"Handler text (get-finished): get-finished whole\n",
                             "Handler text (get-in-flight): get-in-flight first half, second half\n",
                             "Handler text (own-finished): own-finished whole\n",
                             "Handler text (own-in-flight): own-in-flight first half, second half\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    EXPECT_EQ(exitStatus, 0) << output;
}

// A downloaded WAV file makes an audio clip of its samples; one shorter than
// its header says, or whose sample size is impossible, is refused with a
// message, which the download's error repeats, instead of making a clip of
// the wrong length; an MP3 is refused by its type, in the error too.
TEST(WebRequestPlayerTest, ADownloadedWavFileIsRefusedWhenItsHeaderLies)
{
    ComposedAudioClip tone;
    tone.seconds = 0.5f;
    tone.channels = 1;
    tone.rate = 8000;
    const std::vector<uint8_t> whole = MakeSineWav(tone); // 4000 frames of 16 bits
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() * 9 / 10);
    std::vector<uint8_t> sevenBits = whole;
    sevenBits[34] = 7; // the format's bits per sample
    const std::map<std::string, const std::vector<uint8_t>*> files = {
        {"/whole.wav", &whole}, {"/cut.wav", &cut}, {"/seven-bits.wav", &sevenBits}, {"/tune.mp3", &whole}};
    LoopbackHttpServer server(
        [&files](const RecordedRequest& r)
        {
            auto file = files.find(r.target);
            return file == files.end()
                       ? HttpResponse(404, "Not Found", "")
                       : HttpResponse(200, "OK", std::string(file->second->begin(), file->second->end()));
        });
    int exitStatus = -2;
    const std::string output =
        PlayProbe("WavDownloadProbe", server.Url(""), {{"SORVI_WAV_NAMES", "whole cut seven-bits tune.mp3"}},
                  "-audio-output none", exitStatus);
    EXPECT_NE(output.find("Clip whole: 4000 samples, ready True, error: none\n"), std::string::npos) << output;
    // An MP3 is refused by its type: the download's error says so.
    EXPECT_NE(output.find("Clip tune.mp3: none, error: Streaming of 'mp3' on this platform is not supported\n"),
              std::string::npos)
        << output;
    // Each refused once, with the kit's reason and the download's URL.
    const struct
    {
        const char* name;
        const char* reason;
    } refused[] = {{"cut", "The file is corrupt or truncated."},
                   {"seven-bits", "The sound data is in a format that is not supported."}};
    for (const auto& r : refused)
    {
        const std::string refusal =
            "The audio clip of '" + server.Url("/") + r.name + ".wav' could not be made from its data";
        EXPECT_NE(output.find(std::string("Clip ") + r.name + ": none, error: " + refusal + "\n"), std::string::npos)
            << output;
        const std::string why = std::string("(") + r.reason + ")\n";
        EXPECT_NE(output.find(why), std::string::npos) << output;
        EXPECT_EQ(output.find(why), output.rfind(why)) << output;
        EXPECT_NE(
            output.find("The audio clip of '" + server.Url("/") + r.name + ".wav' could not be made from its data"),
            std::string::npos)
            << output;
    }
    EXPECT_EQ(exitStatus, 0) << output;
}
// A script's credentials stay with the origin it asked: redirected to a
// second server, its request arrives there without them; redirected within
// the first server it keeps them. A WWW header with a line break is refused
// as the download's error, and nothing reaches the server.
TEST(WebRequestPlayerTest, AScriptsCredentialsStayWithItsOriginAndAWWWHeaderCannotAddLines)
{
    LoopbackHttpServer second([](const RecordedRequest&) { return HttpResponse(200, "OK", "second"); });
    const std::string landing = second.Url("/landed");
    LoopbackHttpServer first(
        [&landing](const RecordedRequest& r)
        {
            if (r.target == "/away")
                return HttpResponse(302, "Found", "", "Location: " + landing + "\r\n");
            if (r.target == "/stay")
                return HttpResponse(302, "Found", "", "Location: /landed\r\n");
            return HttpResponse(200, "OK", "first");
        });
    int exitStatus = -2;
    const std::string output =
        PlayProbe("CredentialProbe", first.Url(""), {{"SORVI_CREDENTIAL_PATHS", "/away /stay"}}, "", exitStatus);
    EXPECT_NE(output.find("Fetched /away: 200 second\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Fetched /stay: 200 first\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Injected: done True, error Header value contains invalid characters\n"), std::string::npos)
        << output;
    EXPECT_EQ(exitStatus, 0) << output;

    ASSERT_EQ(second.Requests().size(), 1u);
    EXPECT_FALSE(second.Requests()[0].Has("authorization"));
    EXPECT_FALSE(second.Requests()[0].Has("cookie"));
    bool landedWithThem = false;
    for (const RecordedRequest& r : first.Requests())
    {
        EXPECT_NE(r.target, "/injected");
        EXPECT_FALSE(r.Has("x-injected"));
        if (r.target == "/landed")
            landedWithThem =
                r.Header("authorization") == "Bearer secret-token" && r.Header("cookie") == "session=secret";
    }
    EXPECT_TRUE(landedWithThem);
}
} // namespace
