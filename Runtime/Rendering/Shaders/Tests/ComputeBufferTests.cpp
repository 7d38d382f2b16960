/*
 * Tests compute buffers and their script entry points against a logging device, so that each
 * expectation is about which device calls were made and with what arguments. The fixture installs
 * that device and an exception recorder; raised exceptions end up as text in s_Raised instead of
 * reaching a script runtime. Tests filter the device log by call name to count calls or to show
 * that bad input never got that far.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"

namespace
{
// Shared by all tests in the file, so SetUp empties it before each one.
std::vector<std::string> s_Raised;
// Raised exceptions are recorded; the tests pass no managed strings.
class RecordedExceptions final : public ScriptingBindingServicesInterface
{
public:
    const uint16_t* StringChars(ScriptingStringPtr, int32_t*) override { return nullptr; }
    // Returns normally after recording, so the code under test carries on past the raise and must
    // itself leave early.
    void RaiseException(const char* exceptionClass, const char* message) override
    {
        s_Raised.push_back(std::string(exceptionClass) + ": " + message);
    }
};

class ComputeBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRealGfxDevice(&device);
        SetGfxDeviceForThread(&device);
        s_Raised.clear();
    }
    void TearDown() override
    {
        SetGfxDeviceForThread(nullptr);
        SetRealGfxDevice(nullptr);
    }
    // rfind with position 0 matches only at the start of a line, so this is a prefix test. A name
    // that begins another call's name needs its opening bracket to tell them apart.
    std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> calls;
        for (const std::string& line : device.GetLog())
            if (line.rfind(name, 0) == 0)
                calls.push_back(line);
        return calls;
    }
    LoggingGfxDevice device;
    RecordedExceptions m_Exceptions;
    // Declared after m_Exceptions, so it is destroyed first and the recorder outlives its
    // installation.
    ScopedSeamInstall<ScriptingBindingServicesInterface> m_Installed{ScriptingBindingServicesSeam(), &m_Exceptions};
};

TEST_F(ComputeBufferTest, TransfersWholeElementsOnly)
{
    ComputeBuffer* buffer = ComputeBuffer_InitBuffer(10, 16, 0);
    ASSERT_EQ(Calls("CreateComputeBuffer").size(), 1u);
    EXPECT_NE(Calls("CreateComputeBuffer")[0].find(", 10, 16, 0)"), std::string::npos);
    std::vector<uint8_t> data(200);
    // The buffer holds 10 * 16 = 160 bytes, so 200 is cut to 160. Smaller sizes round down to
    // whole elements: 40 becomes 32 and 17 becomes 16. A null pointer or a size of 0 makes no
    // device call, which leaves two sets in the log.
    ComputeBuffer_InternalSetData(buffer, data.data(), 200);
    ComputeBuffer_InternalSetData(buffer, data.data(), 40);
    ComputeBuffer_InternalGetData(buffer, data.data(), 17);
    ComputeBuffer_InternalSetData(buffer, nullptr, 40);
    ComputeBuffer_InternalSetData(buffer, data.data(), 0);
    const auto sets = Calls("SetComputeBufferData");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_NE(sets[0].find(", 160)"), std::string::npos) << sets[0];
    EXPECT_NE(sets[1].find(", 32)"), std::string::npos) << sets[1];
    EXPECT_NE(Calls("GetComputeBufferData")[0].find(", 16)"), std::string::npos);
    EXPECT_EQ(buffer->GetCount(), 10);
    EXPECT_EQ(buffer->GetStride(), 16);

    ComputeBuffer_DestroyBuffer(buffer);
    // The bracket keeps this from also counting DestroyComputeBufferId, which is checked
    // separately.
    EXPECT_EQ(Calls("DestroyComputeBuffer(").size(), 1u);
    EXPECT_EQ(Calls("DestroyComputeBufferId").size(), 1u);
}

// Counts and strides that make no buffer: the script call raises, a buffer
// made in code logs and holds nothing; neither reaches the device.
TEST_F(ComputeBufferTest, CountAndStrideOutsideTheirLimitsMakeNoBuffer)
{
    const char* const kStride =
        "ArgumentException: Invalid stride %d for Compute Buffer - must be greater than 0, less or equal to 2048 and "
        "a multiple of 4.";
    // Stride 3 is no multiple of 4, 0 is too small and 2052 too large. In the last case both
    // values are allowed alone, but 1048576 * 2048 is 2147483648, one byte over the limit.
    const struct Case
    {
        int32_t count, stride;
        std::string raised;
    } cases[] = {
        {10, 3, FormatString(kStride, 3).CStr()},
        {10, 0, FormatString(kStride, 0).CStr()},
        {10, 2052, FormatString(kStride, 2052).CStr()},
        {0, 16, "ArgumentException: Invalid count 0 for Compute Buffer - must be greater than 0."},
        {1048576, 2048,
         "ArgumentException: Invalid size for Compute Buffer - 1048576 elements of stride 2048 exceed 2147483647 "
         "bytes."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raised);
        s_Raised.clear();
        EXPECT_EQ(ComputeBuffer_InitBuffer(c.count, c.stride, 0), nullptr);
        EXPECT_EQ(s_Raised, std::vector<std::string>{c.raised});
        LogCapture log;
        ComputeBuffer made(c.count, c.stride, 0);
        EXPECT_EQ(log.Messages().size(), 1u);
        // With no storage behind the buffer, any requested size clamps to 0.
        EXPECT_EQ(made.ClampBytes(100), 0u);
    }
    EXPECT_TRUE(Calls("CreateComputeBuffer").empty());
    // The largest buffer that fits is made.
    s_Raised.clear();
    // One element fewer gives 2147481600 bytes, which is within the limit.
    ComputeBuffer* largest = ComputeBuffer_InitBuffer(1048575, 2048, 0);
    EXPECT_TRUE(s_Raised.empty());
    ASSERT_NE(largest, nullptr);
    ComputeBuffer_DestroyBuffer(largest);
}

TEST_F(ComputeBufferTest, CountersAndRandomWriteTargets)
{
    // The last argument is the buffer's type: 0 has no counter, while 2 and 4 both accept a
    // counter value.
    ComputeBuffer plain(4, 4, 0);
    ComputeBuffer counter(4, 4, 2);
    ComputeBuffer append(4, 4, 4);
    plain.SetCounterValue(3);
    EXPECT_TRUE(Calls("SetComputeBufferCounterValue").empty());
    counter.SetCounterValue(3);
    append.SetCounterValue(1);
    EXPECT_EQ(Calls("SetComputeBufferCounterValue").size(), 2u);

    // The first buffer is the source and needs a counter; the second is the target and must not be
    // released. Only the third copy meets both conditions and reaches the device.
    ComputeBuffer::CopyCount(&plain, &counter, 0);
    EXPECT_TRUE(Calls("CopyComputeBufferCount").empty());
    ComputeBuffer released(4, 4, 2);
    released.Release();
    ComputeBuffer::CopyCount(&counter, &released, 0);
    EXPECT_TRUE(Calls("CopyComputeBufferCount").empty());
    ComputeBuffer::CopyCount(&counter, &plain, 8);
    EXPECT_EQ(Calls("CopyComputeBufferCount").size(), 1u);

    // With a limit of 2, only the indices 0 and 1 are valid.
    GetGraphicsCaps().maxRandomWriteTargets = 2;
    device.ClearLog();
    // Passing false resets the counter to 0 before the buffer is bound, hence two log lines in
    // that order. The call with true below keeps the counter, so the number of resets stays at 1.
    Graphics_SetRandomWriteTargetBuffer(0, &counter, false);
    ASSERT_EQ(device.GetLog().size(), 2u);
    EXPECT_EQ(device.GetLog()[0].rfind("SetComputeBufferCounterValue", 0), 0u);
    EXPECT_NE(device.GetLog()[0].find(", 0)"), std::string::npos);
    EXPECT_EQ(device.GetLog()[1].rfind("SetRandomWriteTargetBuffer(0, ", 0), 0u);
    Graphics_SetRandomWriteTargetBuffer(1, &counter, true);
    EXPECT_EQ(Calls("SetComputeBufferCounterValue").size(), 1u);

    // Four bad calls, each raising once: a negative index, an index equal to the limit, a released
    // buffer, and a texture index past the limit.
    Graphics_SetRandomWriteTargetBuffer(-1, &counter, true);
    Graphics_SetRandomWriteTargetBuffer(2, &counter, true);
    Graphics_SetRandomWriteTargetBuffer(0, &released, true);
    Graphics_SetRandomWriteTargetRT(5, DeviceTextureId{3});
    ASSERT_EQ(s_Raised.size(), 4u);
    EXPECT_EQ(s_Raised[0], "IndexOutOfRangeException: index must be positive");
    EXPECT_EQ(s_Raised[1],
              "IndexOutOfRangeException: index (2) must be less than the number of random write targets (2)");
    EXPECT_EQ(s_Raised[2].rfind("NullReferenceException", 0), 0u);
    Graphics_SetRandomWriteTargetRT(1, DeviceTextureId{3});
    Graphics_ClearRandomWriteTargets();
    EXPECT_EQ(Calls("SetRandomWriteTargetTexture(1, tex:3)").size(), 1u);
    EXPECT_EQ(Calls("ClearRandomWriteTargets").size(), 1u);
    // The caps are global, so the limit is put back for later tests.
    GetGraphicsCaps().maxRandomWriteTargets = 0;
    ComputeBuffer_GetNativeBufferPtr(nullptr);
    EXPECT_EQ(s_Raised.size(), 5u);
}
} // namespace
