#pragma once

class Texture2D;

// The kinds of texture realtime GI makes; atlases use the irradiance and
// directionality kinds, the others serve the debug views.
enum GITextureKind
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectionality = 6,
    kGITextureInputWorkspace = 7,
};

// A new engine texture "Sorvi GI (WxH)" plus the kind's suffix: one image, no
// mip maps, private zero-filled pixels, uploaded. Irradiance is RGB9e5 when
// the device supports it, else RGBM in RGBA32. Unknown kinds get RGBA32 with
// no suffix.
Texture2D* CreateGITexture(int width, int height, int kind);
