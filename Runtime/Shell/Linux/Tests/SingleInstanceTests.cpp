/*
 * Checks how copies of one executable find each other, first with objects in one process, then
 * with processes started from hard links. A fixture points XDG_RUNTIME_DIR at a temporary folder
 * to keep the user's own session out. An object cannot answer while its own thread is busy asking,
 * so a successful activation needs helper processes.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Shell/Linux/SingleInstance.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace
{
TEST(SingleInstanceTest, IdentityIsTheLast30CharactersOfThePathMadeSafe)
{
    EXPECT_STREQ(SingleInstance::MakeIdentity("/games/Demo 1.x86_64").CStr(), "-games-Demo-1-x86-64");
    // 47 characters: the first 17 fall away, so the identity starts at the s of Games.
    const String longPath("/home/player/Games/Sorvi Demo/Build/Demo.x86_64");
    const String identity = SingleInstance::MakeIdentity(longPath);
    EXPECT_STREQ(identity.CStr(), "s-Sorvi-Demo-Build-Demo-x86-64");
    EXPECT_EQ(identity.Length(), 30u);
}

TEST(SingleInstanceTest, MessageIdsAreRegisteredByName)
{
    const uint32_t id = RegisterWindowMessageName("-games-DemoIdentityMessage");
    EXPECT_GE(id, 0xC000u);
    EXPECT_LE(id, 0xFFFFu);
    EXPECT_EQ(id, RegisterWindowMessageName("-games-DemoIdentityMessage"));
    SingleInstance instance("-games-Demo");
    EXPECT_EQ(instance.GetIdentityMessage(), id);
    EXPECT_EQ(instance.AnswerIdentityMessage(id), id);
    EXPECT_EQ(instance.AnswerIdentityMessage(id + 1), 0u);
}

// The copies meet in a runtime folder of the test's own.
class SingleInstanceFixture : public testing::Test
{
protected:
    TemporaryFolder m_Runtime;
    // Must follow m_Runtime: members are initialised in the order of declaration, and this one
    // reads its path.
    ScopedEnvironment m_RuntimeFolder{"XDG_RUNTIME_DIR", m_Runtime.Path().c_str()};
};

TEST_F(SingleInstanceFixture, ACopyWhoseFirstCopyDoesNotAnswerRuns)
{
    SingleInstance first("-games-Demo");
    EXPECT_FALSE(first.IsAnotherInstanceRunning());
    EXPECT_GE(first.GetListenDescriptor(), 0);
    // Only the start is compared, as the desktop name at the end depends on the machine.
    EXPECT_EQ(first.GetMutexName().Find("-games-Demo-SingleInstanceMutex-"), 0u);
    // The lock is taken, but nobody answers from a main loop.
    SingleInstance second("-games-Demo");
    EXPECT_FALSE(second.IsAnotherInstanceRunning());
    EXPECT_FALSE(second.ActivateOtherInstance());
    first.AnswerMessages(0);
}

// Links the test program to folder/name, so that it runs from that path.
std::string PlaceProgram(const std::string& folder, const std::string& name)
{
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + name;
    // A hard link is a path of its own, whereas /proc/self/exe would lead a symbolic link back to
    // the original. It works only within one file system; otherwise the result is empty.
    return link(GetTestProgramPath().c_str(), path.c_str()) == 0 ? path : std::string();
}

int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SingleInstanceFixture, ASecondCopyAtOnePathFindsTheFirstAndACopyElsewhereRuns)
{
    TemporaryFolder games;
    const std::string atA = PlaceProgram(games.Path() + "/a", "Demo.x86_64");
    const std::string atB = PlaceProgram(games.Path() + "/b", "Demo.x86_64");
    ASSERT_FALSE(atA.empty());
    ASSERT_FALSE(atB.empty());

    HelperProcess first;
    ASSERT_TRUE(first.Start(atA, "single-instance-first", {}));
    std::string line;
    // Waiting for this line keeps the second copy from starting before the first reports itself
    // ready.
    ASSERT_TRUE(first.ReadLine(line));
    ASSERT_EQ(line, "ready");

    HelperProcess second;
    ASSERT_TRUE(second.Start(atA, "single-instance-second", {}));
    EXPECT_EQ(ExitCode(second.Wait()), 10); // found and activated

    HelperProcess elsewhere;
    ASSERT_TRUE(elsewhere.Start(atB, "single-instance-second", {}));
    EXPECT_EQ(ExitCode(elsewhere.Wait()), 20); // found nothing: runs

    first.CloseInput();
    // One line only: the second copy's request arrived, and the copy elsewhere sent none.
    EXPECT_EQ(first.ReadAll(), "activated\n");
    EXPECT_EQ(ExitCode(first.Wait()), 0);

    // Once the first copy has ended, a copy at its path runs.
    HelperProcess later;
    ASSERT_TRUE(later.Start(atA, "single-instance-second", {}));
    EXPECT_EQ(ExitCode(later.Wait()), 20);
}

TEST_F(SingleInstanceFixture, ACopyOnAnotherDesktopDoesNotMeetTheFirst)
{
    // A Wayland display could name the desktop too, so it is taken away and DISPLAY decides.
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnvironment firstDisplay("DISPLAY", ":7");
    SingleInstance first("-games-Demo");
    EXPECT_FALSE(first.IsAnotherInstanceRunning());
    EXPECT_TRUE(String(first.GetMutexName()).Find("-SingleInstanceMutex-:7") != String::npos);
    // Changed only after the first copy's check, which built its mutex name from :7.
    ScopedEnvironment otherDisplay("DISPLAY", ":8");
    SingleInstance other("-games-Demo");
    EXPECT_FALSE(other.IsAnotherInstanceRunning());
    EXPECT_GE(other.GetListenDescriptor(), 0); // it took a lock of its own
}
} // namespace
