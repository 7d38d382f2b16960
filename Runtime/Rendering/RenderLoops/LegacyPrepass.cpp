/*
 * Draws opaque objects in three steps: their normals and specular values go into one texture, the
 * lights are then gathered in a light buffer that reads those normals and the depth, and a final
 * pass draws the objects again with that buffer bound. RenderLegacyPrepass drives the steps and
 * shares a PrepassData among them. The order is fixed, because the first step also finds the
 * shadow receivers' bounds, which the light list needs, and sorts out the objects that have no
 * pre-pass subshader. Those are handed back to the caller in forwardObjects.
 */
#include <algorithm>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/RenderLoops/DeferredDepthTextures.h"
#include "Runtime/Rendering/RenderLoops/DeferredLighting.h"
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
constexpr int kNormalsBufferType = 7;
constexpr int kLightBufferType = 8;
constexpr int kCameraEventBeforeNormals = 4;
constexpr int kCameraEventAfterNormals = 5;
constexpr int kCameraEventBeforeLighting = 6;
constexpr int kCameraEventAfterLighting = 7;
constexpr int kCameraEventBeforeFinal = 8;
constexpr int kCameraEventAfterFinal = 9;

// Passed to EnsureKeptShaderMaterial with the shader from the graphics settings, so the lighting
// material can be kept from one call to the next.
int32_t s_LegacyMaterial = 0;

// The working data of one pre-pass call.
struct PrepassData
{
    RenderPassContext* context = nullptr;
    DynamicArray<VisibleObjectEntry> objects{kMemTempAlloc};
    ProbeSamplingSetup probes;
    LightLayerStencilTable layers;
    // World box around the objects that receive shadows within the shadow distance, forward ones
    // included. It is filled by the normals pass and stays at its infinite start values when there
    // is no such object.
    MinMaxAABB receiverBounds;
    // Set once a forward object receives shadows within the shadow distance; the light passes get
    // it through their shadow settings.
    bool forwardReceivers = false;
    bool hdr = false;
};

void GrowByBounds(MinMaxAABB& box, const AABB& bounds)
{
    // For an axis-aligned box the two extreme corners are enough to cover all eight.
    box.Encapsulate(bounds.GetMin());
    box.Encapsulate(bounds.GetMax());
}

void SetObjectLighting(DrawState& state, const PrepassData& data)
{
    // Nine coefficients for each of three colour channels make 27 floats.
    float sh[27];
    GetLightProbeSHOrAmbient(data.probes, LightProbeSample(), sh);
    state.SetSHValues(sh);
}

