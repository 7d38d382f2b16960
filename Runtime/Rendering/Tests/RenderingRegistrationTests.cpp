/*
 * Checks which seams the rendering area fills at which registration level, and what a texture
 * reload does to a sprite's render data. Both tests first put null into their seam through a
 * scoped install, so what they read afterwards comes from their own RegisterRenderingArea call.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

void RegisterRenderingArea(RegistrationLevel level);

namespace
{
// The built-in passes come with what the frame runs, not before.
TEST(RenderingRegistrationTest, TheLoopPassesArriveWithTheSceneLevel)
{
    // Without this, passes left by an earlier registration in the same program would fail the null
    // check after kServices.
    ScopedSeamInstall<RenderLoopPassesInterface> none(RenderLoopPassesSeam(), nullptr);
    RegisterRenderingArea(RegistrationLevel::kServices);
    EXPECT_EQ(RenderLoopPassesSeam().Installed(), nullptr);
    RegisterRenderingArea(RegistrationLevel::kScene);
    EXPECT_NE(RenderLoopPassesSeam().Installed(), nullptr);
}

// Once the area registers, a reload of every texture makes each loaded sprite
// rebuild its texture coordinates and upload again before it draws.
TEST(RenderingRegistrationTest, AReloadOfEveryTextureMakesTheSpritesRebuild)
{
    ScopedSeamInstall<TextureReloadListenerInterface> none(TextureReloadListenerSeam(), nullptr);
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
    // Ready has to hold here first, or the false after the reload would prove nothing.
    EXPECT_TRUE(data.IsReady());
    Texture::ReloadAllTextures(false, false, false);
    EXPECT_FALSE(data.IsReady());
    // The sprite goes before the texture it was initialised with, both while the null device is
    // still current.
    DestroyObjectInstance(sprite);
    DestroyObjectInstance(texture);
    // The null device is a local, so the thread must not keep pointing at it.
    SetGfxDeviceForThread(savedDevice);
}
} // namespace
