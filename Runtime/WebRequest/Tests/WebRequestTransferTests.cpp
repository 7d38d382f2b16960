// Requests against a loopback server: hops, redirects, bodies, handlers and
// the refusals of the transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/WebRequest/DownloadHandlerBuffer.h"
#include "Runtime/WebRequest/DownloadHandlerScript.h"
#include "Runtime/WebRequest/SorviWebRequest.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Runtime/WebRequest/Tests/WebRequestRunTest.h"
#include "Runtime/WebRequest/UploadHandlerRaw.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "Tools/Testing/TemporaryFolder.h"

namespace
{
// A port nothing listens on: bound, then closed.
int RefusedPort()
{
    int port = 0;
    // BindLoopbackSocket returns the descriptor and fills in port, so the number outlives the
    // socket closed here. It serves two purposes below: as an address where a connect must fail,
    // and as a free port for ScopedNginx to listen on.
    close(BindLoopbackSocket(port));
    return port;
}

// Debian's nginx serving "taken" to every request on a loopback port of its
// own, from a configuration in a temporary folder; stopped with the scope.
// Not there without the nginx package.
class ScopedNginx
{
public:
    // Every way out of the constructor that does not reach a successful probe leaves m_Up false,
    // so callers must ask IsUp() before using Url(). An early return also leaves m_Pid at -1, and
    // the destructor then has no process to stop.
    ScopedNginx() : m_Folder("sorvi-nginx")
    {
        const char* binary = "/usr/sbin/nginx";
        if (access(binary, X_OK) != 0)
            return;
        // The number is needed before the configuration is written, because nginx binds the port
        // itself from the listen line.
        m_Port = RefusedPort();
        const std::string root = m_Folder.Path();
        const std::string config = root + "/nginx.conf";
        FILE* file = fopen(config.c_str(), "w");
        if (file == nullptr)
            return;
        // With daemon and master_process off, nginx stays in the very process that was forked, so
        // m_Pid names the server and the destructor's signal and wait act on it. The pid file, the
        // log and the five temporary paths all lie in the folder, so no system directory has to be
        // writable. The seven %s take the folder's path and the %d takes the port, in that order.
        fprintf(file,
                "daemon off;\nmaster_process off;\nworker_processes 1;\npid %s/nginx.pid;\n"
                "error_log %s/error.log;\nevents { worker_connections 16; }\n"
                "http {\n access_log off;\n client_body_temp_path %s;\n proxy_temp_path %s;\n"
                " fastcgi_temp_path %s;\n uwsgi_temp_path %s;\n scgi_temp_path %s;\n"
                " server { listen 127.0.0.1:%d; location / { return 200 \"taken\"; } }\n}\n",
                root.c_str(), root.c_str(), root.c_str(), root.c_str(), root.c_str(), root.c_str(), root.c_str(),
                m_Port);
        // Closing flushes the text before the fork: the child finds the whole file, and no
        // unwritten buffer is duplicated into it.
        fclose(file);
        m_Pid = fork();
        if (m_Pid == 0)
        {
            // The -e option names the log nginx uses until it has read the configuration, so an
            // error in the configuration itself also ends up where Errors() looks.
            execl(binary, binary, "-p", root.c_str(), "-e", (root + "/error.log").c_str(), "-c", config.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves at once, without running the exit
            // handlers and stdio flushing the child inherited from the test process. The parent
            // learns of the failure only through probes that are not accepted.
            _exit(127);
        }
        // Up once it accepts a connection.
        for (int i = 0; i < 500 && m_Pid > 0; ++i)
        {
            // Each attempt takes a fresh socket, since one whose connect failed cannot portably be
            // connected again. With 500 attempts and 10 ms between them, the constructor gives up
            // after about five seconds.
            const int probe = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(m_Port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(probe);
            if (up)
            {
                m_Up = true;
                break;
            }
            ThreadSleep(0.01);
        }
    }
    ~ScopedNginx()
    {
        // The test matters beyond tidiness: kill with -1, the value when nothing was forked or the
        // fork failed, would signal every process this user may signal, and 0 would signal the
        // test's own process group.
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            // Waiting reaps the child and makes sure that it is gone before m_Folder, destroyed
            // after this body, takes away the files the server has open.
            waitpid(m_Pid, nullptr, 0);
        }
    }
    bool IsUp() const { return m_Up; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/"; }
    // Reads the log anew at each call. A log that does not exist gives an empty string, so it can
    // be used in the skip message even when nginx was not installed.
    std::string Errors() const
    {
        std::ifstream in(m_Folder.Path() + "/error.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    TemporaryFolder m_Folder;
    int m_Port = 0;
    // Stays -1 until the fork; after it, a positive value means there is a child to stop.
    pid_t m_Pid = -1;
    bool m_Up = false;
};

// A script handler whose script records what it was given.
class RecordingScriptHandler : public DownloadHandlerScript
{
public:
    // Makes CallReceiveData answer kStop. The piece it refuses is still counted and recorded, so a
    // test can tell a refusal from a call that did not happen.
    bool refuse = false;
    int receiveCalls = 0;
    bool completed = false;
    std::string bytes;
    // The frame numbers in which data came, one entry per frame however many calls it had: calls
    // in frames 2, 2 and 3 leave {2, 3}. More than one entry means the body was spread over
    // several pumps.
    std::vector<int> framesWithData;
    std::vector<uint32_t> lengths;
    // Advanced by the test, not by the handler. A test that leaves it alone sees all its data
    // filed under frame 0.
    int frame = 0;

protected:
    CallResult CallReceiveContentLength(uint32_t length) override
    {
        // Appending, rather than keeping the last value, lets a test see a length announced twice,
        // or not announced at all, which an integer starting at 0 would confuse with a length of
        // 0.
        lengths.push_back(length);
        return CallResult::kContinue;
    }
    CallResult CallReceiveData(const uint8_t* data, uint32_t count) override
    {
        ++receiveCalls;
        // Comparing with the last entry is enough to avoid duplicates, because the frame number
        // only grows.
        if (framesWithData.empty() || framesWithData.back() != frame)
            framesWithData.push_back(frame);
        bytes.append(reinterpret_cast<const char*>(data), count);
        return refuse ? CallResult::kStop : CallResult::kContinue;
    }
    CallResult CallCompleteContent() override
    {
        completed = true;
        return CallResult::kContinue;
    }
};

// Gives these tests a suite of their own; the set-up and the checks are inherited. The inherited
// TearDown expects no live request after each test, so a test has to release every request it
// makes, on top of waiting for the step chain to let go of it.
class WebRequestTransferTest : public WebRequestRunTest
{
};

// The responder chains /old to /mid by a 301 and /mid to /final by a 302, which makes three hops
// for one Perform. The request ends with the code and headers of the third, while the server's
// record shows what was sent on each.
TEST_F(WebRequestTransferTest, RequestWithoutHandlersEndsDoneWithTheFinalHopsCodeAndHeaders)
{
    LoopbackHttpServer server(
        [](const RecordedRequest& r)
        {
            if (r.target == "/old")
                return HttpResponse(301, "Moved", "", "Location: /mid\r\n");
            if (r.target == "/mid")
                return HttpResponse(302, "Found", "", "Location: /final\r\n");
            return HttpResponse(200, "OK", "done", "X-Twice: a\r\nX-Twice: b\r\n");
        });
    SorviWebRequest* request = NewGet(server.Url("/old"));
    request->SetMethod(kWebRequestMethodPost);
    UploadHandlerRaw* upload = NewWebRequestHandler<UploadHandlerRaw>("abc", 3u);
    request->SetUploadHandler(upload);
    // The test gives up its own reference as soon as the handler is attached. The body still
    // reaches the server, so the request holds the handler for as long as it needs it. The tests
    // keep a download handler's reference instead, because they read it after the run.
    upload->Release();
    Perform(request);

    EXPECT_EQ(request->GetState(), kWebRequestStateDone);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(request->GetHopCount(), 3u);
    ASSERT_NE(request->GetResponseHeader("x-twice"), nullptr);
    // The final hop sends X-Twice on two lines, with a and then b. They come back as one value
    // joined by a comma in the order of arrival, and the lookup ignores the case of the name.
    EXPECT_STREQ(request->GetResponseHeader("x-twice")->CStr(), "a,b");
    const std::vector<RecordedRequest> sent = server.Requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, "abc");
    EXPECT_EQ(sent[0].Header("content-type"), "application/octet-stream");
    EXPECT_EQ(sent[0].Header("x-sorvi-version"), "5.6.0b4");
    EXPECT_EQ(sent[0].Header("user-agent"), "SorviPlayer/5.6.0b4 (SorviWebRequest/1.0, libcurl/7.46.0-DEV)");
    // After the 301 the method stays without its body; the 302 makes a GET.
    EXPECT_EQ(sent[1].method, "POST");
    EXPECT_EQ(sent[1].body, "");
    EXPECT_EQ(sent[2].method, "GET");
    EXPECT_EQ(sent[2].target, "/final");
    request->Release();
}

// A failure of the transfer is reported by the run, not by Begin: Perform asserts that Begin
// returns OK, even for the empty URL, and the code appears once the request is done. The error
// text must be the standard message of that code.
TEST_F(WebRequestTransferTest, TransferFailuresBecomeTheirResultCodes)
{
    struct Case
    {
        std::string url;
        int32_t expected;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(RefusedPort()) + "/", kWebRequestResultCannotConnect},
        {"ftp://127.0.0.1:9/", kWebRequestResultUnsupportedProtocol},
        {"", kWebRequestResultMalformedUrl},
    };
    for (const Case& c : cases)
    {
        SorviWebRequest* request = NewGet(c.url);
        Perform(request);
        EXPECT_EQ(request->GetState(), kWebRequestStateFailed) << c.url;
        EXPECT_EQ(request->GetErrorCode(), c.expected) << c.url;
        EXPECT_STREQ(request->GetErrorText(), GetWebRequestResultMessage(c.expected));
        request->Release();
    }
}

// A response whose connection ends inside its headers never arrived: the
// request and the legacy download fail, rather than succeed with an empty
// body; whole headers without a body (to the connection's end, or of
// length 0) are a success, also after an interim response.
TEST_F(WebRequestTransferTest, AResponseCutInsideItsHeadersFails)
{
    // The field whole says whether the blank line that ends the final response's headers is sent.
    // In the fourth case the blank line after the 100 ends only the interim response, so the 200
    // that follows is still cut short.
    const struct
    {
        const char* response;
        bool whole;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", false},
        {"HTTP/1.1 200 OK\r\n", false},
        {"HTTP/1.1 200 OK\r\nContent-Len", false},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX-A: 1\r\n", false},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.response);
        // A server per case, with a responder that ignores the request. The request and the legacy
        // download further down therefore both get the same bytes.
        LoopbackHttpServer server([&c](const RecordedRequest&) { return std::string(c.response); });
        SorviWebRequest* request = NewGet(server.Url());
        DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
        request->SetDownloadHandler(buffer);
        Perform(request);
        EXPECT_EQ(request->GetErrorCode(), c.whole ? kWebRequestResultOK : kWebRequestResultReceiveError);
        request->Release();
        buffer->Release();

        // The same response is checked through the second client, which reports its outcome as
        // text: an empty error is its success. BlockUntilDone runs it to the end without the
        // player loop's frames.
        WWWCurl* www = WWWCurl::Create(server.Url().c_str(), nullptr, -1, {});
        www->BlockUntilDone();
        EXPECT_STREQ(www->GetError().CStr(), c.whole ? "" : "Failed to receive data");
        www->Release();
    }
}

// One self-signed server is asked twice. Without a CA the request must fail before any body is
// delivered; with the server's own certificate given as the CA, it must succeed. Together they
// show that the peer is checked and that the CA file is what decides.
TEST_F(WebRequestTransferTest, TlsPeerIsVerifiedAgainstTheCAGiven)
{
    TemporaryFolder folder("sorvi-webrequest-tls");
    const std::string certificate = folder / "server.pem", key = folder / "server.key";
    // The certificate carries the address as an IP entry in subjectAltName, since the URL names
    // the server by address and the check compares it with entries of that kind. Being
    // self-signed, the certificate is its own issuer and can serve as the CA file below.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key + " -out " + certificate + " >/dev/null 2>&1";
    // The test needs the openssl tool on the path; it stops here when the tool fails, since the
    // server is started from the two files it writes.
    ASSERT_EQ(std::system(command.c_str()), 0);
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", "secret"); }, certificate,
                              key);

    SorviWebRequest* untrusted = NewGet(server.Url());
    Perform(untrusted);
    EXPECT_EQ(untrusted->GetErrorCode(), kWebRequestResultSSLCACertificate);
    EXPECT_STREQ(untrusted->GetErrorText(), "SSL CA certificate error");
    untrusted->Release();

    SorviWebRequest* trusted = NewGet(server.Url());
    // The CA belongs to this one request's transfer and is set before Begin, so it has no bearing
    // on other requests.
    trusted->GetTransfer().SetCAFile(String(certificate.c_str()));
    DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
    trusted->SetDownloadHandler(buffer);
    Perform(trusted);
    EXPECT_EQ(trusted->GetState(), kWebRequestStateDone);
    EXPECT_EQ(trusted->GetResponseCode(), 200);
    const std::vector<uint8_t> body = buffer->CopyData();
    EXPECT_EQ(std::string(body.begin(), body.end()), "secret");
    trusted->Release();
    buffer->Release();
}

// Three kinds of redirect status are told apart: a 307 repeats the request as it was, a 302 goes
// on and has its body dropped, and a 304 or 306 ends the request where it is.
TEST_F(WebRequestTransferTest, RedirectStatusesAndTheirBodies)
{
    LoopbackHttpServer server(
        [](const RecordedRequest& r)
        {
            if (r.target == "/307")
                return HttpResponse(307, "Temporary", "", "Location: /echo\r\n");
            if (r.target == "/302")
                return HttpResponse(302, "Found", "redirect body", "Location: /page\r\n");
            if (r.target == "/304")
                return std::string("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
            // This answer carries a Location and still must not be followed: the status decides,
            // not the header. A single hop in the check below proves that /page was not asked for.
            if (r.target == "/306")
                return HttpResponse(306, "Switch", "unused", "Location: /page\r\n");
            // Answers with the method and the body it received, so the client's download shows
            // what arrived after the redirect: a PUT of "payload" comes back as "PUT:payload".
            if (r.target == "/echo")
                return HttpResponse(200, "OK", r.method + ":" + r.body);
            return HttpResponse(200, "OK", "final body");
        });

    // 307 keeps both the method and the body.
    SorviWebRequest* put = NewGet(server.Url("/307"));
    put->SetMethod(kWebRequestMethodPut);
    UploadHandlerRaw* upload = NewWebRequestHandler<UploadHandlerRaw>("payload", 7u);
    put->SetUploadHandler(upload);
    upload->Release();
    DownloadHandlerBuffer* echo = NewWebRequestHandler<DownloadHandlerBuffer>();
    put->SetDownloadHandler(echo);
    Perform(put);
    const std::vector<uint8_t> echoed = echo->CopyData();
    EXPECT_EQ(std::string(echoed.begin(), echoed.end()), "PUT:payload");
    EXPECT_EQ(put->GetHopCount(), 2u);
    put->Release();
    echo->Release();

    // 304 and 306 are final.
    for (int code : {304, 306})
    {
        SorviWebRequest* request = NewGet(server.Url("/" + std::to_string(code)));
        Perform(request);
        EXPECT_EQ(request->GetState(), kWebRequestStateDone);
        EXPECT_EQ(request->GetResponseCode(), code);
        EXPECT_EQ(request->GetHopCount(), 1u);
        request->Release();
    }

    // The 302's body never reaches the handler, which is not receiving
    // while the redirect is resolved.
    SorviWebRequest* get = NewGet(server.Url("/302"));
    DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
    get->SetDownloadHandler(buffer);
    // Begun by hand instead of through Perform, because the handler has to be looked at between
    // frames, while the redirect is still being resolved.
    ASSERT_EQ(get->Begin(), 0);
    bool receivingDuringRedirect = false;
    while (!get->IsDone())
    {
        // Hop count 1 together with code 302 marks the time after the redirect's status came in
        // and before the second hop starts. The flag collects over all frames, so one sighting of
        // a receiving handler is enough to fail the test.
        if (get->GetHopCount() == 1 && get->GetResponseCode() == 302)
            receivingDuringRedirect |= buffer->IsReceiving();
        Frame();
    }
    EXPECT_FALSE(receivingDuringRedirect);
    EXPECT_TRUE(buffer->IsReceiving());
    const std::vector<uint8_t> body = buffer->CopyData();
    EXPECT_EQ(std::string(body.begin(), body.end()), "final body");
    // The same wait as at the end of Perform: the request can be done while its step chain still
    // holds a reference, and the live request count would then not be 0 at TearDown.
    while (get->GetRefCount() > 1)
        ThreadSleep(0.001);
    get->Release();
    buffer->Release();
}

// A local file may be asked for, but a server never redirects into one.
TEST_F(WebRequestTransferTest, RedirectToAnotherSchemeIsRefused)
{
    // The error code is that of a scheme the transfer does not take, which tells a refusal from a
    // failed connection or an unreadable file. The one recorded request shows that the first hop
    // went out normally.
    for (const std::string location : {"ftp://127.0.0.1/", "file:///etc/hostname"})
    {
        LoopbackHttpServer server([location](const RecordedRequest&)
                                  { return HttpResponse(307, "Temporary", "", "Location: " + location + "\r\n"); });
        SorviWebRequest* request = NewGet(server.Url());
        Perform(request);
        EXPECT_EQ(request->GetErrorCode(), kWebRequestResultUnsupportedProtocol) << location;
        EXPECT_EQ(server.Requests().size(), 1u);
        request->Release();
    }
}

// The script's credentials stay with the origin it asked for: a redirect to
// another port (a second server) or another host name goes on without
// them, and so does every later hop, even one back to the first origin; a
// redirect within the origin keeps them. Other headers, and a 307's method
// and body, follow in every case.
TEST_F(WebRequestTransferTest, ARedirectToAnotherOriginDropsTheScriptsCredentials)
{
    // Each server needs an address on the other: the second sends /back to the first's landing
    // page, and the first redirects to the second. The cycle is broken by capturing this string by
    // reference and filling it in once the first server has its port, before any request is sent.
    std::string firstLanding;
    LoopbackHttpServer second(
        [&firstLanding](const RecordedRequest& r)
        {
            if (r.target == "/back")
                return HttpResponse(302, "Found", "", "Location: " + firstLanding + "\r\n");
            return HttpResponse(200, "OK", r.method + ":" + r.body);
        });
    const std::string secondLanding = second.Url("/landed"), secondBack = second.Url("/back");
    // "/<code>/<where>" answers <code> with the landing page: on the second
    // server, on this one under the name "localhost", on the second and
    // from there back here, or on this one by its path.
    LoopbackHttpServer first(
        [&](const RecordedRequest& r)
        {
            if (r.target == "/landed")
                return HttpResponse(200, "OK", r.method + ":" + r.body);
            // The port is taken from the Host header the client sent, as the first server's own
            // address is not known while its responder is being written.
            const std::string host = r.Header("host");
            // The target has a fixed shape, a slash, three digits, a slash and a word: in
            // "/302/port", substr(5) is "port" and substr(1, 3) is "302".
            const std::string where = r.target.substr(5);
            const std::string location = where == "port" ? secondLanding
                                         : where == "host"
                                             ? "http://localhost:" + host.substr(host.find(':') + 1) + "/landed"
                                         : where == "away" ? secondBack
                                                           : "/landed";
            return HttpResponse(std::stoi(r.target.substr(1, 3)), "Moved", "", "Location: " + location + "\r\n");
        });
    firstLanding = first.Url("/landed");
    // The field kept says whether the credentials must reach the landing page, and landing is the
    // server whose last request is examined. For "/302/away" that is the first server again: the
    // path goes first, second, first, and coming home does not bring the credentials back.
    const struct
    {
        const char* path;
        bool post;
        bool kept;
        LoopbackHttpServer* landing;
    } cases[] = {
        {"/302/port", false, false, &second}, {"/307/port", true, false, &second}, {"/302/host", false, false, &first},
        {"/302/away", false, false, &first},  {"/302/same", false, true, &first},  {"/307/same", true, true, &first},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        SorviWebRequest* request = NewGet(first.Url(c.path));
        // All four headers get the same value. X-Game is the control: it must arrive in every
        // case, so a missing Authorization cannot be explained by all headers having been lost.
        for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization", "X-Game"})
            ASSERT_EQ(request->SetRequestHeader(name, "secret"), kWebRequestResultOK);
        DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
        request->SetDownloadHandler(buffer);
        if (c.post)
        {
            request->SetMethod(kWebRequestMethodPost);
            UploadHandlerRaw* upload = NewWebRequestHandler<UploadHandlerRaw>("body", 4u);
            request->SetUploadHandler(upload);
            upload->Release();
        }
        Perform(request);
        const std::vector<uint8_t> body = buffer->CopyData();
        // The landing page echoes the method and body. The two 307 cases post and must arrive as
        // "POST:body", across origins as well; the 302 cases are plain GETs without a body.
        EXPECT_EQ(std::string(body.begin(), body.end()), c.post ? "POST:body" : "GET:");
        request->Release();
        buffer->Release();

        // Both servers live through all the cases and their records keep growing, so the last
        // entry is the one that belongs to this case. The record is held in a local vector, which
        // keeps the reference taken into it valid.
        const std::vector<RecordedRequest> asked = c.landing->Requests();
        ASSERT_FALSE(asked.empty());
        const RecordedRequest& last = asked.back();
        ASSERT_EQ(last.target, "/landed");
        for (const char* name : {"authorization", "cookie"})
            EXPECT_EQ(last.Has(name), c.kept) << name;
        // Proxy credentials reach no origin: no proxy is used.
        EXPECT_FALSE(last.Has("proxy-authorization"));
        EXPECT_EQ(last.Header("x-game"), "secret");
    }
    // The hops before the origin changed carried them.
    for (const RecordedRequest& asked : first.Requests())
    {
        // Landing requests are left out because some of them rightly lack the credentials. What
        // remains on the first server are the opening requests of the cases, which all went to the
        // origin the script named.
        if (asked.target != "/landed")
        {
            EXPECT_EQ(asked.Header("authorization"), "secret") << asked.target;
        }
    }
}

// A real server holds the framing to HTTP/1.1: nginx answers 501 to a
// "Transfer-Encoding: identity", so unchunked and empty posts must go by
// their length alone.
TEST_F(WebRequestTransferTest, AnNginxServerTakesUnchunkedAndEmptyPosts)
{
    // Starts the server for this test alone. When it does not come up, the test is skipped rather
    // than failed, with nginx's own log in the message.
    ScopedNginx nginx;
    if (!nginx.IsUp())
        GTEST_SKIP() << "nginx is not installed or did not start: " << nginx.Errors();
    for (const std::string& body : {std::string("unchunked"), std::string()})
    {
        SCOPED_TRACE(body.empty() ? "empty" : body);
        SorviWebRequest* post = NewGet(nginx.Url());
        post->SetMethod(kWebRequestMethodPost);
        post->SetChunkedTransfer(false);
        // The empty post goes without an upload handler at all, so its length of 0 has to be
        // supplied by the request itself.
        if (!body.empty())
        {
            UploadHandlerRaw* raw = NewWebRequestHandler<UploadHandlerRaw>(body.data(), uint32_t(body.size()));
            post->SetUploadHandler(raw);
            raw->Release();
        }
        Perform(post);
        EXPECT_EQ(post->GetState(), kWebRequestStateDone);
        EXPECT_EQ(post->GetResponseCode(), 200);
        post->Release();
    }
}

// Four requests reach one server in a known order and are examined together at the end by their
// place: 0 the PUT, 1 the chunked POST, 2 the unchunked POST, 3 the empty POST. A request inserted
// among them shifts those indices.
TEST_F(WebRequestTransferTest, UploadBodiesAndTheirFraming)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", ""); });

    SorviWebRequest* put = NewGet(server.Url());
    put->SetMethod(kWebRequestMethodPut);
    Perform(put);
    EXPECT_EQ(put->GetState(), kWebRequestStateDone);
    put->Release();

    SorviWebRequest* post = NewGet(server.Url());
    post->SetMethod(kWebRequestMethodPost);
    post->SetRequestHeader("Content-Type", "text/plain");
    // Sent with the transfer's default settings, which frame this body in chunks and announce it
    // with Expect: 100-continue. The whole payload is compared at the end, so the chunks must have
    // been put together without a loss.
    const std::string payload(100000, 'x');
    UploadHandlerRaw* upload = NewWebRequestHandler<UploadHandlerRaw>(payload.data(), uint32_t(payload.size()));
    post->SetUploadHandler(upload);
    upload->Release();
    Perform(post);
    post->Release();

    // Unchunked and empty posts are framed by their length alone.
    for (const std::string& body : {std::string("unchunked"), std::string()})
    {
        SorviWebRequest* plain = NewGet(server.Url());
        plain->SetMethod(kWebRequestMethodPost);
        plain->SetChunkedTransfer(false);
        if (!body.empty())
        {
            UploadHandlerRaw* raw = NewWebRequestHandler<UploadHandlerRaw>(body.data(), uint32_t(body.size()));
            plain->SetUploadHandler(raw);
            raw->Release();
        }
        Perform(plain);
        EXPECT_EQ(plain->GetState(), kWebRequestStateDone);
        plain->Release();
    }

    // An empty method passes Begin and fails in the run. It must not reach the server, which is
    // why the record below holds four requests and not five.
    SorviWebRequest* verbless = NewGet(server.Url());
    verbless->SetCustomMethod("");
    Perform(verbless);
    EXPECT_EQ(verbless->GetErrorCode(), kWebRequestResultInvalidMethod);
    verbless->Release();

    const std::vector<RecordedRequest> sent = server.Requests();
    // An assertion, not an expectation, because the lines after it index the record up to 3.
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i : {2u, 3u})
    {
        EXPECT_FALSE(sent[i].Has("transfer-encoding")) << sent[i].Header("transfer-encoding");
        // "unchunked" has 9 characters, so request 2 announces 9. Request 3 must still announce 0
        // instead of leaving the header out, as the server could not otherwise tell where the body
        // ends.
        EXPECT_EQ(sent[i].Header("content-length"), i == 2 ? "9" : "0");
        EXPECT_EQ(sent[i].body, i == 2 ? "unchunked" : "");
    }
    // Without an upload handler a PUT sends an empty body, announcing no continue.
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].Header("content-length"), "0");
    EXPECT_FALSE(sent[0].Has("expect"));
    EXPECT_EQ(sent[1].Header("transfer-encoding"), "chunked");
    EXPECT_EQ(sent[1].Header("expect"), "100-continue");
    EXPECT_EQ(sent[1].Header("content-type"), "text/plain");
    EXPECT_EQ(sent[1].body, payload);
}

