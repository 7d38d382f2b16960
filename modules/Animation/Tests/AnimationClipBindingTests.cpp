/*
 * Exercises clip editing from two sides. A managed probe method receives a game object, edits
 * clips inside the script runtime and returns a text report, which is searched for the expected
 * lines while the captured engine log is checked for refused edits. The other test stays in native
 * code: it fills a clip's rotation curves, runs the continuity pass and reads the keys back from
 * the clip.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// Counts the messages that contain `text`; a message counts once even if the text occurs in it
// twice.
int Count(const LogEntryCapture& log, const std::string& text)
{
    int count = 0;
    for (const std::string& message : log.Messages())
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A script makes a clip, edits its curves, rate, wrap mode, bounds and events.
TEST(AnimationClipBindingTest, ScriptsMakeAndEditClips)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AttachComponent(*transform);
    go->Activate();

    // Capturing starts before the call, since the messages counted below are logged while the
    // script runs.
    LogEntryCapture log;
    ManagedCall call(
        FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "AnimationClipProbe"), "ClipAsset", 1));
    call.AddObject(GetScriptingWrapper(go));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    const std::string out =
        result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "";
    const char* const expected[] = {
        "new 1 60 True False 0",
        "refused 1",
        "curve 1.5 True",
        "sampled 3",
        "rate 30 wrap PingPong",
        "bounds 2 0.5",
        "events 2 Step 3 1 False False",
        "null element NullReferenceException: Element 1 is null kept 2",
        "none 0",
        "null type NullReferenceException: (null)",
        "removed 1",
        "cleared 1 True",
    };
    // The added newline pins the end of the line, so "sampled 3" does not match "sampled 30".
    for (const char* line : expected)
        EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(Count(log, "Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips"), 1);
    EXPECT_EQ(Count(log, "Framerate of 0 or less is not allowed"), 1);
    DestroyObjectHierarchy(*go);
}

// Each key of a rotation curve ends in its predecessor's hemisphere; a curve
// with an infinite end is left as it is.
TEST(AnimationClipBindingTest, QuaternionContinuityFlipsKeysIntoThePreviousHemisphere)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    const float kInfinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        float lastTime;
        float expectedW;
    };
    // Both keys describe the same rotation with opposite signs. Their dot product is 1 * -1 = -1,
    // so key 1 flips to w = 1; with an infinite time it keeps w = -1.
    for (const Case& c : {Case{1.0f, 1.0f}, Case{kInfinity, -1.0f}})
    {
        // The clip is reused, so the earlier curve has to go, or index 0 would still be that one.
        clip->GetRotationCurves().clear();
        QuaternionCurve curve;
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(c.lastTime, Quaternionf(0.0f, 0.0f, 0.0f, -1.0f)));
        clip->GetRotationCurves().push_back(curve);
        clip->EnsureQuaternionContinuity();
        EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKey(1).value.w, c.expectedW) << c.lastTime;
        EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKey(0).value.w, 1.0f);
    }
    DestroyObjectInstance(clip);
}
} // namespace
