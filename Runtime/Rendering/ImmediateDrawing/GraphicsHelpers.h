#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

class Renderer;
class Shader;
struct ShaderGlobalState;
template <typename T> class DynamicArray;

// Clear flags: colour, depth, stencil.
enum : uint32_t
{
    kClearColorBit = 1,
    kClearDepthBit = 2,
    kClearStencilBit = 4
};

// Clears the current viewport: with the device's clear, or with a drawn quad
// when the device cannot clear only part of the target (or must draw clears).
void ClearViewport(uint32_t flags, const ColorRGBA& color, float depth, int stencil, ShaderGlobalState& global);
// Pass (flags & 7) of the built-in clear shader over the viewport; nothing
// without the shader or its 8 passes.
void ClearViewportWithQuad(uint32_t flags, const ColorRGBA& color, ShaderGlobalState& global);

// Orthographic projections with an identity view (for both eyes in stereo).
void LoadOrthoMatrix();
// The current camera's pixel rectangle; nothing without a current camera.
void LoadPixelMatrix();
void LoadPixelMatrixArgs(float left, float right, float bottom, float top);

// A render buffer as scripts hand it over.
struct ScriptingRenderBuffer
{
    int32_t renderTextureInstanceID = 0;
    RenderSurface* surface = nullptr;
};

constexpr int kMaxRenderTargetColorBuffers = 8;

// Checks the buffers of a render-target call; raises the argument exception
// of the first fault and answers false.
bool CheckRenderBuffers(int colorCount, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer* depth);

// The device's render-target record, zeroed and then filled: after the
// depth slice one reserved word, then 8 colour load actions, 8 colour store
// actions, the depth load and the depth store action, a byte each.
struct RenderTargetActions
{
    int32_t reserved;
    uint8_t colorLoad[kMaxRenderTargetColorBuffers];
    uint8_t colorStore[kMaxRenderTargetColorBuffers];
    uint8_t depthLoad;
    uint8_t depthStore;
};
static_assert(sizeof(RenderTargetActions) <= sizeof(RenderTargetSetup::extra));
RenderTargetActions GetRenderTargetActions(const RenderTargetSetup& setup);
RenderTargetSetup MakeRenderTargetSetup(int colorCount, const ScriptingRenderBuffer* colors,
                                        const ScriptingRenderBuffer& depth, int mipLevel, int face, int depthSlice,
                                        const int32_t* colorLoadActions, const int32_t* colorStoreActions,
                                        int32_t depthLoadAction, int32_t depthStoreAction);

// A white unit quad (0..1) at z 0.1 with texture coordinates from the
// rectangle; flipV swaps its top and bottom.
void DrawUVQuad(int channels, const Rectf& uvRect, bool flipV);

// Every live renderer made at run time (not loaded from a file).
void CollectRuntimeRenderers(DynamicArray<Renderer*>& output);
