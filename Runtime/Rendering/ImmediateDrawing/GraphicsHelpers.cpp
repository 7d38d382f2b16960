/*
 * Clears viewports, loads orthographic matrices, checks and packs render-target arguments, draws a
 * textured quad and gathers run-time renderers. A clear goes to the device where that is possible
 * and otherwise to a quad drawn with the built-in clear shader. The public matrix loaders share
 * one routine that handles mono and stereo. Checking and packing are separate steps: packing
 * copies surfaces as they come, so the check has to run first if bad buffers are to be refused.
 */
#include "Runtime/Rendering/ImmediateDrawing/GraphicsHelpers.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"

namespace
{
// One pass for each combination of the three clear bits, so the masked flags 0 to 7 index the
// passes directly.
constexpr int kClearShaderPassCount = 8;

// Projection and view are set together, so no camera transform remains between the given edges and
// the drawing. In single-pass stereo each eye has its own pair, and both get the same one.
void LoadOrtho(float left, float right, float bottom, float top)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    Matrix4x4f ortho;
    ortho.SetOrtho(left, right, bottom, top, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    if (!device->GetSinglePassStereo())
    {
        device->SetProjectionMatrix(&ortho);
        device->SetViewMatrix(&identity);
        return;
    }
    for (int eye = 0; eye < 2; ++eye)
    {
        device->SetStereoMatrix(eye, kStereoMatrixProjection, &ortho);
        device->SetStereoMatrix(eye, kStereoMatrixView, &identity);
    }
}

bool IsScreenBuffer(const ScriptingRenderBuffer* buffer)
{
    return buffer != nullptr && buffer->surface != nullptr && buffer->surface->backBuffer != 0;
}
} // namespace

void ClearViewport(uint32_t flags, const ColorRGBA& color, float depth, int stencil, ShaderGlobalState& global)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    RectInt viewport;
    device->GetViewport(&viewport);
    const int width = std::max(device->GetCurrentTargetWidth(), 1);
    const int height = std::max(device->GetCurrentTargetHeight(), 1);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // With a 64 x 32 target, a viewport of 0, 0, 32, 32 is not whole and is drawn unless the
    // device can clear part of a target.
    const bool whole = viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
    if ((!caps.hasNonFullscreenClear && !whole) || caps.clearsMustBeDrawn)
    {
        ClearViewportWithQuad(flags, color, global);
        return;
    }
    device->Clear(flags, &color, depth, stencil);
}

void ClearViewportWithQuad(uint32_t flags, const ColorRGBA& color, ShaderGlobalState& global)
{
    GfxDevice* device = GetGfxDevice();
    Shader* shader = GetClearShader();
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (device == nullptr || form == nullptr || form->GetSubShaderCount() == 0)
        return;
    // The index may name no subshader, so it is checked first; the device is still untouched here
    // and a return needs no cleanup.
    const int active = form->GetActiveSubShaderIndex();
    if (active < 0 || active >= form->GetSubShaderCount())
        return;
    RuntimeSubShader& subShader = form->GetSubShader(active);
    if (subShader.passes.size() != kClearShaderPassCount)
        return;
    SavedDeviceMatrices saved;
    saved.Save(*device);
    LoadOrthoProjection(-1.0f, 100.0f, *device);
    // The pass is applied before the vertices because it yields the channels for the immediate
    // batch. Colour and depth together are flags 3 and so pass 3. A negative result becomes no
    // channels below.
    const int channels =
        subShader.passes[flags & 7]->Apply(0, &form->GetDefaultProperties(), global, shader, active, nullptr);
    // Wireframe would leave only the quad's outline, so it is off for this draw and then gets its
    // earlier value back.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    device->ImmediateBegin(kTopologyQuads, channels < 0 ? 0 : channels);
    device->ImmediateColor(color.r, color.g, color.b, color.a);
    device->ImmediateVertex(0.0f, 0.0f, -100.0f);
    device->ImmediateVertex(0.0f, 1.0f, -100.0f);
    device->ImmediateVertex(1.0f, 1.0f, -100.0f);
    device->ImmediateVertex(1.0f, 0.0f, -100.0f);
    device->ImmediateEnd();
    device->SetWireframe(wireframe);
    saved.Restore();
}

void LoadOrthoMatrix()
{
    LoadOrtho(0.0f, 1.0f, 0.0f, 1.0f);
}

// A pixel rectangle at 100, 50 of 640 x 480 gives left 100, right 740, bottom 50 and top 530.
void LoadPixelMatrix()
{
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    const Rectf rect = camera->GetPixelRect();
    LoadOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height);
}

void LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    LoadOrtho(left, right, bottom, top);
}

