#include <gtest/gtest.h>

#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/RenderLoops/DepthPassRendering.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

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

// Once the area registers, a reload of every texture makes each loaded sprite
// rebuild its texture coordinates and upload again before it draws.
TEST(RenderingRegistrationTest, AReloadOfEveryTextureMakesTheSpritesRebuild)
{
    TextureReloadListenerInterface* previous = TextureReloadListenerSeam().Install(nullptr);
    RegisterRenderingArea(RegistrationLevel::kServices);
    EXPECT_TRUE(TextureReloadListenerSeam().IsInstalled());
    NullGfxDevice null{kMemGfxDevice};
    GfxDevice* savedDevice = GetGfxDevice();
    SetGfxDeviceForThread(&null);
    Texture2D* texture = Object::Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1));
    Sprite* sprite = Object::Produce<Sprite>();
    sprite->Initialize(texture, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 100, 0, 0, Vector4f(0, 0, 0, 0), 0, false);
    SpriteRenderData& data = sprite->GetRenderData();
    data.GenerateUVs(false);
    data.UploadToDevice();
    EXPECT_TRUE(data.IsReady());
    Texture::ReloadAllTextures(false, false, false);
    EXPECT_FALSE(data.IsReady());
    DestroyObjectInstance(sprite);
    DestroyObjectInstance(texture);
    SetGfxDeviceForThread(savedDevice);
    TextureReloadListenerSeam().Install(previous);
}
} // namespace