// Draws the base passes of the objects and returns the normals texture. On the way it fills
// forwardObjects, receiverBounds and forwardReceivers, so it has to run before the light list is
// built. The device and the context's camera and node queue are used without a check.
RenderTexture* RenderPrepassNormalsSpec(PrepassData& data, RenderTexture* activeTarget,
                                        DynamicArray<VisibleObjectEntry>& forwardObjects,
                                        ShaderGlobalState& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    RenderPassContext& context = *data.context;
    Camera& camera = *context.camera;
    device.SetInvertedWorldWinding(false);
    const DeviceStencilState* stencil = GetDeferredObjectStencil(device);
    RenderTexture* normals =
        TakeDeferredTemporary(kNormalsBufferType, -1, -1, kDepthFormatNone, 0, 0, 1, "Deferred NormalsSpec");
    const bool keepDepth = camera.GetClearFlags() == 4;
    RenderTexture* targets[1] = {normals};
    // The normals texture has no depth of its own. It borrows the active target's surface, so the
    // depth and stencil written here are there for the light passes that bind the same surface.
    BindDeferredTargets(1, targets, GetActiveDepthSurface(activeTarget), keepDepth ? 4u : 12u);
    const ColorRGBA clear(0, 0, 0, 0);
    // Mask 1 clears colour only, which leaves the existing depth for cameras that keep it; 7
    // clears depth and stencil as well.
    device.Clear(keepDepth ? 1u : 7u, &clear, 1.0f, 0);
    device.SetViewMatrix(&camera.GetWorldToCameraMatrix());
    camera.ExecuteRenderEvent(kCameraEventBeforeNormals, passContext, context.eventNodeQueue);

    // Reserves room for one object in sixteen, so 800 objects reserve 50 slots; PushBack grows the
    // list when more turn out to be forward.
    forwardObjects.Reserve(data.objects.Size() / 16);
    RenderNodeQueue& queue = *context.nodeQueue;
    DrawState state;
    state.Init(passContext, queue, false, true);
    state.InitReflectionProbeState();
    if (context.shared != nullptr && context.shared->hasReflectionProbes)
        state.SetReflectionProbeValues(ReflectionProbeValuesOf(context.shared->reflectionProbes.defaultBlend));
    const Matrix4x4f& view = context.worldToCamera;
    // The negated third row of the view matrix is the camera's viewing direction in world space,
    // since view space looks down its negative z axis.
    const Vector3f axis(-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2));
    const float limit = context.lighting.shadowDistance;
    for (size_t i = 0; i < data.objects.Size(); ++i)
    {
        const VisibleObjectEntry& object = data.objects[i];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const bool within = PassesShadowDistanceTest(object.viewDepth, limit, node.nodeData.worldAABB.m_Extent, axis);
        const bool receives = (node.nodeData.flags & RendererFlags::kReceiveShadows) != 0;
        const int32_t sub = DeferredSubShaderOf(object, kRenderPathPrepass);
        // Comes before the subshader check, so that a forward object also widens the box from
        // which the lights' shadows are set up.
        if (within && receives)
            GrowByBounds(data.receiverBounds, node.nodeData.worldAABB);
        // Without a pre-pass subshader the object can't be drawn here and goes to the forward list
        // instead. The flag is only ever raised, so one near receiver is enough.
        if (sub < 0)
        {
            forwardObjects.PushBack(object);
            data.forwardReceivers = data.forwardReceivers || (within && receives);
            continue;
        }
        // Holds a reference that the Release after the pass loop gives back; a slot without a
        // material is skipped before anything is held.
        MaterialSharedState* material = AcquireSlotState(node, object.materialIndex);
        if (material == nullptr)
            continue;
        SetObjectLighting(state, data);
        state.SetLODFade(node.lodFade);
        SetPassKeywordsForNode(passContext, node);
        // The stencil reference is worked out for each object from its layer, its baked or probe
        // lighting and whether it lies within the shadow distance. The light passes get the same
        // layer table through setup.layers.
        const uint32_t reference = DeferredObjectStencilReference(
            data.layers, node.layer, IsLightmappedOrProbeLit(node, data.probes), within, 0);
        const RuntimeSubShader& subShader = object.shader->GetParsedForm()->GetSubShader(sub);
        for (size_t p = 0; p < subShader.passes.size(); ++p)
        {
            // A subshader also carries its final pass, which must wait until the light buffer
            // exists.
            if (subShader.passes[p]->GetPassType() != kPassPrepassBase)
                continue;
            device.SetStencilState(stencil, int32_t(reference));
            state.DrawNodeNow(passContext, *material, object.shader, subShader.passes[p], int(p), object.nodeIndex,
                              object.subMeshIndex, false);
        }
        material->Release();
    }
    // Keeps instancing left on by the draws from reaching the event below and the passes after it.
    passContext.DisableKeyword("INSTANCING_ON");
    camera.ExecuteRenderEvent(kCameraEventAfterNormals, passContext, context.eventNodeQueue);
    return normals;
}

