#include "Runtime/Foundation/Utilities/LogMessageOnce.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogCapture.h"

#include <gtest/gtest.h>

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
    LogCapture log;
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
    LogCapture log;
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
