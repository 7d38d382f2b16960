// A 64 MiB body from a loopback server into a buffer download handler, the
// request run by its steps on the background queue, and through the legacy
// download on its own thread, each against a plain libcurl easy transfer
// into a buffer reserved for the whole body.

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/WebRequest/DownloadHandlerBuffer.h"
#include "Runtime/WebRequest/SorviWebRequest.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "bench/BenchSupport.h"

namespace
{
// 67,108,864 bytes. The size has to stay a multiple of 8, because Server fills the body with
// eight-byte writes and the last one must end exactly at the body's end.
constexpr size_t kBodySize = 64u * 1024u * 1024u;

// The server and its body, made once for the program.
LoopbackHttpServer& Server()
{
    // Held by pointer so that the AtEnd callback can destroy the server at a chosen moment; the
    // first call makes it, later calls return the same one.
    static std::unique_ptr<LoopbackHttpServer> server;
    if (!server)
    {
        // Static storage lets the responder below use the body without capturing it.
        static std::string body(kBodySize, '\0');
        Bench::Random random(121);
        for (size_t i = 0; i < body.size(); i += 8)
        {
            const uint64_t word = random.Next();
            std::memcpy(&body[i], &word, 8);
        }
        server = std::make_unique<LoopbackHttpServer>(
            LoopbackHttpServer::StreamingResponder(
                [](const RecordedRequest&, const LoopbackHttpServer::Writer& write)
                {
                    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                             "\r\nConnection: close\r\n\r\n";
                    // The body follows only when the head went out; a failed head write ends the
                    // response there.
                    if (write(head.data(), head.size()))
                        write(body.data(), body.size());
                }),
            "", "");
        Bench::AtEnd([] { server.reset(); });
    }
    return *server;
}

// Can be called by every benchmark: each part is started only if it is not running yet. The
// shutdown is registered only when the job system was created here, so one started elsewhere is
// left to its owner.
void EnsureRequestsCanRun()
{
    if (!IsJobSystemCreated())
    {
        InitializeJobSystem(2);
        Bench::AtEnd([] { ShutdownJobSystem(); });
    }
    if (!WebRequestModule::IsInitialized())
        WebRequestModule::Initialize();
}

void OurRequest(benchmark::State& state)
{
    EnsureRequestsCanRun();
    // Asking for the URL also creates the server and fills its 64 MiB body on first use, which
    // keeps that work out of the timed loop.
    const String url(Server().Url("/body").c_str());
    for (auto _ : state)
    {
        SorviWebRequest* request = SorviWebRequest::Create();
        DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
        request->SetUrl(url);
        request->SetDownloadHandler(buffer);
        request->Begin();
        // The request's steps are callbacks on the background queue and this thread is the one
        // that runs them, so a loop that merely waited would leave them queued. The yield gives
        // the server's side a chance to run.
        while (!request->IsDone())
        {
            GetBackgroundJobScheduler()->RunQueuedCallbacks();
            std::this_thread::yield();
        }
        // The length is checked as well as the status, since a 200 can still come with a body cut
        // short. A failure does not return here, so the references below are still released.
        if (request->GetResponseCode() != 200 || buffer->GetDataLength() != kBodySize)
            Bench::Fail(state, "the body did not arrive whole");
        // Being done does not mean that nobody else holds the request. Waiting until one reference
        // is left makes the release below the last one, so the teardown is counted in this
        // iteration.
        while (request->GetRefCount() > 1)
            std::this_thread::yield();
        request->Release();
        buffer->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

void OurLegacyDownload(benchmark::State& state)
{
    EnsureRequestsCanRun();
    const std::string url = Server().Url("/body");
    for (auto _ : state)
    {
        // There is no polling loop here: the size check can pass only if GetSize answers with the
        // finished download's size.
        WWWCurl* www = WWWCurl::Create(url.c_str(), nullptr, -1, WWWHeaders());
        if (www->GetSize() != kBodySize || !www->GetError().Empty())
            Bench::Fail(state, "the body did not arrive whole");
        www->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

// The length of bytes is the capacity, set before the transfer; size counts what has arrived and
// is the next write position.
struct RawBuffer
{
    std::vector<uint8_t> bytes;
    size_t size = 0;
};

// libcurl's write callback. Returning fewer bytes than were offered makes libcurl abort the
// transfer with an error, so a body larger than the buffer fails instead of writing past the end:
// with 67,108,000 bytes held, a piece of 1,000 would reach 67,109,000, and 0 is returned.
size_t RawWrite(char* data, size_t size, size_t count, void* target)
{
    RawBuffer& buffer = *static_cast<RawBuffer*>(target);
    const size_t n = size * count;
    if (buffer.size + n > buffer.bytes.size())
        return 0;
    std::memcpy(buffer.bytes.data() + buffer.size, data, n);
    buffer.size += n;
    return n;
}

void RawCurl(benchmark::State& state)
{
    EnsureRequestsCanRun();
    const std::string url = Server().Url("/body");
    RawBuffer buffer;
    for (auto _ : state)
    {
        // The buffer is allocated anew for each iteration, as OurRequest makes a new handler for
        // each, so both sides pay for their memory inside the timing.
        buffer.bytes.resize(kBodySize);
        buffer.size = 0;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &RawWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
        if (curl_easy_perform(curl) != CURLE_OK || buffer.size != kBodySize)
            Bench::Fail(state, "the body did not arrive whole");
        curl_easy_cleanup(curl);
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity and
        // make the next resize cheaper.
        std::vector<uint8_t>().swap(buffer.bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

const bool s_Registered = []
{
    const std::string body = "web request: 64 MiB loopback body into a buffer handler";
    // The shared name pairs a benchmark with its reference. RawCurl is registered under both names
    // and so serves as the reference for each.
    Bench::Register(body, Bench::kOurs, OurRequest);
    Bench::Register(body, "libcurl easy into a reserved buffer", RawCurl, "<= 1.2");
    Bench::MarkParallel(body);
    const std::string legacy = "legacy download: 64 MiB loopback body through WWW";
    Bench::Register(legacy, Bench::kOurs, OurLegacyDownload);
    Bench::Register(legacy, "libcurl easy into a reserved buffer", RawCurl, "<= 1.2");
    Bench::MarkParallel(legacy);
    return true;
}();
} // namespace
