/*
 * Draws a GUI texture as one screen-space quad in immediate mode, fitted to an aspect ratio first
 * if asked. DrawGUITextureFitted works out the rectangle and the colour and passes them to
 * DrawGUITextureQuad, which binds the material pass through the installed binder and emits the
 * corners. The binder must be set before drawing, or a draw only logs an error.
 */
#include "Runtime/Rendering/Camera/GUITextureDrawing.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Rendering/Camera/ColorSpaceConversion.h"

namespace
{
GUITexturePassBinder s_Binder = nullptr;

constexpr GraphicsApiKind kGfxApiMetal = 16;
} // namespace

void SetGUITexturePassBinder(GUITexturePassBinder binder)
{
    s_Binder = binder;
}

void DrawGUITextureQuad(const Rectf& textureRect, const Rectf& screenRect, float depth, Texture* texture,
                        const ColorRGBA& color)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // A missing binder is treated like one that fails: both give -1 and nothing is drawn.
    const int32_t channels = s_Binder != nullptr ? s_Binder(texture) : -1;
    if (channels < 0)
    {
        ErrorString("GUI texture drawing has no GUI-texture material pass to bind");
        return;
    }
    device->ImmediateBegin(kTopologyQuads, channels);
    device->ImmediateColor(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f);
    const float cx = screenRect.x + screenRect.width * 0.5f;
    const float cy = screenRect.y + screenRect.height * 0.5f;
    const float hw = screenRect.width * 0.5f;
    const float hh = screenRect.height * 0.5f;
    const float u = textureRect.x;
    const float v = textureRect.y;
    const float uw = textureRect.width;
    const float vh = textureRect.height;
    // Each row is u, v, x, y. The corners run around the edge, as a quad needs, not in the zigzag
    // of a strip.
    const float corners[4][4] = {{u, v, cx - hw, cy - hh},
                                 {u, v + vh, cx - hw, cy + hh},
                                 {u + uw, v + vh, cx + hw, cy + hh},
                                 {u + uw, v, cx + hw, cy - hh}};
    for (const float* c : corners)
    {
        device->ImmediateTexCoordAll(c[0], c[1], 0.0f);
        device->ImmediateVertex(c[2], c[3], depth);
    }
    device->ImmediateEnd();
}

void DrawGUITextureFitted(const Rectf& screenRect, const ColorRGBA& color, const Rectf& textureRect, float aspect,
                          Texture* texture, float depth)
{
    Rectf fitted = screenRect;
    // An aspect of zero or less leaves the rectangle as it is, which also rules out a division by
    // zero.
    if (aspect > 0.0f)
    {
        // Only the side that is too long shrinks. At aspect 1, a 200 x 100 rectangle becomes 100
        // wide and moves right by 50.
        if (screenRect.width > screenRect.height * aspect)
            fitted.width = screenRect.height * aspect;
        else
            fitted.height = screenRect.width / aspect;
        fitted.x = screenRect.x + (screenRect.width - fitted.width) * 0.5f;
        fitted.y = screenRect.y + (screenRect.height - fitted.height) * 0.5f;
    }
    ColorRGBA drawn = color;
    GfxDevice* device = GetGfxDevice();
    const GraphicsApiKind api = device != nullptr ? device->GetRenderer() : kGfxApiNone;
    // Alpha is not converted, as it is not gamma encoded. Without a device the kind is kGfxApiNone
    // and the colour passes unchanged.
    if (GetActiveColorSpace() == 1 && (api == kGfxApiMetal || api == kGfxApiVulkan))
    {
        drawn.r = GammaToLinearSpace(color.r);
        drawn.g = GammaToLinearSpace(color.g);
        drawn.b = GammaToLinearSpace(color.b);
    }
    DrawGUITextureQuad(textureRect, fitted, depth, texture, drawn);
}
