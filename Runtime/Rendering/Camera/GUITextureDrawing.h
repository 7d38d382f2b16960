#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"

class Texture;

// Sets the texture as "_MainTex" of the GUI-texture material and binds the
// material's first pass; answers the channels the pass reads, -1 when it
// cannot. The shader code installs it with its materials.
using GUITexturePassBinder = int32_t (*)(Texture* texture);
void SetGUITexturePassBinder(GUITexturePassBinder binder);

// A textured quad in screen space through immediate mode: the texture
// rectangle over the screen rectangle at the depth, the colour halved.
void DrawGUITextureQuad(const Rectf& textureRect, const Rectf& screenRect, float depth, Texture* texture,
                        const ColorRGBA& color);
// The quad of the aspect ratio (width / height) fitted into the screen
// rectangle and centred; in linear colour space on Metal and Vulkan the
// colour is converted to linear first.
void DrawGUITextureFitted(const Rectf& screenRect, const ColorRGBA& color, const Rectf& textureRect, float aspect,
                          Texture* texture, float depth);