// An HTTP error is a completed transfer: the request ends Done with code 404, and the error page
// is delivered like any other body. Whoever needs success has to look at the response code, not
// only at the state.
TEST_F(WebRequestTransferTest, ErrorStatusFillsTheBufferAndAnUndecodableImageLeavesNoTexture)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(404, "Not Found", "no such page"); });
    SorviWebRequest* request = NewGet(server.Url("/missing"));
    DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
    request->SetDownloadHandler(buffer);
    Perform(request);
    EXPECT_EQ(request->GetState(), kWebRequestStateDone);
    EXPECT_EQ(request->GetResponseCode(), 404);
    const std::vector<uint8_t> body = buffer->CopyData();
    EXPECT_EQ(std::string(body.begin(), body.end()), "no such page");
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_EQ(buffer->GetProgress(), 1.0f);
    request->Release();
    buffer->Release();

    // The same server answers this with the 404's text, which is no image. The texture handler
    // becomes done once the body is in, yet has no texture to give, so IsDone() does not promise a
    // non-null GetTexture().
    SorviWebRequest* image = NewGet(server.Url("/image.png"));
    DownloadHandlerTexture* texture = NewWebRequestHandler<DownloadHandlerTexture>(true);
    image->SetDownloadHandler(texture);
    EXPECT_FALSE(texture->IsDone());
    EXPECT_EQ(texture->GetTexture(), nullptr);
    Perform(image);
    EXPECT_EQ(image->GetState(), kWebRequestStateDone);
    EXPECT_TRUE(texture->IsDone());
    EXPECT_EQ(texture->GetTexture(), nullptr);
    image->Release();
    texture->Release();
}

