#include <gtest/gtest.h>

#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"

void RegisterRenderingArea(RegistrationLevel level);

namespace
{
// The built-in passes come with what the frame runs, not before.
TEST(RenderingRegistrationTest, TheLoopPassesArriveWithTheSceneLevel)
{
    ScopedSeamInstall<RenderLoopPassesInterface> none(RenderLoopPassesSeam(), nullptr);
    RegisterRenderingArea(RegistrationLevel::kServices);
    EXPECT_EQ(RenderLoopPassesSeam().Installed(), nullptr);
    RegisterRenderingArea(RegistrationLevel::kScene);
    EXPECT_NE(RenderLoopPassesSeam().Installed(), nullptr);
}
} // namespace
