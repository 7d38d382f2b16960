#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/OnlineServices/Cloud/CloudWebRequest.h"
#include "Runtime/OnlineServices/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"

namespace
{
struct ParseCase
{
    const char* headers;
    const char* error;
    int code;
};
} // namespace

TEST(CloudWebRequestTest, TheHeaderTextAndErrorTextGiveTheCode)
{
    const ParseCase cases[] = {
        {"HTTP/1.1 204 No Content\r\netag: abc\r\n\r\n", nullptr, 204},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nA: b\r\n", nullptr, 200},
        {"Content-Length: 3\r\n", nullptr, 200},
        {"", "404 Not Found", 404},
        {"HTTP/1.1 200 OK\r\n", "Couldn't connect", 0},
    };
    for (const ParseCase& c : cases)
    {
        CloudHeaderMap headers;
        EXPECT_EQ(ParseCloudResponse(c.headers, std::strlen(c.headers), c.error, headers), c.code) << c.headers;
    }
    CloudHeaderMap headers;
    const char* text = "HTTP/1.1 204 No Content\r\netag: abc\r\nX: a: b\r\n";
    ParseCloudResponse(text, std::strlen(text), nullptr, headers);
    EXPECT_STREQ(headers[String("ETAG")].CStr(), "abc");
    EXPECT_STREQ(headers[String("X")].CStr(), "a: b");
}

namespace
{
// Records how the handler was completed.
class CountingHandler : public CloudRequestHandler
{
public:
    size_t ReceiveData(const void* data, size_t size) override
    {
        body.append(static_cast<const char*>(data), size);
        return size;
    }
    std::string body;
};

void PollUntilDone(CloudWebRequest& request, CloudRequestHandler& handler)
{
    for (int i = 0; i < 5000 && !handler.IsDone(); ++i)
    {
        request.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
} // namespace

TEST(CloudWebRequestTest, ALiveRequestReadsStatusHeadersAndBody)
{
    LoopbackHttpServer server(
        [](const RecordedRequest& r)
        {
            if (r.target == "/gone")
                return HttpResponse(404, "Not Found", "");
            return HttpResponse(204, "No Content", "", "etag: abc\r\n");
        });
    // The handler outlives the request, whose destructor clears it.
    CountingHandler handler;
    CloudWebRequest request;
    request.SetHandler(&handler);
    request.SetURL(server.Url("/ok").c_str());
    request.SetRequestHeader("If-None-Match", "abc");
    ASSERT_TRUE(request.Send());
    PollUntilDone(request, handler);
    ASSERT_TRUE(handler.IsDone());
    EXPECT_FALSE(handler.IsError());
    EXPECT_EQ(handler.GetStatus(), 1u);
    EXPECT_EQ(request.GetResponseCode(), 204);
    EXPECT_EQ(request.GetStatus(), CloudWebRequest::kSucceeded);
    ASSERT_NE(request.GetResponseHeader("ETag"), nullptr);
    EXPECT_STREQ(request.GetResponseHeader("ETag")->CStr(), "abc");
    // The whole map holds the same header.
    const CloudHeaderMap& headers = request.ResponseHeaders();
    EXPECT_EQ(std::count_if(headers.begin(), headers.end(),
                            [](const auto& header) { return std::strcmp(header.second.CStr(), "abc") == 0; }),
              1);
    EXPECT_EQ(server.Requests()[0].Header("if-none-match"), "abc");

    request.SetURL(server.Url("/gone").c_str());
    ASSERT_TRUE(request.Send());
    EXPECT_FALSE(handler.IsDone());
    PollUntilDone(request, handler);
    EXPECT_TRUE(handler.IsError());
    EXPECT_EQ(handler.GetStatus(), 257u);
    EXPECT_EQ(request.GetResponseCode(), 404);
    EXPECT_EQ(request.GetStatus(), CloudWebRequest::kFailed);
}