// A length the body does not keep reserves nothing ahead: the request holds
// the one chunk its bytes need. A length past the handler's limit is refused
// with the headers, before the server sends the rest (it holds the
// connection open): the request fails at once and keeps no byte.
TEST_F(WebRequestTransferTest, AnAnnouncedLengthReservesNothingAndOnePastTheLimitIsRefusedWithTheHeaders)
{
    // A null text means the message is not compared. In the first case 4000000 bytes are announced
    // and the 5 of "short" arrive, so one chunk is held. In the second, 10737418240 is over the
    // limit of 2147483647, and even the 5 bytes that follow the headers must not be kept.
    const struct
    {
        const char* length;
        int32_t error;
        const char* text;
        size_t capacity, received;
    } cases[] = {
        {"4000000", kWebRequestResultUnknown, nullptr, DownloadHandlerBuffer::kChunkSize, 5},
        {"10737418240", kWebRequestResultOutOfMemory, "Out of memory: the body is longer than 2147483647 bytes", 0, 0},
    };
    for (const auto& c : cases)
    {
        // Declared before the server, so it is destroyed after it: the responder watches this flag
        // for as long as the server lives.
        std::atomic<bool> done{false};
        LoopbackHttpServer server(
            HoldAfter(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + c.length + "\r\n\r\nshort", done), "", "");
        SorviWebRequest* request = NewGet(server.Url());
        DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
        request->SetDownloadHandler(buffer);
        // The short body ends when the server closes the connection.
        if (c.error != kWebRequestResultOutOfMemory)
            done.store(true);
        // In the second case the flag is still false here and the connection stays open. Perform
        // can only return because the refusal did not wait for the body's end.
        Perform(request);
        // Lets the held responder go in the second case; in the first it was set already and this
        // changes nothing.
        done.store(true);
        EXPECT_EQ(request->GetState(), kWebRequestStateFailed) << c.length;
        EXPECT_EQ(request->GetErrorCode(), c.error) << c.length;
        if (c.text != nullptr)
        {
            EXPECT_STREQ(request->GetErrorText(), c.text) << c.length;
        }
        EXPECT_EQ(buffer->GetDataCapacity(), c.capacity) << c.length;
        EXPECT_EQ(buffer->GetDataLength(), c.received) << c.length;
        EXPECT_EQ(buffer->GetReceivedBytes(), c.received) << c.length;
        EXPECT_FALSE(buffer->IsDone()) << c.length;
        request->Release();
        buffer->Release();
    }
}

