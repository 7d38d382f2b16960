#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Logging/LogLineLimiter.h"

namespace
{
// What the console received while the body ran.
template <class Body> std::string Printed(Body body)
{
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(LogLineLimiterTest, EachLineIsPrintedOnceASecondWithTheCountOfTheRest)
{
    uint32_t now = 5000;
    LogLineLimiter limiter([&now] { return now; });
    std::string console;
    console += Printed(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                limiter.Print("Warning: bad {%d}\n", i);
            limiter.Print("Warning: other\n"); // a line of its own
        });
    now = 5999;
    console += Printed(
        [&]
        {
            limiter.Print("Warning: bad {%d}\n", 1000);
            limiter.Flush();
        });
    EXPECT_EQ(console, "Warning: bad {0}\nWarning: other\n");
    now = 6000;
    console += Printed([&] { limiter.Flush(); });
    EXPECT_EQ(console, "Warning: bad {0}\nWarning: other\nLog: {1000} more in the last {1000} ms: Warning: bad "
                       "{1000}\n");
    // Held since the count was printed, then printed with the next line once the second is over.
    now = 6500;
    console += Printed([&] { limiter.Print("Warning: bad {%d}\n", 1); });
    now = 7000;
    console += Printed([&] { limiter.Print("Warning: bad {%d}\n", 2); });
    EXPECT_NE(console.find("Log: {1} more in the last {1000} ms: Warning: bad {1}\nWarning: bad {2}\n"),
              std::string::npos);
}

// Lines known by a key of the caller's: only the first of the interval is
// the caller's to print; a line forgotten by Flush is printed at once again.
TEST(LogLineLimiterTest, TakeHoldsLinesOfTheSameKeyAndFlushForgetsQuietOnes)
{
    uint32_t now = 100;
    LogLineLimiter limiter([&now] { return now; });
    std::string console = Printed(
        [&]
        {
            EXPECT_TRUE(limiter.Take("thrown", "Exception: thrown\n"));
            EXPECT_FALSE(limiter.Take("thrown", "Exception: thrown\n"));
            EXPECT_TRUE(limiter.Take("other", "Exception: other\n"));
            now = 1100;
            EXPECT_TRUE(limiter.Take("thrown", "Exception: thrown\n"));
            now = 2200;
            limiter.Flush();
            EXPECT_TRUE(limiter.Take("other", "Exception: other\n"));
        });
    // Only the counts are the limiter's to print.
    EXPECT_EQ(console, "Log: {1} more in the last {1000} ms: Exception: thrown\n");
}
} // namespace