RenderTexture* TakeLightBuffer(bool hdr, RenderTexture* activeTarget, bool fake)
{
    const int format = hdr ? int(kRTFormatDefaultHDR) : 0;
    RenderTexture* buffer =
        fake ? TakeDeferredTemporary(kLightBufferType, 16, 16, kDepthFormatNone, 0, 0, 1, "Fake Light Buffer")
             : TakeDeferredTemporary(kLightBufferType, -1, -1, kDepthFormatNone, format, 0, 1, "Light Buffer");
    GfxDevice* device = GetGfxDevice();
    if (buffer == nullptr || device == nullptr)
        return buffer;
    // The 16 by 16 buffer is bound alone, because its size doesn't match the camera's depth
    // surface.
    if (fake)
        RenderTexture::SetActive(buffer);
    else
    {
        RenderTexture* targets[1] = {buffer};
        BindDeferredTargets(1, targets, GetActiveDepthSurface(activeTarget), 4);
    }
    // The clear colour means no light: black in HDR, white otherwise. RenderPrepassFinal picks its
    // fallback texture by the same rule, so the two must change together.
    const ColorRGBA clear = hdr ? ColorRGBA(0, 0, 0, 0) : ColorRGBA(1, 1, 1, 1);
    // Colour only, as the depth and stencil of the normals pass are still needed by the lights.
    device->Clear(1, &clear, 1.0f, 0);
    return buffer;
}

RenderTexture* RenderPrepassLightBuffer(PrepassData& data, const DeferredLightList& lights, RenderTexture* activeTarget,
                                        Texture* depthTexture, RenderTexture* normals, const float fade[4],
                                        ShaderGlobalState& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    RenderPassContext& context = *data.context;
    Camera& camera = *context.camera;
    GraphicsSettings* settings = GetGraphicsSettings();
    // Both early returns come before any device state is changed, so there is nothing to restore.
    // The final pass copes with the null buffer by using a built-in texture.
    if (settings == nullptr)
        return nullptr;
    Material* legacyMaterial = EnsureKeptShaderMaterial(
        settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).m_Shader, s_LegacyMaterial, 2);
    if (legacyMaterial == nullptr)
        return nullptr;
    LoadLightVolumeMeshes();
    if (depthTexture != nullptr && GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth])
    {
        SetGlobalTextureProperty(passContext, "_CameraDepthTexture", depthTexture);
        SetGlobalTextureProperty(passContext, "_LastCameraDepthTexture", depthTexture);
    }
    SetGlobalTextureProperty(passContext, "_CameraNormalsTexture", normals);
    SetGlobalTextureProperty(passContext, "_LastCameraNormalsTexture", normals);
    // Light shapes must be filled to cover their pixels, so wireframe is off until the end of the
    // method and then put back.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetInvertedWorldWinding(false);
    SavedDeviceMatrices saved;
    // The light passes work with their own matrices; this copy is put back after the last event of
    // the step.
    saved.Save(device);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(&identity);
    camera.ExecuteRenderEvent(kCameraEventBeforeLighting, passContext, context.eventNodeQueue);

    DeferredLightPassSetup setup;
    setup.material = legacyMaterial;
    // The shader pass has to agree with the buffer format and clear colour that TakeLightBuffer
    // picks from the same flag.
    setup.pass = data.hdr ? 1 : 0;
    setup.setBlend = false;
    setup.hdr = data.hdr;
    setup.forceCullOffForQuads = false;
    setup.shadowMaskKeywords = false;
    setup.layers = &data.layers;
    for (int i = 0; i < 4; ++i)
        setup.fade[i] = fade[i];
    setup.activeTarget = activeTarget;
    SetDeferredShadowSettings(setup, data.forwardReceivers);
    RenderTexture* lightBuffer = nullptr;
    auto drawLight = [&](const DeferredLightEntry& entry)
    {
        if (entry.light == nullptr)
            return;
        // The full-size buffer is taken at the first entry that has a light, so a view without
        // lights never pays for one. Later entries add to the same buffer.
        if (lightBuffer == nullptr)
            lightBuffer = TakeLightBuffer(data.hdr, activeTarget, false);
        setup.lightingBuffer = lightBuffer;
        RenderDeferredLightPasses(context, entry, setup, passContext);
    };
    for (size_t i = 0; i < lights.entries.Size(); ++i)
        drawLight(lights.entries[i]);
    // The main light is kept apart from the list and drawn after it; when there is none, its null
    // light makes this call do nothing.
    drawLight(lights.mainLight);

    // Leaves none of these keywords on for the event below and the final pass.
    for (ShaderKeyword k : {5, 6, 7, 8, 9, 10})
        passContext.keywords.Clear(k);
    // Replaces the four values set by RenderLegacyPrepass; the final pass sees the same first two,
    // but 1 in the last two.
    SetBuiltinVectorValue("sorvi_LightmapFade", Vector4f(fade[0], fade[1], 1.0f, 1.0f));
    // Drops the stencil test of the light passes, which would otherwise still apply to later
    // draws.
    device.SetStencilState(device.CreateStencilState(StencilStateDesc()), 0);
    // No light was drawn, so a small buffer holding only the clear colour serves the final pass.
    if (lightBuffer == nullptr)
        lightBuffer = TakeLightBuffer(data.hdr, activeTarget, true);
    camera.ExecuteRenderEvent(kCameraEventAfterLighting, passContext, context.eventNodeQueue);
    saved.Restore();
    device.SetWireframe(wireframe);
    return lightBuffer;
}