// The handler is driven by calling its receive functions directly, in the order a transfer would:
// the announced length first, then the pieces. No request, server or module is involved, hence a
// plain TEST without the fixture.
TEST(DownloadHandlerBufferTest, ProgressFollowsTheAnnouncedLength)
{
    DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
    buffer->OnReceiveContentLength(20000000);
    EXPECT_EQ(buffer->GetDataCapacity(), 0u); // nothing is held before bytes arrive
    EXPECT_EQ(buffer->GetExpectedLength(), 20000000u);
    const std::vector<uint8_t> piece(1000000, 7);
    for (int i = 0; i < 18; ++i)
    {
        // The returned count equals the size given when the piece is taken. Progress is received
        // over announced: after the 18th piece 18000000 of 20000000 bytes, or 0.9.
        ASSERT_EQ(buffer->OnReceiveData(piece.data(), piece.size()), piece.size());
        EXPECT_NEAR(buffer->GetProgress(), (i + 1) / 20.0, 1e-4) << i;
    }
    EXPECT_EQ(buffer->GetExpectedLength(), 20000000u);
    // A body longer than announced: the chunks' capacity takes over.
    for (int i = 0; i < 3; ++i)
        buffer->OnReceiveData(piece.data(), piece.size());
    // 18 and 3 pieces make 21000000 bytes, one piece past the announcement. The expected length
    // has to grow with them, or the progress would come out as 1.05.
    EXPECT_GE(buffer->GetExpectedLength(), 21000000u);
    EXPECT_LE(buffer->GetProgress(), 1.0f);
    buffer->Release();
}

