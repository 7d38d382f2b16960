/*
 * Checks which URLs the shell agrees to open and how an accepted one reaches the external opener.
 * The fixture places a script named xdg-open at the front of PATH; OpenURL starts it, the script
 * writes its arguments to a file, and the test polls for that file. Refused URLs and a missing
 * opener are checked through the return value, the folder's contents and the text on standard
 * output.
 */
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Runtime/Shell/System/OpenURL.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace
{
TEST(OpenURLTest, OnlyWebAndMailURLsAreOpened)
{
    const struct
    {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://example.com/a?b=c", true},
        {"HTTP://example.com", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"-h", false},
        {"https://example.com/\nsecond line", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOpenableURL(c.url), c.openable) << c.url;
}

// Puts a stand-in "xdg-open" first on PATH that records its arguments.
class OpenerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Record = m_Folder.Path() + "/record.txt";
        const std::string opener = m_Folder.Path() + "/xdg-open";
        FILE* script = fopen(opener.c_str(), "w");
        ASSERT_NE(script, nullptr);
        // The record is written under a .part name and then renamed, so it appears under its final
        // name only when complete; WaitForRecord could otherwise read half a record.
        fprintf(script, "#!/bin/sh\nprintf '%%s\\n' \"$#\" \"$1\" > '%s.part'\nmv '%s.part' '%s'\n", m_Record.c_str(),
                m_Record.c_str(), m_Record.c_str());
        fclose(script);
        chmod(opener.c_str(), 0755);
        const char* path = getenv("PATH");
        // The old PATH stays behind the folder because the script itself still has to find mv.
        m_Path = std::make_unique<ScopedEnvironment>("PATH", (m_Folder.Path() + ":" + (path ? path : "")).c_str());
    }

    // What the opener recorded, once it has; empty when it never ran.
    std::string WaitForRecord()
    {
        // The deadline only bounds a failing run; the loop ends as soon as the record exists.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (access(m_Record.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ReadFileText(m_Record);
    }

    TemporaryFolder m_Folder;
    std::string m_Record;
    std::unique_ptr<ScopedEnvironment> m_Path;
};

TEST_F(OpenerFixture, TheURLIsOneArgumentAndNoShellSeesIt)
{
    const char url[] = "https://example.com/?q=a;b&c=$(touch pwned)|`id` 'x'";
    ASSERT_TRUE(OpenURL(url));
    EXPECT_EQ(WaitForRecord(), std::string("1\n") + url + "\n");
    EXPECT_EQ(ListFolder(m_Folder.Path()), (std::vector<std::string>{"record.txt", "xdg-open"}));
}

TEST_F(OpenerFixture, RefusedURLsStartNothing)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(OpenURL("file:///etc/passwd"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ListFolder(m_Folder.Path()), std::vector<std::string>{"xdg-open"});
}

TEST_F(OpenerFixture, AMissingOpenerIsReported)
{
    // This PATH names one folder that was never created, so the lookup ends in error 2, ENOENT.
    ScopedEnvironment path("PATH", (m_Folder.Path() + "/empty").c_str());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(OpenURL("https://example.com"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenURL failed with error 2\n");
}
} // namespace
