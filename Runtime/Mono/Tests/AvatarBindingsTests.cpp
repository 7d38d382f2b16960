#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The avatar scripts of GameCode.AvatarProbe over the shared runtime.
class AvatarBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }

    static std::string Call(const char* method)
    {
        ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "AvatarProbe"), method, 0));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << method;
        return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
    }
    static bool Has(const std::string& text, const std::string& line) { return CountLines(text, line) > 0; }
    static int Logged(const LogEntryCapture& log, const std::string& text)
    {
        int count = 0;
        for (const std::string& message : log.Messages())
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};

TEST_F(AvatarBindingsTest, HumanTraitAnswersInScriptBoneOrder)
{
    const std::string out = Call("Traits");
    EXPECT_TRUE(Has(out, "counts 95 55 15")) << out;
    EXPECT_TRUE(Has(out, "hash CEE7D1F2 null 0")) << out;
    EXPECT_TRUE(Has(out, "bone 54 UpperChest bones 55")) << out;
    EXPECT_TRUE(Has(out, "muscle 55 Left Thumb 1 Stretched")) << out;
    EXPECT_TRUE(Has(out, "from muscle 95 -1 parent of hips -1 required 54 False dof 3 -1")) << out;
}

TEST_F(AvatarBindingsTest, BuilderMakesAvatarsAndThePoseHandlerMovesTheRig)
{
    LogEntryCapture log;
    const std::string out = Call("Builder");
    EXPECT_TRUE(Has(out, "generic null NullReferenceException: go is null")) << out;
    EXPECT_TRUE(Has(out, "generic valid True human False")) << out;
    EXPECT_TRUE(Has(out, "empty valid False")) << out;
    EXPECT_EQ(Logged(log, "AvatarBuilder 'G': Required human bone 'Hips' not found"), 1);
    EXPECT_TRUE(Has(out, "human valid True human True collider True axis True")) << out;
    EXPECT_TRUE(Has(out, "reference rotation w 1 muscles 95")) << out;
    EXPECT_TRUE(Has(out, "root stays 0,0")) << out;
    EXPECT_TRUE(Has(out, "read back within 0.01 True")) << out;
    // 94 muscles are refused before the handler reads them; more than 95
    // are read from element 0; a disposed handler answers nothing.
    EXPECT_TRUE(Has(out, "bad size ArgumentException: muscles")) << out;
    EXPECT_TRUE(Has(out, "longer nothing")) << out;
    // The native handler sits in the managed m_Ptr field and leaves it on
    // Dispose.
    EXPECT_TRUE(Has(out, "handler field held True cleared True")) << out;
    EXPECT_TRUE(Has(out, "disposed nothing")) << out;
    EXPECT_TRUE(Has(out, "generic handler ArgumentException: HumanPoseHandler avatar is not human")) << out;
    // A null root or avatar raises ArgumentException as a wrong muscle count does.
    EXPECT_TRUE(Has(out, "null handler ArgumentException: HumanPoseHandler root Transform is null")) << out;
    EXPECT_TRUE(Has(out, "null avatar ArgumentException: HumanPoseHandler avatar is null")) << out;
}

// The native side makes a handler without avatar, root or both: without
// avatar it reads the neutral pose and writes nothing; without root it reads
// the avatar's reference pose and moves no transform.
TEST_F(AvatarBindingsTest, ThePoseHandlerIsMadeWithANullAvatarOrRoot)
{
    const std::string out = Call("NullAvatarAndRoot");
    EXPECT_TRUE(Has(out, "neither nothing held True")) << out;
    EXPECT_TRUE(Has(out, "neutral 0,0,0 w 1 muscles 95 largest 0")) << out;
    EXPECT_TRUE(Has(out, "set nothing")) << out;
    EXPECT_TRUE(Has(out, "disposed held False")) << out;
    EXPECT_TRUE(Has(out, "rootless held True w 1")) << out;
    EXPECT_TRUE(Has(out, "rig untouched True")) << out;
    EXPECT_TRUE(Has(out, "avatarless held True")) << out;
}
} // namespace
