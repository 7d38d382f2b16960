#pragma once

#include <cstdint>

class Material;
class Object;
class Texture;
class Texture2D;

// The GUI's drawing resources, made on first request and kept.

// The 16 x 16 alpha texture that fades everything outside a clip: opaque
// inside, transparent on its one-texel border. Made on first use and bound
// as the global "_GUIClipTexture"; null without a graphics device.
Texture2D* GetGUIClipTexture();
uint8_t GUIClipTexelAlpha(int x, int y);

// The three GUI materials ("Hidden/Internal-GUITextureBlit",
// "Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText");
// making one also makes the clip texture.
Material* GetGUIBlitMaterial();
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();
// The clip-text material made ready to draw a text: its "_Color" white (the
// colour is in the vertices) and its "_MainTex" the font's texture (kept
// when the font has none).
Material* GetGUIClipTextMaterial(Texture* fontTexture);

// The built-in skin "GameSkin/GameSkin.guiskin" for index 0 (null when the
// built-in resources lack it); null for every other index.
Object* GetBuiltinGUISkin(int32_t index);