void RenderPrepassFinal(PrepassData& data, RenderTexture* activeTarget, RenderTexture* lightBuffer,
                        ShaderGlobalState& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    RenderPassContext& context = *data.context;
    Camera& camera = *context.camera;
    device.SetInvertedWorldWinding(false);
    RenderTexture::SetActive(activeTarget);
    camera.Clear(true);
    Texture* light = lightBuffer;
    if (light == nullptr)
        light = data.hdr ? static_cast<Texture*>(GetBuiltinTextureObjects().black)
                         : static_cast<Texture*>(GetBuiltinTextureObjects().white);
    SetGlobalTextureProperty(passContext, "_LightBuffer", light);
    camera.ExecuteRenderEvent(kCameraEventBeforeFinal, passContext, context.eventNodeQueue);
    // Scale 1 and offset 0 leave lightmap coordinates unchanged until the callback below sets a
    // node's own transform.
    SetBuiltinVectorValue("sorvi_LightmapST", Vector4f(1, 1, 0, 0));
    SetBuiltinVectorValue("sorvi_DynamicLightmapST", Vector4f(1, 1, 0, 0));
    RenderNodeQueue& queue = *context.nodeQueue;
    DrawState state;
    state.Init(passContext, queue, false, true);
    // The callback gets the pre-pass data through the user pointer and runs for a node before it
    // is drawn, so that probe light and lightmap transforms match the object.
    DrawObjectsPassesOfType(
        data.objects, queue, kRenderPathPrepass, kPassPrepassFinal, state, passContext,
        [](DrawState& drawState, const RenderNode& node, void* user)
        {
            SetObjectLighting(drawState, *static_cast<PrepassData*>(user));
            drawState.SetLightmapTransforms(node);
        },
        &data);
    passContext.DisableKeyword("INSTANCING_ON");
    camera.ExecuteRenderEvent(kCameraEventAfterFinal, passContext, context.eventNodeQueue);
}
} // namespace

