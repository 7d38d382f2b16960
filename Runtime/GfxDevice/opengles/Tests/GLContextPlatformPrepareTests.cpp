// The default platform made ahead on a thread of its own, on EGL without a
// display, each case in a child process (the platform is process-wide).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"

// The child side: SORVI_GL_PREPARE names the case.
TEST(GLPlatformPrepareChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    const char* text = getenv("SORVI_GL_PREPARE");
    const std::string mode = text != nullptr ? text : "";
    PrepareDefaultGLContextPlatform();
    // A second request while the first is being made starts nothing more.
    PrepareDefaultGLContextPlatform();
    if (mode == "exit")
    {
        // Never taken: the process end waits for the thread and ends it.
        ReportGLChildValue("prepared", 1);
        return;
    }
    if (mode == "discard")
    {
        DiscardPreparedGLContextPlatform();
        ReportGLChildValue("installedAfterDiscard", GetGLContextPlatform() != nullptr);
    }
    GLContextPlatform* platform = InstallDefaultGLContextPlatform();
    ReportGLChildValue("made", platform != nullptr);
    ReportGLChildValue("installed", platform != nullptr && GetGLContextPlatform() == platform);
    // The platform made on the other thread serves this one.
    const GLContextLevel level = platform != nullptr ? CreateMasterGraphicsContext(kGLContextLevelCore45) : 0;
    ReportGLChildValue("context", level != kGLContextLevelNone);
    if (level != kGLContextLevelNone)
        DestroyMasterGraphicsContext();
    DestroyDefaultGLContextPlatform();
    ReportGLChildValue("installedAfterDestroy", GetGLContextPlatform() != nullptr);
}

TEST(GLPlatformPrepareConcurrencyTest, APreparedPlatformIsTakenDiscardedOrEndedAtExit)
{
    struct Case
    {
        const char* mode;
        const char* key;
        int expected;
    };
    const Case cases[] = {
        {"take", "made", 1},           {"take", "installed", 1},           {"take", "context", 1},
        {"take", "installedAfterDestroy", 0},
        {"discard", "installedAfterDiscard", 0}, {"discard", "made", 1},   {"discard", "context", 1},
        {"exit", "prepared", 1},
    };
    std::string ran;
    GLChildResult result;
    for (const Case& c : cases)
    {
        if (ran != c.mode)
        {
            ran = c.mode;
            result = RunGLChildTest("GLPlatformPrepareChild.DISABLED_Scenario",
                                    {"SORVI_GL_PREPARE=" + ran, "EGL_PLATFORM=surfaceless", "DISPLAY="});
            EXPECT_EQ(result.exitCode, 0) << ran << "\n" << result.output;
        }
        EXPECT_EQ(result.GetInt(c.key), c.expected) << c.mode << " " << c.key << "\n" << result.output;
    }
}
