// The splash screen's bindings as scripts call them. The sequence is one per
// process: the test puts it back to "not begun" before the case and after it.
#include <gtest/gtest.h>

#include "Runtime/Rendering/TextureDrawing/SplashScreen.h"
#include "modules/Core/Tests/ScriptCaseSupport.h"

namespace
{
struct NotBegunSplash
{
    NotBegunSplash() { SplashScreen::Reset(); }
    ~NotBegunSplash() { SplashScreen::Reset(); }
    NotBegunSplash(const NotBegunSplash&) = delete;
    NotBegunSplash& operator=(const NotBegunSplash&) = delete;
};

TEST(SplashBindingTest, ASplashShowsUntilBegunAndFadesOutWithoutTheEngineLogo)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    NotBegunSplash splash;
    RunScriptCase("SplashBindingCases", "SplashScreenRunsFromBeginToFinished");
}
} // namespace