// The tests run in the order count, depth, then each colour, and the first failure ends the check,
// so a call raises at most one exception.
bool CheckRenderBuffers(int colorCount, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer* depth)
{
    if (colorCount <= 0)
    {
        RaiseArgumentException("Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.");
        return false;
    }
    // Entries past the eighth are neither checked here nor packed by MakeRenderTargetSetup, which
    // has the same upper limit.
    colorCount = std::min(colorCount, kMaxRenderTargetColorBuffers);
    if (depth == nullptr || depth->surface == nullptr)
    {
        RaiseArgumentException("Graphics.SetRenderTarget called with bad depth RenderBuffer.");
        return false;
    }
    // The first colour decides the kind the others must share. A null array passes here and is
    // refused in the loop.
    const bool screen = colors != nullptr && IsScreenBuffer(&colors[0]);
    const bool depthScreen = IsScreenBuffer(depth);
    for (int i = 0; i < colorCount; ++i)
    {
        if (colors == nullptr || colors[i].surface == nullptr)
        {
            RaiseArgumentException("Graphics.SetRenderTarget called with bad color RenderBuffer.");
            return false;
        }
        const bool colorScreen = IsScreenBuffer(&colors[i]);
        if (colorScreen != screen)
        {
            RaiseArgumentException("Graphics.SetRenderTarget called with the color RenderBuffer array having both "
                                   "from-RT and from-Screen RenderBuffers.");
            return false;
        }
        // Entry 0 already meets this test, so screen, texture with a texture depth gives the depth
        // message, while texture, screen with the same depth gets as far as entry 1 and gives the
        // mixed one.
        if (colorScreen != depthScreen)
        {
            if (colorScreen)
                RaiseArgumentException("Graphics.SetRenderTarget called with color RenderBuffer from screen and depth "
                                       "RenderBuffer from RenderTexture");
            else
                RaiseArgumentException("Graphics.SetRenderTarget called with depth RenderBuffer from screen and color "
                                       "RenderBuffer from RenderTexture");
            return false;
        }
    }
    return true;
}

RenderTargetSetup MakeRenderTargetSetup(int colorCount, const ScriptingRenderBuffer* colors,
                                        const ScriptingRenderBuffer& depth, int mipLevel, int face, int depthSlice,
                                        const int32_t* colorLoadActions, const int32_t* colorStoreActions,
                                        int32_t depthLoadAction, int32_t depthStoreAction)
{
    RenderTargetSetup setup;
    // Zeroing first leaves the colour slots past colorCount null and their actions 0.
    memset(&setup, 0, sizeof(setup));
    RenderTargetActions actions;
    memset(&actions, 0, sizeof(actions));
    colorCount = std::clamp(colorCount, 0, kMaxRenderTargetColorBuffers);
    for (int i = 0; i < colorCount; ++i)
    {
        setup.color[i] = colors != nullptr ? colors[i].surface : nullptr;
        // Only the low byte is kept, as 0x101 becomes 1; without an array the action is 0.
        actions.colorLoad[i] = colorLoadActions != nullptr ? uint8_t(colorLoadActions[i] & 0xFF) : 0;
        actions.colorStore[i] = colorStoreActions != nullptr ? uint8_t(colorStoreActions[i] & 0xFF) : 0;
    }
    setup.depth = depth.surface;
    setup.colorCount = colorCount;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    setup.depthSlice = depthSlice;
    actions.depthLoad = uint8_t(depthLoadAction);
    actions.depthStore = uint8_t(depthStoreAction);
    // The actions travel as raw bytes inside the setup, and GetRenderTargetActions copies them out
    // with the same layout.
    memcpy(setup.extra, &actions, sizeof(actions));
    return setup;
}

RenderTargetActions GetRenderTargetActions(const RenderTargetSetup& setup)
{
    RenderTargetActions actions;
    memcpy(&actions, setup.extra, sizeof(actions));
    return actions;
}

void DrawUVQuad(int channels, const Rectf& uvRect, bool flipV)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // For a rectangle with y 0.5 and height 0.25, y0 is 0.5 and y1 is 0.75; flipping swaps just
    // these two and leaves the corner positions alone.
    float y0 = uvRect.y, y1 = uvRect.y + uvRect.height;
    if (flipV)
        std::swap(y0, y1);
    const float x0 = uvRect.x, x1 = uvRect.x + uvRect.width;
    device->ImmediateBegin(kTopologyQuads, channels);
    device->ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    const float corners[4][4] = {{0, 0, x0, y0}, {0, 1, x0, y1}, {1, 1, x1, y1}, {1, 0, x1, y0}};
    for (const auto& c : corners)
    {
        // The coordinates go in before the vertex, which takes the values current at that moment.
        device->ImmediateTexCoordAll(c[2], c[3], 0.0f);
        device->ImmediateVertex(c[0], c[1], 0.1f);
    }
    device->ImmediateEnd();
}

void CollectRuntimeRenderers(DynamicArray<Renderer*>& output)
{
    DynamicArray<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Renderer>(), all, false);
    // Room for all that were found, persistent ones included, is an upper bound, so the loop
    // appends without growing the array.
    output.Reserve(output.Size() + all.Size());
    for (Object* object : all)
        if (!object->IsPersistent())
            output.PushBack(static_cast<Renderer*>(object));
}