void RenderLegacyPrepass(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& opaqueObjects,
                         DynamicArray<VisibleObjectEntry>& forwardObjects, CullResults& cullResults,
                         RenderTexture*& outDepthTarget, RenderTexture*& outDepthNormalsTexture,
                         bool& outDepthTextureMade)
{
    // The outputs are reset first, so that a caller reads null and false after an early return.
    outDepthTarget = nullptr;
    outDepthNormalsTexture = nullptr;
    outDepthTextureMade = false;
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* globalPointer = GetShaderGlobalState();
    if (device == nullptr || globalPointer == nullptr || context.shared == nullptr)
        return;
    ShaderGlobalState& global = *globalPointer;
    Camera& camera = *context.camera;
    PrepassData data;
    data.context = &context;
    data.hdr = camera.GetSettings().usingHDR;
    data.probes.Init(dynamic_cast<LightmapSettings*>(GlobalManagerSlots::GetManager(kLightmapSettingsSlot)),
                     GetRenderSettings());
    // Sorting works on a copy, which leaves the caller's list in its own order. Front to back lets
    // the depth test reject hidden pixels early.
    data.objects = opaqueObjects;
    SortOpaqueObjects(data.objects, *context.nodeQueue, SortOpaqueFrontToBack(camera.GetOpaqueSortMode(), false));

    const ShadowFadeParams fade = SetupDeferredFadeAndAmbient(context);
    const float* f = fade.values;
    SetBuiltinVectorValue("sorvi_LightmapFade", Vector4f(f[0], f[1], f[2], f[3]));

    RenderTexture* activeTarget = GetDeferredActiveTarget(camera);
    if (activeTarget != nullptr)
        activeTarget->CreateIfNeeded();
    // Needed before the normals pass, which takes its stencil references from this table.
    BuildLightLayerStencilTableForLights(data.layers, *context.shared);
    global.firstFlag = false;

    RenderTexture* normals = RenderPrepassNormalsSpec(data, activeTarget, forwardObjects, global);
    outDepthTarget = normals;
    // An empty box still has its infinite limits and is left alone. The margin gives flat
    // receivers some thickness: a ground plane at y = 0 becomes a box from -0.01 to 0.01.
    if (data.receiverBounds.m_Min.x != kInfinity && data.receiverBounds.m_Max.x != -kInfinity)
    {
        data.receiverBounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        data.receiverBounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    DeferredLightList lights;
    BuildDeferredLightList(lights, *context.shared, &cullResults, context.shadowMapCache, data.receiverBounds);

    const bool es2 = device->GetRenderer() == kGfxApiOpenGLES2;
    RenderTexture* depthSource = activeTarget;
    Texture* depthTexture = nullptr;
    // On OpenGL ES 2 depth is drawn into a texture by a pass of its own; elsewhere it is resolved
    // from the active target further down.
    if (es2)
    {
        RenderTexture* baseDepth = RenderPrepassBaseDepth(context, data.objects, global);
        outDepthTarget = baseDepth;
        depthSource = baseDepth;
        depthTexture = baseDepth;
        outDepthTextureMade = baseDepth != nullptr;
    }
    const ActiveLights& active = context.shared->lights;
    // Relies on the main light being the first active one. The size check guards the index.
    const bool directionalShadows = active.hasMainLight && active.Size() > 0 && active[0].type == 1 &&
                                    active[0].lightData != nullptr && active[0].lightData->m_Shadows.m_Type != 0;
    // Forward objects were left out of the normals pass. Their depth is added before the resolve
    // below, so that the depth texture contains them too.
    if (GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] &&
        (directionalShadows || (camera.GetDepthTextureMode() & 1) != 0))
        RenderForwardObjectsDepth(context, activeTarget, forwardObjects, normals, GetActiveDepthSurface(depthSource),
                                  (camera.GetDepthTextureMode() & 1) != 0);
    if (!es2)
        ResolveDeferredDepth(activeTarget, outDepthTarget, depthTexture, outDepthTextureMade);

    RenderTexture* lightBuffer = RenderPrepassLightBuffer(data, lights, activeTarget, depthTexture, normals, f, global);
    global.firstFlag = true;
    // The light buffer may still be bound; without this the stencil clear would go to the wrong
    // target.
    RenderTexture::SetActive(activeTarget);
    if (camera.GetClearStencilAfterLightingPass())
        device->Clear(4, nullptr, 1.0f, 0);
    RenderPrepassFinal(data, activeTarget, lightBuffer, global);
    if ((camera.GetDepthTextureMode() & 2) != 0)
    {
        // Combining draws into another texture, so the active target is bound again afterwards.
        outDepthNormalsTexture = CombineDepthNormals(context, global);
        RenderTexture::SetActive(activeTarget);
    }
    device->SetViewMatrix(&camera.GetWorldToCameraMatrix());
    device->SetInvertedWorldWinding(false);
    // The list is built once for each call and released after its last use; the early return above
    // comes before it exists.
    ReleaseDeferredLightList(lights);
}