TEST_F(WebRequestTransferTest, ScriptHandlerGetsTheBodyOverSeveralFramesInOrder)
{
    std::string body(200 * 1024, '\0');
    // The byte values would repeat every 256 bytes from i * 7 alone; adding i / 251 shifts the
    // pattern as it goes, so blocks that were lost, doubled or swapped do not compare equal by
    // chance.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + i / 251);
    LoopbackHttpServer server([&body](const RecordedRequest&) { return HttpResponse(200, "OK", body); });
    SorviWebRequest* request = NewGet(server.Url());
    RecordingScriptHandler* handler = NewWebRequestHandler<RecordingScriptHandler>();
    // Binding registers the handler for the frame's pump, which delivers the data; here the
    // handler stands in as its own script object.
    handler->OnBindScriptingObject(handler);
    request->SetDownloadHandler(handler);
    ASSERT_EQ(request->Begin(), 0);
    while (!request->IsDone())
    {
        // Raised before the frame runs, so that the calls made during it are filed under the new
        // number.
        ++handler->frame;
        Frame();
    }
    EXPECT_EQ(request->GetState(), kWebRequestStateDone);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two bodies of 200 KB.
    EXPECT_TRUE(handler->bytes == body);
    EXPECT_GT(handler->framesWithData.size(), 1u);
    EXPECT_TRUE(handler->completed);
    // The completed handler leaves the list at its next pump.
    Frame();
    EXPECT_EQ(WebRequestModule::GetScriptHandlerCount(), 0u);
    while (request->GetRefCount() > 1)
        ThreadSleep(0.001);
    request->Release();
    handler->Release();
}

