/*
 * Runs the managed WWWBindingCases in turn within one test, each through its own call and log
 * capture.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "modules/Core/Tests/ScriptCaseSupport.h"

namespace
{
TEST(WWWBindingsTest, DownloadsThroughTheManagedClass)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    for (const char* name :
         {"AFinishedFileDownloadHasNoErrorAndItsBytes", "DisposingTwiceIsQuietAndLaterCallsRaise",
          "EmptyPostDataIsRefusedAtCreation", "HeadersGoInPairsAndTheSizeWaitsForTheEnd", "APngBodyBecomesATexture"})
        RunScriptCase("WWWBindingCases", name);
    // This case is about missing audio, so it runs only when there is no audio interface.
    if (GetAudioInterface() == nullptr)
        RunScriptCase("WWWBindingCases", "WithoutAudioThereIsNoClipEvenWhenDisposed");
}
} // namespace
