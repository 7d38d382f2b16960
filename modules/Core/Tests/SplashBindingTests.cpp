// The splash screen's bindings as scripts call them. The sequence is one per
// process: the test puts it back to "not begun" before the case and after it,
// and times it with a clock that stands still, so that a slow machine never
// reaches the end of the fade-out within the case.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Rendering/TextureDrawing/SplashScreen.h"
#include "modules/Core/Tests/ScriptCaseSupport.h"

namespace
{
class StillClock final : public SplashScreenClockInterface
{
public:
    double Now() override { return 100.0; }
};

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
    StillClock clock;
    ScopedSeamInstall<SplashScreenClockInterface> install(SplashScreenClockSeam(), &clock);
    NotBegunSplash splash;
    RunScriptCase("SplashBindingCases", "SplashScreenRunsFromBeginToFinished");
}
} // namespace