// The announced length reaches the script whole: 0 as 0, one its int cannot
// hold not at all; a redirect's own length never.
TEST_F(WebRequestTransferTest, ScriptHandlerIsToldTheAnnouncedLengthOnlyWhenItFits)
{
    // 2147483648 is one more than a signed 32-bit int holds, though an unsigned one could.
    // 4294967299 is 2 to the 32nd plus 3: cut to 32 bits it would be 3, exactly the size of the
    // body "abc", so a truncated length would look right. Both must leave the list empty.
    struct Case
    {
        const char* target;
        const char* response;
        std::vector<uint32_t> lengths;
    } cases[] = {
        {"/empty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", {0}},
        {"/five", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nfive!", {5}},
        {"/moved", "HTTP/1.1 302 Found\r\nLocation: /five\r\nContent-Length: 9\r\n\r\nredirect!", {5}},
        {"/huge", "HTTP/1.1 200 OK\r\nContent-Length: 4294967299\r\nConnection: close\r\n\r\nabc", {}},
        {"/big", "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\nConnection: close\r\n\r\nabc", {}},
    };
    LoopbackHttpServer server(
        [&cases](const RecordedRequest& r)
        {
            // "/five" is both a case of its own and where "/moved" leads, so the redirect must
            // report only the 5 of its target and not its own 9.
            for (const Case& c : cases)
                if (r.target == c.target)
                    return std::string(c.response);
            return HttpResponse(404, "Not Found", "");
        });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        SorviWebRequest* request = NewGet(server.Url(c.target));
        RecordingScriptHandler* handler = NewWebRequestHandler<RecordingScriptHandler>();
        handler->OnBindScriptingObject(handler);
        request->SetDownloadHandler(handler);
        // The bodies of "/huge" and "/big" end far short of their announced length. Perform only
        // asks for the request to finish, not to succeed, so the same steps serve all the cases.
        Perform(request);
        Frame();
        EXPECT_EQ(handler->lengths, c.lengths);
        handler->OnUnbindScriptingObject();
        Frame(); // the handler leaves the pump's list
        request->Release();
        handler->Release();
    }
}

TEST(DownloadHandlerBufferTest, ABodyNoScriptArrayCouldHoldFailsAsOutOfMemoryAndIsFreed)
{
    DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
    const char piece[16] = {};
    ASSERT_EQ(buffer->OnReceiveData(piece, sizeof(piece)), sizeof(piece));
    // Refused before a byte is read: the length alone is too long.
    EXPECT_EQ(buffer->OnReceiveData(piece, DownloadHandlerBuffer::kMaxBodyLength), 0u);
    // The first 16 bytes had been accepted. The refusal gives up the whole body, not just the
    // piece that did not fit: length and capacity both return to 0, and the handler stays in this
    // state for later pieces.
    EXPECT_TRUE(buffer->RanOutOfMemory());
    EXPECT_TRUE(buffer->LostTheBody());
    EXPECT_EQ(buffer->GetDataLength(), 0u);
    EXPECT_EQ(buffer->GetDataCapacity(), 0u);
    EXPECT_EQ(buffer->OnReceiveData(piece, sizeof(piece)), 0u); // and takes nothing more
    buffer->Release();
}

// Bytes written across chunk borders in pieces of odd sizes read back the
// same, whole or from any place.
TEST(DownloadHandlerBufferTest, ChunksHoldTheBodyAcrossTheirBorders)
{
    DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
    // Three full chunks and 123 bytes need a fourth chunk, which is why the capacity checked below
    // is a multiple of the chunk size and larger than the body.
    std::vector<uint8_t> body(DownloadHandlerBuffer::kChunkSize * 3 + 123);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i * 13 + i / 251);
    // The pieces grow as 1, 4, 13, 40, 121 and so on, starting at 0, 1, 5, 18 and 58. The position
    // must advance before the size does, as the comma expression has it; the other way round,
    // bytes would be skipped. The last piece is cut to what is left.
    for (size_t at = 0, piece = 1; at < body.size(); at += piece, piece = piece * 3 + 1)
    {
        const size_t n = std::min(piece, body.size() - at);
        ASSERT_EQ(buffer->OnReceiveData(body.data() + at, n), n);
    }
    EXPECT_EQ(buffer->CopyData(), body);
    EXPECT_EQ(buffer->GetDataCapacity(), DownloadHandlerBuffer::kChunkSize * 4);
    std::vector<uint8_t> middle(DownloadHandlerBuffer::kChunkSize + 10);
    buffer->Lock();
    // Starts 5 bytes before the first border and runs for a chunk and 10 bytes: the last 5 bytes
    // of the first chunk, all of the second and the first 5 of the third. The caller takes the
    // lock around this copy, unlike with CopyData.
    buffer->CopyBytesLocked(DownloadHandlerBuffer::kChunkSize - 5, middle.data(), middle.size());
    buffer->Unlock();
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), body.begin() + DownloadHandlerBuffer::kChunkSize - 5));
    buffer->Release();
}

