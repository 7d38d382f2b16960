/*
 * Checks the text form of call stacks: the frames a capture skips, the line written for a frame,
 * and the bounded buffer. The walkers are fed frames and text by hand, so their results do not
 * depend on the real stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/CallStack.h"

namespace
{
std::vector<std::string> Lines(const String& text)
{
    std::vector<std::string> lines;
    std::string current;
    for (char c : std::string(text.CStr()))
    {
        current += c;
        if (c == '\n')
        {
            lines.push_back(current);
            current.clear();
        }
    }
    EXPECT_TRUE(current.empty()) << "text does not end with a line feed";
    return lines;
}

TEST(CallStackTest, SkipCountDropsTheInnermostFrames)
{
    // Both captures from the same call site, so the frames are identical.
    String captures[2];
    const int skips[2] = {0, 3};
    for (int i = 0; i < 2; ++i)
        GetCallStackText(captures[i], skips[i]);
    const std::vector<std::string> all = Lines(captures[0]);
    const std::vector<std::string> skipped = Lines(captures[1]);
    // Stops the test before begin() + 3 could pass the end of a short capture.
    ASSERT_GT(all.size(), 3u);
    EXPECT_EQ(captures[0].GetLabel(), kMemString);
    EXPECT_EQ(skipped, std::vector<std::string>(all.begin() + 3, all.end()));
    EXPECT_EQ(all[0].rfind("0x", 0), 0u) << all[0];
}

TEST(CallStackTest, FrameLineForms)
{
    String text;
    CallStackStringWalker walker;
    // The 1 drops the first frame, so the expected text starts at 0x1234. The folders of a
    // backslash path are cut off, and a frame with address 0 leaves no line, whichever flag comes
    // with it.
    walker.SetTarget(&text, 1);
    const CallStackFrame dropped = {0x10, "f", "f()", nullptr, 0, "mod"};
    const CallStackFrame withSource = {0x1234, "g", "ns::g(int)", "C:\\src\\engine\\Foo.cpp", 42, "Player.so"};
    const CallStackFrame withoutSource = {0x5678, "h", "h()", nullptr, 0, nullptr};
    const CallStackFrame nullAddress = {0, "z", "z()", nullptr, 0, "mod"};
    walker.OnFrame(dropped, false);
    walker.OnFrame(withSource, false);
    walker.OnFrame(withoutSource, false);
    walker.OnFrame(nullAddress, false);
    walker.OnFrame(nullAddress, true);
    const std::string expected = std::string("0x0000000000001234 (Player.so) [Foo.cpp:42] ns::g(int) \n") +
                                 "0x0000000000005678 ((<unknown>)) h()\n";
    EXPECT_EQ(std::string(text.CStr()), expected);
}

TEST(CallStackTest, BufferWalkerStopsAtItsCapacity)
{
    char buffer[8];
    CallStackBufferWalker walker;
    walker.SetTarget(buffer, sizeof(buffer));
    walker.OnOutput("abc");
    walker.OnOutput("defghijk");
    // Seven characters fit, "abc" and four of the next text; the eighth byte holds the terminator.
    EXPECT_STREQ(buffer, "abcdefg");
}
} // namespace
