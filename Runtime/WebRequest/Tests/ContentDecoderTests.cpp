/*
 * Checks how compressed response bodies are decoded, first by feeding a ContentDecoder directly
 * and then through transfers from a loopback server. The compressed bodies are made with zlib
 * while the tests run, all from one shared text, so a whole body must decode to exactly that text.
 * The first transfer test takes the same bodies through both clients, SorviWebRequest and WWWCurl,
 * and expects the same error text from each. The last test leaves compression out and looks at how
 * a libcurl failure is worded.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "Runtime/WebRequest/ContentDecoder.h"
#include "Runtime/WebRequest/CurlTransfer.h"
#include "Runtime/WebRequest/DownloadHandlerBuffer.h"
#include "Runtime/WebRequest/DownloadHandlerScript.h"
#include "Runtime/WebRequest/SorviWebRequest.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Runtime/WebRequest/Tests/WebRequestRunTest.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Runtime/WebRequest/WebRequestResults.h"

namespace
{
// The text compressed with the window bits: 15 + 16 gzip, 15 zlib, -15 raw.
std::string Compressed(const std::string& text, int windowBits)
{
    // Null allocator fields make deflateInit2 use zlib's own allocation, so the stream must start
    // zeroed.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The worst-case size lets the single deflate call with Z_FINISH end the stream without a
    // loop; total_out then trims the string to the bytes really written.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Sink handed to Feed: the user pointer is the std::string to append to, and returning the full
// size reports the whole piece as taken.
size_t Collect(const char* data, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(data, size);
    return size;
}

const std::string kText = []
{
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}();
} // namespace

TEST(ContentDecoderTest, CodingsDecodeWholeBodiesAndTellCutAndCorruptOnes)
{
    const std::string gzip = Compressed(kText, 15 + 16);
    std::string corrupt = Compressed(kText, 15);
    // Two bytes in the middle are changed, so the zlib header stays valid and the damage lies in
    // the data behind it.
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    const struct
    {
        const char* encoding;
        std::string body;
        std::string decoded;
        ContentDecoder::Status status;
    } cases[] = {
        {"gzip\r\n", gzip, kText, ContentDecoder::kComplete},
        {" X-GZIP ", gzip, kText, ContentDecoder::kComplete},
        {"deflate", Compressed(kText, 15), kText, ContentDecoder::kComplete},
        {"deflate", Compressed(kText, -15), kText, ContentDecoder::kComplete},
        // Bytes after the stream's end are not the body's.
        {"gzip", gzip + "trailing", kText, ContentDecoder::kComplete},
        {"gzip", "", "", ContentDecoder::kComplete},
        {nullptr, "plain", "plain", ContentDecoder::kComplete},
        {"identity", "plain", "plain", ContentDecoder::kComplete},
        {"br", "not asked for", "not asked for", ContentDecoder::kComplete},
        {"gzip", gzip.substr(0, gzip.size() / 2), "", ContentDecoder::kDecoding},
        {"deflate", corrupt, "", ContentDecoder::kCorrupt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.encoding ? c.encoding : "none");
        ContentDecoder decoder;
        decoder.Begin(c.encoding);
        std::string out;
        // In uneven pieces, as a connection hands them over.
        bool going = true;
        // A body of 2000 bytes would go in as 777, 777 and 446. An empty body never reaches Feed,
        // so Finish alone must report it complete.
        for (size_t at = 0; at < c.body.size() && going; at += 777)
            going = decoder.Feed(c.body.data() + at, std::min<size_t>(777, c.body.size() - at), &Collect, &out);
        EXPECT_EQ(decoder.Finish(), c.status);
        // Output is compared for complete bodies only; the empty text in the cut and corrupt rows
        // does not mean that nothing was delivered before the end.
        if (c.status == ContentDecoder::kComplete)
        {
            EXPECT_EQ(out, c.decoded);
        }
        // Feed gives up on corrupt data only. A cut stream looks valid up to its last byte, so it
        // shows first in Finish, as kDecoding.
        EXPECT_EQ(going, c.status != ContentDecoder::kCorrupt);
    }
}

namespace
{
class ContentCodingTransferTest : public WebRequestRunTest
{
};

// Does not compress: the body must be gzip data already, which lets a test pass a cut one.
std::string GzipResponse(const std::string& body)
{
    return HttpResponse(200, "OK", body, "Content-Encoding: gzip\r\n");
}
} // namespace

// A body cut inside its compressed stream fails the download in every
// handler, where libcurl's own decoding called it a success; a whole one
// arrives decoded.
TEST_F(ContentCodingTransferTest, ACutCompressedBodyFailsTheRequestAndTheLegacyDownload)
{
    const std::string gzip = Compressed(kText, 15 + 16);
    // The handler reads gzip by reference, so gzip is declared before the server and outlives it.
    LoopbackHttpServer server([&](const RecordedRequest& r)
                              { return GzipResponse(r.target == "/cut" ? gzip.substr(0, gzip.size() / 2) : gzip); });

    for (const char* path : {"/whole", "/cut"})
    {
        SCOPED_TRACE(path);
        const bool cut = std::string(path) == "/cut";
        SorviWebRequest* request = NewGet(server.Url(path));
        DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
        request->SetDownloadHandler(buffer);
        Perform(request);
        EXPECT_EQ(request->GetState(), cut ? kWebRequestStateFailed : kWebRequestStateDone);
        if (cut)
        {
            EXPECT_EQ(request->GetErrorCode(), kWebRequestResultReceiveError);
            EXPECT_STREQ(request->GetErrorText(), "Failed to receive data");
        }
        else
        {
            const std::vector<uint8_t> body = buffer->CopyData();
            EXPECT_EQ(std::string(body.begin(), body.end()), kText);
        }
        // The handler's reference goes last, so the request never points to a handler that this
        // test has already let go.
        request->Release();
        buffer->Release();

        WWWCurl* www = WWWCurl::Create(server.Url(path).c_str(), nullptr, -1, {});
        www->BlockUntilDone();
        EXPECT_STREQ(www->GetError().CStr(), cut ? "Failed to receive data" : "");
        if (!cut)
        {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(www->GetPartialData()), www->GetPartialSize()), kText);
        }
        www->Release();
    }
    // Entry 0 is the SorviWebRequest's "/whole" request; the test sets no such header itself.
    EXPECT_EQ(server.Requests()[0].Header("accept-encoding"), "gzip, deflate");
}

// A libcurl failure that has no result code of its own is still "Unknown
// Error" (code 2), and its text says what libcurl found.
TEST_F(ContentCodingTransferTest, AnUnknownErrorKeepsLibcurlsWords)
{
    // The header promises 10 bytes, but the connection closes after the 3 of "abc"; the missing 7
    // are the number in the expected text.
    LoopbackHttpServer server(
        [](const RecordedRequest&)
        { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nabc"); });
    SorviWebRequest* request = NewGet(server.Url("/short"));
    DownloadHandlerBuffer* buffer = NewWebRequestHandler<DownloadHandlerBuffer>();
    request->SetDownloadHandler(buffer);
    Perform(request);
    EXPECT_EQ(request->GetErrorCode(), kWebRequestResultUnknown);
    EXPECT_STREQ(request->GetErrorText(), "Unknown Error: transfer closed with 7 bytes remaining to read");
    request->Release();
    buffer->Release();
}
