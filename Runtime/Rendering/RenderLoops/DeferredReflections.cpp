/*
 * Builds the camera's reflections in a temporary colour buffer, then draws that buffer into the
 * lighting buffer in a second step. The first step lays down the default reflection as a
 * full-screen quad, then draws the sorted probes one after another into the same buffer, so the
 * order decides which probe ends up on top. Both steps share one material: pass 0 draws
 * reflections and pass 1 composites them. Each step sets its own blend factors and quad flag
 * before its SetPass, because those values persist between draws.
 */
#include "Runtime/Rendering/RenderLoops/DeferredReflections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Mesh/DrawRoutines.h"
#include "Runtime/Rendering/RenderLoops/DeferredLighting.h"
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/Lighting/ReflectionProbe.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"
#include "Runtime/Rendering/Textures/Cubemap.h"

namespace
{
constexpr int kReflectionsBufferType = 14;
constexpr int kCameraEventBeforeReflections = 21;
constexpr int kCameraEventAfterReflections = 22;

struct ReflectionIds
{
    FastPropertyName srcBlend, dstBlend, asQuad, reflections;
    ReflectionIds()
    {
        srcBlend.Init("_SrcBlend");
        dstBlend.Init("_DstBlend");
        asQuad.Init("_LightAsQuad");
        reflections.Init("_CameraReflectionsTexture");
    }
};

// Built on the first call rather than at program start, so the property names are registered only
// once rendering needs them.
const ReflectionIds& Ids()
{
    static const ReflectionIds ids;
    return ids;
}

// A failed lookup returns -1 whatever the finder may have written to the index.
int BuiltinIndex(bool texture, const char* name)
{
    int32_t index = -1;
    if (texture ? !FindBuiltinTexture(name, &index) : !FindBuiltinVector(name, &index))
        return -1;
    return index;
}

// The six per-draw values of one probe (or of the default reflection).
struct ProbeDrawValues
{
    int32_t texture = 0;
    Vector4f hdr{1, 1, 0, 0};
    Vector4f boxMin, boxMax, position, blend;
};

// Sends all six values together. A probe draw therefore has to refill every field of the struct,
// or it would show the previous probe's box or texture.
void SetProbeValues(GfxDevice& device, const ProbeDrawValues& values)
{
    PropertyValueSheet sheet(kMemTempAlloc);
    BuiltinValueScope scope;
    scope.Begin(device, &sheet);
    scope.SetTexture(BuiltinIndex(true, "sorvi_SpecCube0"), values.texture, 4);
    scope.SetVector(BuiltinIndex(false, "sorvi_SpecCube0_HDR"), values.hdr);
    scope.SetVector(BuiltinIndex(false, "sorvi_SpecCube0_BoxMin"), values.boxMin);
    scope.SetVector(BuiltinIndex(false, "sorvi_SpecCube0_BoxMax"), values.boxMax);
    scope.SetVector(BuiltinIndex(false, "sorvi_SpecCube0_ProbePosition"), values.position);
    scope.SetVector(BuiltinIndex(false, "sorvi_SpecCube1_ProbePosition"), values.blend);
    scope.End();
}

// With volume set, the test reads bits 0x80 and 0x10 together, so the reference must be 0x90, and
// 0x10 is the only bit the draw may change. The same operation applies on pass, stencil fail and
// depth fail, so every pixel the volume touches has its mark handled alike. Without volume only
// 0x80 is read, and operation 0 is used throughout.
const DeviceStencilState* ReflectionStencil(GfxDevice& device, bool volume)
{
    StencilStateDesc desc;
    desc.enabled = 1;
    desc.readMask = volume ? 0x90 : 0x80;
    desc.writeMask = volume ? 0x10 : 0xFF;
    desc.frontFunc = desc.backFunc = 3;
    const uint8_t op = volume ? 1 : 0;
    desc.frontPass = desc.frontFail = desc.frontZFail = desc.backPass = desc.backFail = desc.backZFail = op;
    return device.CreateStencilState(desc);
}

// A mode outside 0 to 2 is logged and yields null. The caller turns that into texture id 0 and
// still draws the probe.
Texture* ProbeTexture(const ReflectionProbe& probe)
{
    const int mode = probe.GetMode();
    if (mode < 0 || mode > 2)
    {
        ErrorString(FormatString("Unknown probe mode: %d", mode));
        return nullptr;
    }
    return probe.GetTexture();
}

// The camera looks along its negative z axis, hence the negated third column. Normalizing removes
// any scale in the matrix, and a near-zero column falls back to (0, 0, 1) instead of dividing by
// zero.
Vector3f ViewDirection(const Camera& camera)
{
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    Vector3f f(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    const float length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    if (length <= 0.00001f)
        return Vector3f(0, 0, 1);
    return Vector3f(f.x / length, f.y / length, f.z / length);
}

float DotProduct(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Depth writes stay off, so reflection draws can test against the scene's depth without altering
// it.
void SetDepth(GfxDevice& device, uint8_t compare)
{
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = compare;
    device.SetDepthState(device.CreateDepthState(depth));
}

void SetCull(GfxDevice& device, int cull)
{
    RasterStateDesc raster;
    raster.cullMode = cull;
    device.SetRasterState(device.CreateRasterState(raster));
}
} // namespace

// Sorts lower importance first, so more important probes are drawn later and land on top. On a tie
// the larger box goes first: size (4, 4, 4) gives 12 and (2, 2, 2) gives 3, so the small local
// probe is drawn over the big one. Squared lengths are enough for comparing.
bool CompareReflectionProbesForDeferred(int importanceA, const Vector3f& sizeA, int importanceB, const Vector3f& sizeB)
{
    // Importance is compared as 16 bits, so values outside that range wrap: 65536 ranks the same
    // as 0.
    const int16_t a = int16_t(importanceA), b = int16_t(importanceB);
    if (a != b)
        return a < b;
    auto halfLength = [](const Vector3f& s)
    {
        const float x = std::fabs(s.x) * 0.5f, y = std::fabs(s.y) * 0.5f, z = std::fabs(s.z) * 0.5f;
        return x * x + y * y + z * z;
    };
    return halfLength(sizeA) > halfLength(sizeB);
}

// Keeps the distance sent to the shader at 0.001 or more, so a probe with blend distance 0 still
// sends a positive value.
float DeferredProbeBlendDistance(float blendDistance)
{
    return blendDistance > 0.001f ? blendDistance : 0.001f;
}

// Returns the filled buffer without releasing it, so it passes to the caller. Null means that the
// device, material, registry or buffer was not available, and in that case no target was bound and
// neither camera event ran.
RenderTexture* RenderDeferredReflections(RenderPassContext& context, Material* material, RenderTexture* activeTarget,
                                         bool hdr, ShaderGlobalState& passContext)
{
    GfxDevice* device = GetGfxDevice();
    ReflectionProbeRegistry* registry = GetReflectionProbeRegistry();
    if (device == nullptr || material == nullptr || registry == nullptr)
        return nullptr;
    Camera& camera = *context.camera;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int format = hdr ? int(kRTFormatDefaultHDR) : (caps.supportsRenderTextureFormat[8] ? 8 : kRTFormatDefault);
    RenderTexture* buffer =
        TakeDeferredTemporary(kReflectionsBufferType, -1, -1, kDepthFormatNone, format, 0, 0, "Deferred Reflections");
    if (buffer == nullptr)
        return nullptr;
    RenderTexture* targets[1] = {buffer};
    // The buffer has no depth of its own and borrows the active target's, so the stencil and depth
    // tests below see the geometry already drawn there.
    BindDeferredTargets(1, targets, GetActiveDepthSurface(activeTarget), 0);
    const ColorRGBA black(0, 0, 0, 0);
    device->Clear(1, &black, 1.0f, 0);
    device->SetInvertedWorldWinding(false);
    camera.ExecuteRenderEvent(kCameraEventBeforeReflections, passContext, context.eventNodeQueue);

    // The limits sit slightly inside the clip range, so a quad drawn at nearLimit is not clipped:
    // near 0.3 gives 0.3003, and far 1000 gives 999.
    const float nearLimit = camera.GetNear() * 1.001f;
    const float farLimit = camera.GetFar() * 0.999f;
    const Vector3f forward = ViewDirection(camera);
    const Vector3f cameraPosition = context.cameraPosition;
    // Adding this to a point's dot product with forward gives its signed distance in front of the
    // camera, negative when it lies behind.
    const float planeOffset = -DotProduct(forward, cameraPosition);
    device->SetStencilState(device->CreateStencilState(StencilStateDesc()), 0);

    // The default reflection over every drawn pixel.
    const ReflectionIds& ids = Ids();
    Texture* fallback = GetBuiltinTextureObjects().blackCube;
    Texture* defaultTexture = registry->GetDefaultReflectionTexture();
    const bool isFallback = defaultTexture == nullptr;
    ProbeDrawValues values;
    Texture* shown = isFallback ? fallback : defaultTexture;
    values.texture = shown != nullptr ? int32_t(shown->GetTextureID().m_ID) : 0;
    values.hdr = registry->GetDefaultTextureHDRDecodeValues();
    // An infinite box and a zero w in the position leave the default reflection without bounds or
    // box projection.
    const float inf = std::numeric_limits<float>::infinity();
    values.boxMin = Vector4f(-inf, -inf, -inf, 1);
    values.boxMax = Vector4f(inf, inf, inf, 1);
    values.position = Vector4f(0, 0, 0, 0);
    values.blend = Vector4f(0, 0, 0, 1);
    SetProbeValues(*device, values);
    passContext.properties.SetFloat(ids.asQuad, 1.0f);
    material->SetFloat(ids.srcBlend, 1.0f);
    material->SetFloat(ids.dstBlend, 0.0f);
    const Rectf screen(0, 0, 1, 1);
    // Without a default texture nothing is drawn here, and the buffer keeps the black it was
    // cleared to.
    if (!isFallback)
    {
        SavedDeviceMatrices saved;
        saved.Save(*device);
        LoadOrthoProjection(0.0f, camera.GetFar(), *device);
        const int channels = material->SetPass(0, passContext);
        // Depth and stencil are set after SetPass so that the pass's own render state does not
        // replace them.
        SetDepth(*device, 8);
        device->SetStencilState(ReflectionStencil(*device, false), 0x80);
        DrawScreenQuadAllEyes(*device, camera, channels, screen, nearLimit);
        saved.Restore();
    }

    std::vector<ReflectionProbe*> probes = registry->GetActiveProbes();
    // The sort is stable, so probes equal in importance and size keep the registry's order and do
    // not swap from frame to frame.
    std::stable_sort(probes.begin(), probes.end(),
                     [](const ReflectionProbe* a, const ReflectionProbe* b)
                     {
                         return CompareReflectionProbesForDeferred(a->GetImportance(), a->GetBoxSize(),
                                                                   b->GetImportance(), b->GetBoxSize());
                     });
    // One pair of factors serves the whole loop; it replaces the 1 and 0 used for the default
    // reflection, so that probes mix with what the buffer already holds.
    material->SetFloat(ids.srcBlend, 5.0f);
    material->SetFloat(ids.dstBlend, 10.0f);
    Mesh* cube = GetBuiltinMesh("Cube.fbx");
    for (ReflectionProbe* probe : probes)
    {
        Transform* transform = probe->GetTransform();
        const Vector3f origin = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        const Vector3f offset = probe->GetBoxOffset();
        // Only the transform's position is used, so the box stays aligned to the world axes
        // however the object is rotated or scaled.
        const Vector3f centre(origin.x + offset.x, origin.y + offset.y, origin.z + offset.z);
        const Vector3f size = probe->GetBoxSize();
        const Vector3f half(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f);
        const float b = probe->GetBlendDistance();
        Matrix4x4f world;
        // The drawn cube includes the blend margin, while the box sent to the shader does not.
        // With size 4 and blend distance 1, half is 2, the scale is 6, and boxMin and boxMax lie 2
        // from the centre.
        world.SetScale(Vector3f((half.x + b) * 2.0f, (half.y + b) * 2.0f, (half.z + b) * 2.0f));
        world.Get(0, 3) = centre.x;
        world.Get(1, 3) = centre.y;
        world.Get(2, 3) = centre.z;

        Texture* texture = ProbeTexture(*probe);
        values.texture = texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : 0;
        values.hdr = probe->GetTextureHDRDecodeValues();
        values.boxMin = Vector4f(centre.x - half.x, centre.y - half.y, centre.z - half.z, 1);
        values.boxMax = Vector4f(centre.x + half.x, centre.y + half.y, centre.z + half.z, 1);
        values.position = Vector4f(origin.x, origin.y, origin.z, probe->GetBoxProjection() ? 1.0f : 0.0f);
        values.blend = Vector4f(0, 0, 0, DeferredProbeBlendDistance(b));
        SetProbeValues(*device, values);

        SavedDeviceMatrices saved;
        saved.Save(*device);
        const Vector3f reach(half.x + b, half.y + b, half.z + b);
        // Radius of the sphere around the enlarged box. Testing the sphere is cautious: it may
        // report a crossing the box itself does not make, but it does not miss one. For half
        // extents of 1 and no blend, r is about 1.73, so a centre 10 ahead spans 8.27 to 11.73.
        const float r = std::sqrt(DotProduct(reach, reach));
        const float distance = DotProduct(forward, centre) + planeOffset;
        // Also true for a probe wholly behind the camera, since its distance is negative.
        const bool crossesNear = distance - r <= nearLimit;
        const bool crossesFar = distance + r >= farLimit;
        // A probe reaching both limits cannot be drawn as a cube without clipping, so it covers
        // the screen as a quad instead.
        const bool asQuad = crossesNear && crossesFar;
        if (asQuad)
            LoadOrthoProjection(0.0f, camera.GetFar(), *device);
        passContext.properties.SetFloat(ids.asQuad, asQuad ? 1.0f : 0.0f);
        const bool volume = !crossesNear && !crossesFar;
        // Only a cube wholly inside the clip range can mark its pixels reliably, so the others
        // skip the pre-pass.
        if (volume && cube != nullptr)
        {
            const int channels = BeginLightStencilPrepass(passContext, 0, 0x80);
            // A channel mask of -1 would turn into all bits set when cast to unsigned, so it
            // becomes 0 first.
            DrawMeshWithMatrix(uint32_t(channels < 0 ? 0 : channels), *cube, -1, world, 0);
            EndLightStencilPrepass(*device);
        }
        // Must follow the pre-pass, which leaves its own pass bound; the channels are read again
        // for this material.
        const int channels = material->SetPass(0, passContext);
        if (asQuad)
        {
            SetCull(*device, 0);
            DrawScreenQuadAllEyes(*device, camera, channels, screen, nearLimit);
        }
        else if (cube != nullptr)
        {
            // The cube's near faces may be clipped away here, so this case takes its own culling
            // and depth comparison in place of the pass's.
            if (crossesNear)
            {
                SetCull(*device, 1);
                SetDepth(*device, 5);
            }
            device->SetStencilState(ReflectionStencil(*device, volume), volume ? 0x90 : 0x80);
            DrawMeshWithMatrix(uint32_t(channels < 0 ? 0 : channels), *cube, -1, world, 0);
        }
        // Undoes the orthographic projection of a quad, so the next probe's cube is drawn with the
        // camera's matrices again.
        saved.Restore();
    }
    // Puts the default stencil state back before the camera event, so its commands do not inherit
    // the last probe's test.
    device->SetStencilState(device->CreateStencilState(StencilStateDesc()), 0);
    camera.ExecuteRenderEvent(kCameraEventAfterReflections, passContext, context.eventNodeQueue);
    return buffer;
}

// Adds nothing and leaves the lighting buffer unbound when the active subshader has no pass 1. The
// subshader count is checked first, because the pass lookup needs at least one subshader.
void CompositeDeferredReflections(RenderPassContext& context, Material* material, RenderTexture* reflections,
                                  RenderTexture* lightingBuffer, bool hdr, ShaderGlobalState& passContext)
{
    GfxDevice* device = GetGfxDevice();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (device == nullptr || form == nullptr || form->GetSubShaderCount() == 0 ||
        form->GetSubShader(form->GetActiveSubShaderIndex()).passes.size() <= 1)
        return;
    Camera& camera = *context.camera;
    const ReflectionIds& ids = Ids();
    // The blend factors depend on hdr, so the flag has to match the encoding of the lighting
    // buffer.
    material->SetFloat(ids.srcBlend, hdr ? 1.0f : 2.0f);
    material->SetFloat(ids.dstBlend, hdr ? 1.0f : 0.0f);
    passContext.properties.SetTexture(ids.reflections, reflections);
    passContext.properties.SetFloat(ids.asQuad, 1.0f);
    RenderTexture::SetActive(lightingBuffer);
    SavedDeviceMatrices saved;
    saved.Save(*device);
    LoadOrthoProjection(0.0f, camera.GetFar(), *device);
    const int channels = material->SetPass(1, passContext);
    DrawScreenQuadAllEyes(*device, camera, channels, Rectf(0, 0, 1, 1), camera.GetNear() * 1.001f);
    saved.Restore();
}
