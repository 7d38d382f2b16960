// The script handler's ring and pump without a transfer: the test thread is
// both the worker that writes and the main thread that pumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/WebRequest/DownloadHandlerScript.h"
#include "Runtime/WebRequest/WebRequestModule.h"

namespace
{
// A script that took a preallocated array of the given length (0: none)
// and overrides only "ReceiveData" and "ReceiveContentLength".
class ChunkRecorder : public DownloadHandlerScript
{
public:
    explicit ChunkRecorder(uint32_t limit) : m_Limit(limit) {}
    std::vector<std::string> chunks;
    std::vector<uint32_t> lengths;

protected:
    CallResult CallReceiveData(const uint8_t* data, uint32_t count) override
    {
        chunks.emplace_back(reinterpret_cast<const char*>(data), count);
        return CallResult::kContinue;
    }
    CallResult CallReceiveContentLength(uint32_t length) override
    {
        lengths.push_back(length);
        return CallResult::kContinue;
    }
    uint32_t GetDeliveryLimit() override { return m_Limit != 0 ? m_Limit : UINT32_MAX; }

private:
    uint32_t m_Limit;
};

std::string Bytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

TEST(DownloadHandlerScriptTest, APreallocatedArrayCutsThePumpIntoItsLength)
{
    ChunkRecorder handler(1000);
    const std::string body = Bytes(5000);
    handler.OnReceiveContentLength(7);
    handler.OnReceiveContentLength(5000); // replaces the one not delivered yet
    ASSERT_EQ(handler.OnReceiveData(body.data(), body.size()), body.size());
    EXPECT_TRUE(handler.HasPendingData());
    EXPECT_FALSE(handler.Pump());
    EXPECT_EQ(handler.lengths, std::vector<uint32_t>{5000});
    ASSERT_EQ(handler.chunks.size(), 5u);
    std::string joined;
    for (const std::string& chunk : handler.chunks)
    {
        EXPECT_EQ(chunk.size(), 1000u);
        joined += chunk;
    }
    EXPECT_EQ(joined, body);
    EXPECT_FALSE(handler.HasPendingData());
    EXPECT_EQ(handler.GetReceivedBytes(), 5000u);
    // Without "CompleteContent" the completion leaves the handler listed.
    handler.OnCompleteContent();
    EXPECT_FALSE(handler.IsCompleted());
    EXPECT_FALSE(handler.Pump());
}

TEST(DownloadHandlerScriptTest, TheRingWrapsAndDeliversInByteOrder)
{
    ChunkRecorder handler(0);
    const std::string body = Bytes(DownloadHandlerScript::kRingSize + 12345);
    std::string delivered;
    size_t sent = 0;
    while (sent < body.size())
    {
        const size_t n = std::min<size_t>(40000, body.size() - sent);
        ASSERT_EQ(handler.OnReceiveData(body.data() + sent, n), n);
        sent += n;
        handler.Pump();
    }
    for (const std::string& chunk : handler.chunks)
        delivered += chunk;
    EXPECT_EQ(delivered, body);
    // A piece that reached the end of the storage was delivered in two calls.
    EXPECT_EQ(handler.chunks.size(), 3u);
}

TEST(DownloadHandlerScriptTest, BindingToNoObjectWarnsAndAborts)
{
    ChunkRecorder handler(0);
    LogCapture log;
    handler.OnBindScriptingObject(nullptr);
    EXPECT_EQ(log.Count("DownloadHandlerScript::OnBindScriptingObject - bound to NULL scripting object"), 1u);
    EXPECT_TRUE(handler.IsAborted());
    EXPECT_EQ(WebRequestModule::GetScriptHandlerCount(), 0u);
    EXPECT_EQ(handler.OnReceiveData("x", 1), 0u);
    EXPECT_TRUE(handler.Pump());
}
} // namespace
