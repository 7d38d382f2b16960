#include "Runtime/Foundation/Utilities/LogMessageOnce.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
class LogMessageOnceTest : public testing::Test
{
protected:
    void SetUp() override { CreateLogMessageOnceSet(); }
    void TearDown() override { DestroyLogMessageOnceSet(); }
};

const Object* const kContextA = reinterpret_cast<const Object*>(0x1000);
const Object* const kContextB = reinterpret_cast<const Object*>(0x2000);
} // namespace

TEST_F(LogMessageOnceTest, EachDistinctKeyLogsOnce)
{
    LogEntryCapture log;
    LogMessageOnce("Shader is not supported", kLogModeWarningEntry, kContextA);
    LogMessageOnce("Shader is not supported", kLogModeWarningEntry, kContextA);
    EXPECT_EQ(log.Count(), 1u);
    // A different context, mode or message is a new key.
    LogMessageOnce("Shader is not supported", kLogModeWarningEntry, kContextB);
    LogMessageOnce("Shader is not supported", kLogModeErrorEntry, kContextA);
    LogMessageOnce("Shader is not supported!", kLogModeWarningEntry, kContextA);
    LogMessageOnce("Shader is not supported", kLogModeWarningEntry, nullptr);
    EXPECT_EQ(log.Count(), 5u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
    EXPECT_EQ(log.Entries()[2].type, kLogTypeError);
}

TEST_F(LogMessageOnceTest, ClearForgetsAndNoSetLogsEveryTime)
{
    LogEntryCapture log;
    LogMessageOnce("once", kLogModeLogEntry, nullptr);
    LogMessageOnce("once", kLogModeLogEntry, nullptr);
    ClearLogMessageOnceSet();
    LogMessageOnce("once", kLogModeLogEntry, nullptr);
    EXPECT_EQ(log.Count(), 2u);

    DestroyLogMessageOnceSet();
    LogMessageOnce("once", kLogModeLogEntry, nullptr);
    LogMessageOnce("once", kLogModeLogEntry, nullptr);
    EXPECT_EQ(log.Count(), 4u);
    ClearLogMessageOnceSet(); // harmless without a set

    CreateLogMessageOnceSet();
    CreateLogMessageOnceSet(); // a second create keeps the set
    LogMessageOnce("once", kLogModeLogEntry, nullptr);
    LogMessageOnce("once", kLogModeLogEntry, nullptr);
    EXPECT_EQ(log.Count(), 5u);
}

TEST(LogMessageOnceConcurrencyTest, RacingThreadsLogEachMessageOnce)
{
    CreateLogMessageOnceSet();
    LogEntryCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 200; ++i)
                    LogMessageOnce(("message " + std::to_string(i % 10)).c_str(), kLogModeLogEntry, nullptr);
            });
    for (std::thread& t : threads)
        t.join();
    DestroyLogMessageOnceSet();
    EXPECT_EQ(log.Count(), 10u);
}
