/*
 * Puts a marker texture in a corner of the window when the build settings flag a debug build. The
 * parameterless draw checks the settings, fetches the cached texture and hands it to the overload
 * that computes the pixel rectangle. Without settings or a texture nothing is drawn.
 */
#include "Runtime/Rendering/ScreenGUI/DevelopmentBuildMarker.h"

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
PPtr<Texture> s_MarkerTexture;
bool s_MarkerTextureLoaded = false;
} // namespace

Texture* GetDevelopmentBuildMarkerTexture()
{
    if (s_MarkerTextureLoaded)
        return s_MarkerTexture.Resolve();
    // Set before the lookup, so that a failed lookup is remembered too and later calls resolve an
    // empty reference instead of asking again.
    s_MarkerTextureLoaded = true;
    Texture* texture = ObjectCast<Texture2D>(
        GetBuiltinResourceManager().GetResource(TypeOf<Texture2D>(), kDevelopmentBuildMarkerTexture));
    s_MarkerTexture = PPtr<Texture>(texture);
    return texture;
}

void DrawDevelopmentBuildMarker()
{
    const BuildSettings* settings = GetBuildSettings();
    if (settings == nullptr || !settings->isDebugBuild)
        return;
    if (Texture* texture = GetDevelopmentBuildMarkerTexture())
        DrawDevelopmentBuildMarker(*texture);
}

void DrawDevelopmentBuildMarker(Texture& texture)
{
    WindowsScreenManager* screen = GetScreenManager();
    const float windowWidth = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float width = float(texture.GetDataWidth());
    const float height = float(texture.GetDataHeight());
    // A 1280 pixel wide window and a 128 by 32 texture give x = 1151 and y = 3, so the rectangle
    // passed on is (1151, 35, 128, -32).
    const float x = windowWidth - width - 1.0f;
    const float y = 3.0f;
    // Flipped vertically: from the top edge downwards.
    const Rectf rect(x, y + height, width, -height);
    DrawGUITextureInPixels(rect, texture, ColorRGBA32(128, 128, 128, 128));
}
