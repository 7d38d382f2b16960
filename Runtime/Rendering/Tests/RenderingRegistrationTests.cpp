#include <gtest/gtest.h>

#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/RenderLoops/DepthPassRendering.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"

void RegisterRenderingArea(RegistrationLevel level);

namespace
{
void ProvidedMotionVectors(RenderPassContext&, CullResults&) {}

// The built-in passes come with what the frame runs, not before, and the
// deferred entries that someone else provides stay.
TEST(RenderingRegistrationTest, TheLoopPassesArriveWithTheSceneLevelAndKeepWhatOthersProvide)
{
    const RenderLoopPasses saved = GetRenderLoopPasses();
    RenderLoopPasses provided;
    provided.renderMotionVectors = &ProvidedMotionVectors;
    SetRenderLoopPasses(provided);

    RegisterRenderingArea(RegistrationLevel::kServices);
    EXPECT_EQ(GetRenderLoopPasses().renderForwardObjects, nullptr);
    EXPECT_EQ(GetRenderLoopPasses().renderCameraDepthOnly, nullptr);

    RegisterRenderingArea(RegistrationLevel::kScene);
    const RenderLoopPasses& passes = GetRenderLoopPasses();
    EXPECT_NE(passes.renderForwardObjects, nullptr);
    EXPECT_EQ(passes.renderCameraDepthOnly, &RenderCameraDepthOnly);
    EXPECT_EQ(passes.renderDepthNormalsObjects, &RenderDepthNormalsObjects);
    EXPECT_EQ(passes.renderMotionVectors, &ProvidedMotionVectors);
    EXPECT_EQ(passes.renderLegacyPrepass, &RenderLegacyPrepass);
    EXPECT_EQ(passes.renderDeferredShading, &RenderDeferredShading);

    SetRenderLoopPasses(saved);
}
} // namespace
