/*
 * Feeds stack trace texts to ExtractFileAndLineFromStackTrace and checks the file and line it
 * takes from the first usable frame.
 */
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Mono/Runtime/StackTraceText.h"

namespace
{
TEST(StackTraceTextTest, FirstFrameWithALocationGivesFileAndLine)
{
    struct Case
    {
        const char* trace;
        const char* file;
        int32_t line;
    };
    const Case cases[] = {
        {"A.B () (at Assets/B.cs:14)\nA.C () (at Assets/C.cs:3)\n", "Assets/B.cs", 14},
        {"A.B () (at <0x0001>:)\nA.C () (at Assets/C.cs:3)\n", "Assets/C.cs", 3},
        {"A.B (at C:/x/y.cs:12)", "C:/x/y.cs", 12},
        {"A.B () (at Assets/B.cs:no)", "", -1},
        {"A.B () (at Assets/B.cs:14", "", -1},
        {"", "", -1},
    };
    for (const Case& c : cases)
    {
        String file;
        // Traces without a usable location, such as one missing its closing bracket, must end with
        // an empty file and -1.
        int32_t line = -1;
        ExtractFileAndLineFromStackTrace(String(c.trace), file, line);
        EXPECT_STREQ(file.CStr(), c.file) << c.trace;
        EXPECT_EQ(line, c.line) << c.trace;
    }
}
} // namespace