// A fixed-Huffman deflate stream of `length` copies of 'a' (a literal, then
// matches of 258 at distance 1) in a gzip member: a few hundred bytes that
// expand to the whole length.
std::string GzipOfRepeatedA(size_t length)
{
    // The length of 10 is passed explicitly because the header contains zero bytes, at the first
    // of which a plain C string would end.
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    uint32_t bits = 0;
    int count = 0;
    // Gathers bits and writes out each full byte, so that fewer than 8 are pending between calls.
    // The two calls that open the block, put(1, 1) and put(1, 2), leave bits at 3 and count at 3.
    auto put = [&](uint32_t value, int n) // least significant bit first
    {
        bits |= value << count;
        count += n;
        while (count >= 8)
        {
            out += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // Reverses the order by feeding put one bit at a time, from the top: 0xC5 goes out as 1, 1, 0,
    // 0, 0, 1, 0, 1.
    auto putCode = [&](uint32_t code, int n) // Huffman codes go most significant bit first
    {
        for (int i = n - 1; i >= 0; --i)
            put(code >> i & 1, 1);
    };
    put(1, 1);              // the last block
    put(1, 2);              // fixed codes
    // A real byte has to come first, as a match at distance 1 copies the byte before it. The
    // length must therefore be at least 1; 0 would wrap around in the subtraction that follows. In
    // the fixed code, literals up to 143 are 8 bits long and start at 0x30, so 'a' is 0x91.
    putCode(0x30 + 'a', 8); // literal 'a'
    size_t left = length - 1;
    // Each round spends 13 bits on 258 bytes. For a length of 300000, 299999 are left after the
    // first literal: 1162 matches cover 299796 of them, and the other 203 are written as literals.
    for (; left >= 258; left -= 258)
    {
        putCode(0xC5, 8); // length code 285: 258
        putCode(0, 5);    // distance code 0: 1
    }
    for (; left > 0; --left)
        putCode(0x30 + 'a', 8);
    putCode(0, 7); // end of block
    // Fills the last byte with zero bits, since the checksum must start on a byte border; with 6
    // bits pending, 2 are added. Without it those 6 bits would not be written at all.
    if (count > 0)
        put(0, 8 - count);
    // The gzip trailer carries the CRC-32 of the expanded data, not of the compressed bytes, so it
    // is computed over length copies of 'a'. Subtracting the low bit from 0 gives a mask of all
    // ones or all zeros, which applies the polynomial only when that bit was set.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= 'a';
        for (int k = 0; k < 8; ++k)
            crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc = ~crc;
    // The checksum and then the expanded length, each least significant byte first: 300000 is
    // 0x000493E0 and goes out as E0 93 04 00. A decoder checks both, so a wrong value would fail
    // even the bodies that fit.
    for (uint32_t word : {crc, static_cast<uint32_t>(length)})
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>(word >> (8 * k) & 0xFF);
    return out;
}

// A body past the handler's limit, sent as it is or gzip-encoded and
// expanding past it, fails the request as out of memory, says why, and
// leaves no bytes; a body within the limit arrives whole either way.
TEST_F(WebRequestTransferTest, ABodyPastTheLimitFailsAndLeavesNoData)
{
    // Being constexpr, it can be read in the responder without a capture. The bodies are exactly
    // this long or one byte longer, so the test pins down that the limit itself is still allowed.
    constexpr size_t kLimit = 300000;
    LoopbackHttpServer server(
        [](const RecordedRequest& r)
        {
            const size_t length = r.target.find("/long") != std::string::npos ? kLimit + 1 : kLimit;
            // rfind with position 0 looks only at the start of the target, so this asks whether it
            // begins with "/gzip"; "/long" may stand anywhere in it.
            if (r.target.rfind("/gzip", 0) == 0)
                return HttpResponse(200, "OK", GzipOfRepeatedA(length), "Content-Encoding: gzip\r\n");
            return HttpResponse(200, "OK", std::string(length, 'a'));
        });
    struct Case
    {
        const char* path;
        bool fits;
    };
    for (const Case& c :
         {Case{"/plain/long", false}, Case{"/gzip/long", false}, Case{"/plain/short", true}, Case{"/gzip/short", true}})
    {
        SorviWebRequest* request = NewGet(server.Url(c.path));
        DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
        // The limit counts bytes after decoding. The gzip body is far smaller than this on the
        // wire, so a check against the announced length alone would let it through.
        buffer->SetMaxBodyLength(kLimit);
        request->SetDownloadHandler(buffer);
        Perform(request);
        if (c.fits)
        {
            EXPECT_EQ(request->GetState(), kWebRequestStateDone) << c.path << request->GetErrorText();
            EXPECT_EQ(buffer->CopyData(), std::vector<uint8_t>(kLimit, 'a')) << c.path;
        }
        else
        {
            EXPECT_EQ(request->GetState(), kWebRequestStateFailed) << c.path;
            EXPECT_EQ(request->GetErrorCode(), kWebRequestResultOutOfMemory) << c.path;
            // The message names the limit set on this handler, 300000, not the default one seen in
            // the test of announced lengths.
            EXPECT_STREQ(request->GetErrorText(), "Out of memory: the body is longer than 300000 bytes") << c.path;
            EXPECT_TRUE(buffer->LostTheBody()) << c.path;
            EXPECT_EQ(buffer->GetDataLength(), 0u) << c.path;
            EXPECT_EQ(buffer->GetDataCapacity(), 0u) << c.path;
        }
        request->Release();
        buffer->Release();
    }
}

// Three ways for a script handler to end its request with a write error: it refuses data, it is
// unbound while the transfer is stalled on it, or it is unbound when the whole body has arrived
// but has not been handed over.
TEST_F(WebRequestTransferTest, ScriptHandlerRefusingDataOrAbortedEndsTheRequest)
{
    const std::string body(1024 * 1024, 'z');
    LoopbackHttpServer server([&body](const RecordedRequest&) { return HttpResponse(200, "OK", body); });

    SorviWebRequest* refused = NewGet(server.Url());
    RecordingScriptHandler* refusing = NewWebRequestHandler<RecordingScriptHandler>();
    refusing->refuse = true;
    refusing->OnBindScriptingObject(refusing);
    refused->SetDownloadHandler(refusing);
    Perform(refused);
    EXPECT_EQ(refused->GetErrorCode(), kWebRequestResultWriteError);
    EXPECT_STREQ(refused->GetErrorText(), "Unable to write data");
    // One refusal is final: the rest of the megabyte brings no further call.
    EXPECT_EQ(refusing->receiveCalls, 1);
    refused->Release();
    refusing->Release();

    // Never pumped, the ring fills; unbinding then ends the request.
    SorviWebRequest* stalled = NewGet(server.Url());
    RecordingScriptHandler* idle = NewWebRequestHandler<RecordingScriptHandler>();
    stalled->SetDownloadHandler(idle);
    idle->OnBindScriptingObject(idle);
    // Binding puts the handler on the module's list, and this takes it off again. Frames then no
    // longer deliver its data, while it still counts as bound, which is what keeps the transfer
    // waiting.
    WebRequestModule::RemoveScriptHandler(idle);
    ASSERT_EQ(stalled->Begin(), 0);
    while (!idle->HasPendingData() || stalled->GetDownloadedBytes() != 0)
        ThreadSleep(0.001);
    // Leaves the transfer time to end by mistake before the check that it has not: a handler that
    // nobody empties must hold the request open, not fail it.
    ThreadSleep(0.05);
    EXPECT_FALSE(stalled->IsDone());
    idle->OnUnbindScriptingObject();
    RunUntilDone(stalled);
    EXPECT_EQ(stalled->GetErrorCode(), kWebRequestResultWriteError);
    while (stalled->GetRefCount() > 1)
        ThreadSleep(0.001);
    stalled->Release();
    idle->Release();

    // The whole body waits in the ring when the handler is unbound: the
    // last step stops waiting for it.
    LoopbackHttpServer small([](const RecordedRequest&) { return HttpResponse(200, "OK", "abc"); });
    SorviWebRequest* waiting = NewGet(small.Url());
    RecordingScriptHandler* unbound = NewWebRequestHandler<RecordingScriptHandler>();
    waiting->SetDownloadHandler(unbound);
    unbound->OnBindScriptingObject(unbound);
    WebRequestModule::RemoveScriptHandler(unbound);
    ASSERT_EQ(waiting->Begin(), 0);
    // Waits until the body sits undelivered in the handler, so that the unbinding hits the request
    // at its end, not while it is connecting.
    while (small.Requests().empty() || !unbound->HasPendingData())
        ThreadSleep(0.001);
    unbound->OnUnbindScriptingObject();
    RunUntilDone(waiting);
    EXPECT_EQ(waiting->GetErrorCode(), kWebRequestResultWriteError);
    // The bytes had arrived, but after the unbinding none may be handed to the script.
    EXPECT_EQ(unbound->receiveCalls, 0);
    while (waiting->GetRefCount() > 1)
        ThreadSleep(0.001);
    waiting->Release();
    unbound->Release();
}

TEST_F(WebRequestTransferTest, ShutdownAbortsRequestsInProgress)
{
    LoopbackHttpServer server(LoopbackHttpServer::StreamingResponder(
                                  [](const RecordedRequest&, const LoopbackHttpServer::Writer& write)
                                  {
                                      // Announces 100000000 bytes, of which at most 5000 times
                                      // 4096, or 20480000, are written. The request cannot finish
                                      // by itself before the shutdown. The loop also ends when a
                                      // write fails, which is how it notices that the client has
                                      // gone.
                                      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n";
                                      write(head.data(), head.size());
                                      const std::string chunk(4096, 'w');
                                      for (int i = 0; i < 5000 && write(chunk.data(), chunk.size()); ++i)
                                          ThreadSleep(0.001);
                                  }),
                              "", "");
    SorviWebRequest* request = NewGet(server.Url());
    DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
    request->SetDownloadHandler(buffer);
    ASSERT_EQ(request->Begin(), 0);
    // The shutdown should strike in the middle of the body, so it waits for the first bytes to
    // reach the handler.
    while (buffer->GetDataLength() == 0)
        ThreadSleep(0.001);
    WebRequestModule::Shutdown();
    // The background queue may go right after the module: the request's run is over.
    EXPECT_EQ(SorviWebRequest::GetRunningStepChainCount(), 0);
    EXPECT_TRUE(request->IsDone());
    // The request is done already, so this runs no frame; it only runs the completion callbacks
    // that the shutdown left in the queue.
    RunUntilDone(request);
    // The module has to be up again for the tests that follow and for the suite's own tear-down,
    // which shuts it down once more.
    WebRequestModule::Initialize();
    // Whichever callback notices the flag first: progress (17) or write (11).
    EXPECT_EQ(request->GetState(), kWebRequestStateFailed);
    EXPECT_TRUE(request->GetErrorCode() == kWebRequestResultAborted ||
                request->GetErrorCode() == kWebRequestResultWriteError)
        << request->GetErrorCode();
    while (request->GetRefCount() > 1)
        ThreadSleep(0.001);
    request->Release();
    buffer->Release();
}

// A server that never answers: quitting still ends the request's run, with
// its operation's completion queued for the main thread.
TEST_F(WebRequestTransferTest, ShutdownEndsTheRunOfARequestWaitingForAnAnswer)
{
    // Outlives the server declared after it, whose responder reads it until it turns true.
    std::atomic<bool> release{false};
    LoopbackHttpServer server(LoopbackHttpServer::StreamingResponder(
                                  [&release](const RecordedRequest&, const LoopbackHttpServer::Writer&)
                                  {
                                      while (!release.load())
                                          ThreadSleep(0.005);
                                  }),
                              "", "");
    SorviWebRequest* request = NewGet(server.Url());
    DownloadHandlerScript* handler = NewWebRequestHandler<RecordingScriptHandler>();
    handler->OnBindScriptingObject(handler);
    request->SetDownloadHandler(handler);
    ASSERT_EQ(request->Begin(), 0);
    // The recorded request proves that the sending is over and the client is waiting for an
    // answer, which is the state the shutdown is to interrupt.
    while (server.Requests().empty())
        ThreadSleep(0.001);
    WebRequestModule::Shutdown();
    EXPECT_EQ(SorviWebRequest::GetRunningStepChainCount(), 0);
    EXPECT_EQ(request->GetState(), kWebRequestStateFailed);
    // Here the code is certain, unlike in the test above: no byte of a response arrived, so no
    // write can be the one to fail.
    EXPECT_EQ(request->GetErrorCode(), kWebRequestResultAborted);
    // Ends the responder's loop. It comes after the checks, so the request cannot have ended
    // because the server let go.
    release.store(true);
    WebRequestModule::Initialize();
    RunUntilDone(request);
    handler->OnUnbindScriptingObject();
    Frame(); // the handler leaves the pump's list
    while (request->GetRefCount() > 1)
        ThreadSleep(0.001);
    request->Release();
    handler->Release();
}

TEST_F(WebRequestTransferTest, HeadersAreListedAndSentInCaseInsensitiveNameOrder)
{
    LoopbackHttpServer server(
        [](const RecordedRequest&)
        { return HttpResponse(200, "OK", "", "X-_: 1\r\nX-a: 2\r\nX-E: 3\r\nX-F: 4\r\nX-T: 5\r\nX-L: 6\r\n"); });
    SorviWebRequest* request = NewGet(server.Url());
    ASSERT_EQ(request->SetRequestHeader("Zeta", "z"), kWebRequestResultOK);
    ASSERT_EQ(request->SetRequestHeader("alpha", "a"), kWebRequestResultOK);
    // The name matches "Zeta" without regard to case, so the value is replaced and no second
    // header is added. The spelling of the first call stays, as the names sent below show.
    ASSERT_EQ(request->SetRequestHeader("ZETA", "again"), kWebRequestResultOK);
    Perform(request);
    std::vector<std::string> listed;
    for (const String& name : request->GetResponseHeaderNames())
        listed.emplace_back(name.CStr());
    // X-_ comes before X-a, which shows that names are compared in lower case: '_' is 0x5F and 'a'
    // is 0x61. Compared in upper case, 'A' at 0x41 would come first, and X-_ would follow X-T.
    // Connection and Content-Length come from HttpResponse.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"Connection", "Content-Length", "X-_", "X-a", "X-E", "X-F", "X-L", "X-T"}));
    ASSERT_EQ(server.Requests().size(), 1u);
    const RecordedRequest sent = server.Requests()[0];
    std::vector<std::string> ours;
    // Keeps the headers this test knows of and passes over others, such as Host, that the HTTP
    // library adds by itself. The comparison is exact, so a "ZETA" on the wire would be missed and
    // fail the test.
    for (const std::string& name : sent.names)
        if (name == "Zeta" || name == "alpha" || name == "X-Sorvi-Version")
            ours.push_back(name);
    EXPECT_EQ(ours, (std::vector<std::string>{"alpha", "X-Sorvi-Version", "Zeta"}));
    EXPECT_EQ(sent.Header("zeta"), "again");
    request->Release();
}

TEST_F(WebRequestTransferTest, ConfigurationIsRefusedOnceSentAndCreationBeforeTheModule)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(200, "OK", ""); });
    SorviWebRequest* request = NewGet(server.Url());
    // Refused before sending as well: this name belongs to the system. The value received by the
    // server, checked further down, is not the script's.
    EXPECT_EQ(request->SetRequestHeader("X-Sorvi-Version", "script"), kWebRequestResultSystemHeader);
    EXPECT_EQ(request->SetRedirectLimit(129), kWebRequestResultInvalidRedirectLimit);
    ASSERT_EQ(request->Begin(), kWebRequestResultOK);
    EXPECT_EQ(request->Begin(), kWebRequestResultAlreadyTransmitted);
    // From Begin on the setters refuse with a code and change nothing. The GET recorded by the
    // server confirms that the late SetMethod had no effect.
    EXPECT_EQ(request->SetUrl("http://elsewhere/"), kWebRequestResultCannotModify);
    EXPECT_EQ(request->SetMethod(kWebRequestMethodPost), kWebRequestResultCannotModify);
    EXPECT_EQ(request->SetRequestHeader("X-Late", "1"), kWebRequestResultCannotModify);
    EXPECT_FALSE(request->IsModifiable());
    RunUntilDone(request);
    while (request->GetRefCount() > 1)
        ThreadSleep(0.001);
    EXPECT_EQ(request->GetState(), kWebRequestStateDone);
    EXPECT_EQ(server.Requests().at(0).method, "GET");
    EXPECT_EQ(server.Requests().at(0).Header("x-sorvi-version"), "5.6.0b4");
    EXPECT_EQ(request->GetResponseHeaderNames().size(), 2u); // Content-Length and Connection
    request->Release();

    // The request has been released by now, so the shutdown has nothing to abort.
    WebRequestModule::Shutdown();
    {
        LogCapture log;
        // Create returns null and logs an error when the module is down. NewGet uses the result
        // unchecked and is therefore only for the time between Initialize and Shutdown.
        EXPECT_EQ(SorviWebRequest::Create(), nullptr);
        EXPECT_EQ(log.Count("Cannot create web request without initializing the system"), 1u);
    }
    WebRequestModule::Initialize();
}
} // namespace
