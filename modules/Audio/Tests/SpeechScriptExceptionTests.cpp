// The speech system refuses to start from a script call with the script exception.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Media/Speech/SpeechRecognizers.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// Checks what script code sees when it restarts phrase recognition on a machine without speech:
// the test puts a null WinRT runtime in the seam, registers this function as the script's internal
// call and lets a script case judge the exception.
void RestartFromScript()
{
    PhraseRecognitionSystem::Get().RestartOrRaise();
}

TEST(SpeechScriptExceptionTest, RestartWithoutSpeechRaisesNotSupported)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    NullWinRTRuntimeInterface none;
    ScopedSeamInstall<WinRTRuntimeInterface> noSpeech(WinRTRuntimeSeam(), &none);
    PhraseRecognitionSystem::ResetSupportCheck();
    ScriptingAddInternalCallToRuntime("GameCode.SpeechCases::RestartPhraseRecognitionSystem",
                                      reinterpret_cast<const void*>(&RestartFromScript));
    ManagedCall call(
        FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "SpeechCases"), "RestartRaises", 0));
    ASSERT_FALSE(call.method.IsNull());
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    // The script case has to catch the exception itself; one that escapes it fails here, before
    // the answer is read.
    ASSERT_EQ(exception, nullptr);
    EXPECT_STREQ(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr(), "");
    EXPECT_EQ(PhraseRecognitionSystem::Get().GetStatus(), PhraseRecognitionSystem::kStopped);
    PhraseRecognitionSystem::DestroyInstance();
    // The support check ran against the null runtime, so its answer is dropped again for whatever
    // test runs next.
    PhraseRecognitionSystem::ResetSupportCheck();
}
} // namespace
