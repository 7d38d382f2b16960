/*
 * Draws the lights of a deferred camera into its lighting buffer. BuildDeferredLightList sorts the
 * frame's active lights into a main light and a list of others, and RenderDeferredLighting sets
 * the shared device state and sends each one through RenderDeferredLightPasses. That function sets
 * the light's keywords and shader values, marks its volume in the stencil when the chosen shape
 * needs it, then draws the shape once per stencil pass. Shapes are either built-in volume meshes,
 * which must be loaded before drawing, or screen rectangles whose corners carry world positions.
 */
#include "Runtime/Rendering/Camera/RenderLoops/DeferredLighting.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Camera/DrawRoutines.h"
#include "Runtime/Rendering/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
constexpr int kQuadsPrimitive = 2;
constexpr int kSpotLight = 0, kDirectionalLight = 1, kPointLight = 2, kAreaLight = 3;
constexpr int kCameraEventBeforeLighting = 6;
constexpr int kCameraEventAfterLighting = 7;
// The light-type keywords by their fixed indices.
constexpr ShaderKeyword kKeywordSpot = 0, kKeywordDirectional = 1, kKeywordDirectionalCookie = 2, kKeywordPoint = 3,
                        kKeywordPointCookie = 4;
// The shadow keywords (depth, screen, cube, soft, split spheres, single cascade).
constexpr ShaderKeyword kShadowKeywords[] = {5, 6, 7, 8, 9, 10};

// The kept volume meshes by instance id; one destroyed meanwhile is looked up again.
int32_t s_VolumeMeshes[4] = {};

struct LightPropertyIds
{
    FastPropertyName lightTexture, lightTextureB, asQuad, position, direction, color, srcBlend, dstBlend;
    LightPropertyIds()
    {
        lightTexture.Init("_LightTexture0");
        lightTextureB.Init("_LightTextureB0");
        asQuad.Init("_LightAsQuad");
        position.Init("_LightPos");
        direction.Init("_LightDir");
        color.Init("_LightColor");
        srcBlend.Init("_SrcBlend");
        dstBlend.Init("_DstBlend");
    }
};

const LightPropertyIds& Ids()
{
    // Built on the first call, so the property names are not initialised during static
    // initialisation.
    static const LightPropertyIds ids;
    return ids;
}

void ClearLightTypeKeywords(ShaderGlobalState& passContext)
{
    for (ShaderKeyword k :
         {kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint, kKeywordPointCookie})
        passContext.keywords.Clear(k);
}

void SetLightTypeKeywords(ShaderGlobalState& passContext, const ActiveLight& light)
{
    // Clearing first leaves at most one light-type keyword set; an area light leaves none.
    ClearLightTypeKeywords(passContext);
    const bool cookie = light.hasCookie;
    // A spot light has no separate cookie keyword, unlike directional and point lights.
    if (light.type == kSpotLight)
        passContext.keywords.Set(kKeywordSpot);
    else if (light.type == kDirectionalLight)
        passContext.keywords.Set(cookie ? kKeywordDirectionalCookie : kKeywordDirectional);
    else if (light.type == kPointLight)
        passContext.keywords.Set(cookie ? kKeywordPointCookie : kKeywordPoint);
}

void ResetShadowKeywords(ShaderGlobalState& passContext)
{
    for (ShaderKeyword k : kShadowKeywords)
        passContext.keywords.Clear(k);
}

// The matrix from world space to the light's cookie space.
Matrix4x4f WorldToLightMatrix(const SharedLightData& data, int type)
{
    const Matrix4x4f& worldToLight = data.worldToLocal;
    Matrix4x4f result = worldToLight;
    // Point and area lights keep the plain world-to-light matrix.
    if (type == kSpotLight)
    {
        Matrix4x4f translate, projection, scale, a, b;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        projection.SetPerspectiveCotan(data.m_SpotCotangent, 0.0f, data.GetRange());
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        // The product applies right to left: world to light, scale, projection, then offset.
        // Coming after the projection, the 0.5 offset is multiplied by w and is still 0.5 after
        // the divide, which puts the light's axis at the cookie centre.
        MultiplyMatrices4x4(translate, projection, a);
        MultiplyMatrices4x4(a, scale, b);
        MultiplyMatrices4x4(b, worldToLight, result);
    }
    else if (type == kDirectionalLight)
    {
        // One cookie spans m_CookieSize units around the light's axis: with size 10 the scale is
        // 0.1, so x = -5 maps to 0 and x = 5 maps to 1. A size of 0 falls back to a scale of 1 to
        // avoid the division.
        const float inverse = data.m_CookieSize != 0.0f ? 1.0f / data.m_CookieSize : 1.0f;
        Matrix4x4f translate, scale, a;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(inverse, inverse, 0.0f));
        MultiplyMatrices4x4(translate, scale, a);
        MultiplyMatrices4x4(a, worldToLight, result);
    }
    return result;
}

Texture* CookieOrSpotCookie(const SharedLightData& data)
{
    // The light's own cookie wins; the scene's spot cookie is the fallback, and the result is null
    // without render settings.
    if (Texture* cookie = data.m_Cookie.Resolve())
        return cookie;
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSpotCookie() : nullptr;
}

// The stencil state of one light pass.
const DeviceStencilState* LightPassStencil(GfxDevice& device, uint32_t readMask, bool volume)
{
    StencilStateDesc desc;
    desc.enabled = 1;
    desc.readMask = uint8_t(readMask);
    // A volume pass may change only the volume bits, so the layer bits that later lights test stay
    // intact.
    desc.writeMask = uint8_t(volume ? uint32_t(kDeferredStencilVolume) : 0xFFu);
    desc.frontFunc = desc.backFunc = 3;
    const uint8_t op = volume ? 1 : 0;
    // Front and back faces get the same operation for every outcome, so the cull mode chosen for
    // the shape does not change what is written.
    desc.frontPass = desc.frontFail = desc.frontZFail = op;
    desc.backPass = desc.backFail = desc.backZFail = op;
    return device.CreateStencilState(desc);
}

const DeviceStencilState* DisabledStencil(GfxDevice& device)
{
    return device.CreateStencilState(StencilStateDesc());
}
} // namespace

void BuildDeferredLightList(DeferredLightList& list, CameraFrameShared& shared, ShadowMapCache*, const MinMaxAABB&)
{
    // Shadow maps of the deferred lights are not drawn yet: every light takes
    // the unshadowed branch of the light pass.
    list.entries.Clear();
    list.mainLight = DeferredLightEntry();
    const ActiveLights& lights = shared.lights;
    // The main light sits at index 0 and is kept out of the entries so that it is not drawn twice.
    // With three lights and a main light, mainLight takes index 0 and the entries take 1 and 2.
    const size_t first = lights.hasMainLight ? 1 : 0;
    if (lights.hasMainLight && lights.Size() > 0 && lights[0].lightData != nullptr)
        list.mainLight.light = &lights[0];
    list.entries.Reserve(lights.Size());
    // Lights without shared data are dropped here, because the drawing code reads that data. The
    // entries point into shared.lights, which must not be resized while the list is in use.
    for (size_t i = first; i < lights.Size(); ++i)
        if (lights[i].lightData != nullptr)
            list.entries.PushBack(DeferredLightEntry{&lights[i]});
}

void ReleaseDeferredLightList(DeferredLightList& list)
{
    list.entries.ClearDealloc();
    // The main light points into the same light array as the entries, so it is reset along with
    // them.
    list.mainLight = DeferredLightEntry();
}

void BuildLightLayerStencilTableForLights(LightLayerStencilTable& table, CameraFrameShared& shared)
{
    DynamicArray<uint32_t> masks(kMemTempAlloc);
    // Every active light adds its mask, including those the light list leaves out for lack of
    // shared data.
    for (size_t i = 0; i < shared.lights.Size(); ++i)
        masks.PushBack(shared.lights[i].cullingMask);
    BuildLightLayerStencilTable(table, ExcludedLayersOfLights(masks.Data(), int(masks.Size())));
}

int GetDeferredLightMixedMode(const ActiveLight& light)
{
    // Realtime lights light every drawn pixel; baked and mixed lights are
    // lightmapped in the baked lighting and leave those pixels alone.
    return light.bakeType == 0 ? 0 : 1;
}

void LoadLightVolumeMeshes()
{
    // Has to run before volumes are drawn, since GetLightVolumeMesh only reads the kept ids. A
    // mesh that still exists is not looked up by name again.
    for (int mesh = kLightVolumeIcosahedron; mesh <= kLightVolumePyramid; ++mesh)
        if (Object::FindByInstanceID(s_VolumeMeshes[mesh]) == nullptr)
        {
            Mesh* found = GetBuiltinMesh(GetLightVolumeMeshName(mesh));
            // Keeping the id instead of a pointer means a destroyed mesh resolves to null rather
            // than leaving a dangling pointer. A failed lookup stores 0.
            s_VolumeMeshes[mesh] = found != nullptr ? found->GetInstanceID() : 0;
        }
}

Mesh* GetLightVolumeMesh(int mesh)
{
    // The range check guards the array index, as callers may pass a shape that has no mesh.
    if (mesh < int(kLightVolumeIcosahedron) || mesh > int(kLightVolumePyramid))
        return nullptr;
    return static_cast<Mesh*>(Object::FindByInstanceID(s_VolumeMeshes[mesh]));
}

void DrawScreenQuadPerEye(GfxDevice& device, Camera& camera, int channels, const Rectf& r, float depth, int eye)
{
    SavedDeviceMatrices saved;
    // Eyes 0 and 1 get their own projection and an identity world matrix here. Any other value
    // draws with the matrices already on the device, so the caller must have loaded a projection
    // that suits viewport coordinates.
    const bool stereoEye = eye == 0 || eye == 1;
    if (stereoEye)
    {
        saved.Save(device);
        device.SetStereoActiveEye(eye);
        LoadOrthoProjection(-1.0f, 100.0f, device);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(&identity);
    }
    // The corners run around the rectangle: x 0.25, y 0.5, width 0.5 and height 0.25 give (0.25,
    // 0.5), (0.25, 0.75), (0.75, 0.75) and (0.75, 0.5).
    const float corners[4][2] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    device.ImmediateBegin(kQuadsPrimitive, channels < 0 ? 0 : channels);
    for (const auto& c : corners)
    {
        const Vector3f world = camera.ViewportToWorldPoint(Vector3f(c[0], c[1], depth));
        // The normal slot carries the corner's world position at the given depth, not a surface
        // normal; the vertex itself stays in viewport coordinates.
        device.ImmediateNormal(world.x, world.y, world.z);
        device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
    device.ImmediateEnd();
    if (stereoEye)
    {
        // Eye 2 is the value used for drawing without a single eye, so later draws are not left
        // tied to one eye.
        saved.Restore();
        device.SetStereoActiveEye(2);
    }
}

void DrawScreenQuadAllEyes(GfxDevice& device, Camera& camera, int channels, const Rectf& rectangle, float depth)
{
    if (device.GetSinglePassStereo())
    {
        DrawScreenQuadPerEye(device, camera, channels, rectangle, depth, 0);
        DrawScreenQuadPerEye(device, camera, channels, rectangle, depth, 1);
    }
    else
        DrawScreenQuadPerEye(device, camera, channels, rectangle, depth, 2);
}

void DrawLightShape(GfxDevice& device, Camera& camera, const ActiveLight& light, bool asQuad, int channels)
{
    // The light must have shared data; RenderDeferredLightPasses checks this before calling.
    const SharedLightData& data = *light.lightData;
    const float range = data.GetRange();
    // Slightly beyond the near plane, so the corner positions do not fall exactly on it: a near
    // distance of 0.3 gives 0.3003.
    const float depth = camera.GetNear() * 1.001f;
    const LightVolumeChoice choice =
        ChooseLightVolume(light.type, light.crossesNearPlane, light.crossesFarPlane, 0, light.screenRects[0].height);
    Matrix4x4f world;
    int mesh = kLightVolumeQuad;
    if (!asQuad && light.type == kPointLight)
    {
        world.SetIdentity();
        // Scales the mesh by the range and moves it to the light; rotation is left out because a
        // point light shines equally in all directions.
        world.Get(0, 0) = world.Get(1, 1) = world.Get(2, 2) = range;
        const Vector3f p = data.GetPosition();
        world.Get(0, 3) = p.x;
        world.Get(1, 3) = p.y;
        world.Get(2, 3) = p.z;
        mesh = choice.mesh;
    }
    else if (!asQuad && light.type == kSpotLight)
    {
        // The pyramid widens with the spot angle: range 10 and cotangent 2 give a side scale of 5.
        // A zero cotangent uses the range itself.
        const float side = data.m_SpotCotangent != 0.0f ? range / data.m_SpotCotangent : range;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(side, side, range));
        // The scale is applied in light space first, then the light's transform places and turns
        // the pyramid.
        MultiplyMatrices4x4(data.localToWorld, scale, world);
        mesh = kLightVolumePyramid;
    }
    if (mesh == kLightVolumeQuad)
    {
        const bool stereo = device.GetSinglePassStereo();
        // Single-pass stereo runs eyes 0 and 1, each with its own screen rectangle; otherwise the
        // loop runs once with eye 2 and rectangle 0.
        for (int eye = stereo ? 0 : 2; eye <= (stereo ? 1 : 2); ++eye)
            DrawScreenQuadPerEye(device, camera, channels, light.screenRects[eye == 1 ? 1 : 0], depth, eye);
        return;
    }
    // A volume mesh that could not be resolved skips the draw.
    if (Mesh* volume = GetLightVolumeMesh(mesh))
        DrawMeshWithMatrix(uint32_t(channels < 0 ? 0 : channels), *volume, -1, world, 0);
}

int BeginLightStencilPrepass(ShaderGlobalState& passContext, uint32_t layerBits, uint32_t reference)
{
    GfxDevice* device = GetGfxDevice();
    Material* material = GetStencilWriteMaterial();
    if (device == nullptr || material == nullptr)
        return -1;
    const int channels = material->SetPass(0, passContext);
    BlendStateDesc blend;
    // Colour writes are off because this draw only marks the stencil; EndLightStencilPrepass must
    // follow to turn them back on.
    blend.rt[0].writeMask = 0;
    device->SetBlendState(device->CreateBlendState(blend));
    RasterStateDesc raster;
    // Both faces of the volume are drawn, and the stencil operations below are the same for each.
    raster.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = 4;
    device->SetDepthState(device->CreateDepthState(depth));
    StencilStateDesc stencil;
    stencil.enabled = 1;
    stencil.readMask = 0xFF;
    stencil.writeMask = kDeferredStencilVolume;
    // Without layer bits there is nothing to compare, so a different function is used from the one
    // that tests the layers.
    stencil.frontFunc = stencil.backFunc = layerBits == 0 ? 8 : 6;
    stencil.frontPass = stencil.frontFail = stencil.backPass = stencil.backFail = 0;
    // Only a depth test failure has a nonzero operation, so the mark depends on where scene depth
    // lies against the volume's faces. The write mask confines it to the volume bits.
    stencil.frontZFail = stencil.backZFail = 5;
    device->SetStencilState(device->CreateStencilState(stencil), int32_t(layerBits | reference));
    return channels;
}

void EndLightStencilPrepass(GfxDevice& device)
{
    // Only blending is put back: the light passes set their own stencil, raster and depth states
    // before drawing.
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()));
}

void RenderDeferredLightPasses(RenderPassContext& context, const ActiveLight& light,
                               const DeferredLightPassSetup& setup, ShaderGlobalState& passContext)
{
    GfxDevice* device = GetGfxDevice();
    // These checks come before any state is changed, so an early return leaves nothing to restore.
    if (device == nullptr || light.lightData == nullptr || setup.material == nullptr)
        return;
    Camera& camera = *context.camera;
    const SharedLightData& data = *light.lightData;
    const LightPropertyIds& ids = Ids();

    // Keywords and shader values go in before SetPass, which receives this same pass context.
    SetLightTypeKeywords(passContext, light);
    SetBuiltinMatrixValue("sorvi_WorldToLight", WorldToLightMatrix(data, light.type));
    setup.material->SetTexture(ids.lightTexture, CookieOrSpotCookie(data));
    setup.material->SetTexture(ids.lightTextureB, GetBuiltinTextureObjects().attenuation);

    const int mixedMode = GetDeferredLightMixedMode(light);
    LightVolumeChoice choice = ChooseLightVolume(light.type, light.crossesNearPlane, light.crossesFarPlane, mixedMode,
                                                 light.screenRects[0].height);
    // Area lights have no volume mesh: they are drawn as screen rectangles too.
    const bool asQuad = choice.asQuad || light.type == kAreaLight;
    const float range = data.GetRange();
    passContext.properties.SetFloat(ids.asQuad, asQuad ? 1.0f : 0.0f);
    const Vector3f position = data.GetPosition();
    // The w component holds the inverse squared range: range 10 gives 0.01. A range of 0 gives 0
    // instead of dividing by zero.
    passContext.properties.SetVector(
        ids.position, Vector4f(position.x, position.y, position.z, range > 0.0f ? 1.0f / (range * range) : 0.0f));
    const Vector3f direction = data.GetForward();
    passContext.properties.SetVector(ids.direction, Vector4f(direction.x, direction.y, direction.z, 0.0f));
    // The colour in the project's colour space, as the forward passes take it.
    const ColorRGBA& color = data.m_VertexLight.color;
    passContext.properties.SetVector(ids.color, Vector4f(color.r, color.g, color.b, color.a));
    ResetShadowKeywords(passContext);

    // Without a layer table the bits are 0 and the light is not limited by layer.
    const uint32_t layerBits = setup.layers != nullptr ? LightLayerStencilBits(*setup.layers, light.cullingMask) : 0u;
    const DeferredLightStencil stencil = GetDeferredLightStencil(mixedMode, layerBits, choice.volumePrepass);

    const bool forceCull = asQuad && setup.forceCullOffForQuads;
    if (forceCull)
        device->SetForceCullMode(0);
    // Saved before the orthographic projection is loaded, so the restore at the end returns the
    // camera's own matrices for the next light.
    SavedDeviceMatrices saved;
    saved.Save(*device);
    if (asQuad)
        LoadOrthoProjection(0.0f, camera.GetFar(), *device);

    if (choice.volumePrepass)
    {
        // The volume is marked once, ahead of the loop, and uses the same shape as the light
        // passes so that both cover the same pixels.
        const int channels = BeginLightStencilPrepass(passContext, layerBits, 0xC0);
        DrawLightShape(*device, camera, light, asQuad, channels);
        EndLightStencilPrepass(*device);
    }

    const float strength = data.m_Shadows.m_Strength;
    const float* f = setup.fade;
    for (int i = 0; i < stencil.passCount; ++i)
    {
        // Baked and mixed lights treat passes after the first differently. For a realtime light
        // the mixed mode is 0, so every pass gets the first-pass values.
        const bool later = i >= 1 && mixedMode != 0;
        SetBuiltinVectorValue("sorvi_LightmapFade",
                              later ? Vector4f(f[0], f[1], f[2], f[3]) : Vector4f(f[0], f[1], 0.0f, 0.0f));
        // The x component is the light left in full shadow: a strength of 0.8 gives 0.2. The last
        // two fade values go here in a first pass and into sorvi_LightmapFade in a later one, so
        // no pass gets them twice.
        SetBuiltinVectorValue("_LightShadowData", later ? Vector4f(1.0f - strength, f[1], 0.0f, 0.0f)
                                                        : Vector4f(1.0f - strength, f[1], f[2], f[3]));
        if (setup.setBlend)
        {
            // The blend factors are material properties, so they must be written before SetPass
            // applies the material.
            setup.material->SetFloat(ids.srcBlend, setup.hdr ? 1.0f : 2.0f);
            setup.material->SetFloat(ids.dstBlend, setup.hdr ? 1.0f : 0.0f);
        }
        const int channels = setup.material->SetPass(setup.pass, passContext);
        // Follows SetPass so that this pass's own read mask and reference are the ones in force;
        // the raster and depth states below are set after it for the same reason.
        device->SetStencilState(LightPassStencil(*device, stencil.readMask[i], choice.volumePrepass),
                                int32_t(stencil.reference[i]));
        RasterStateDesc raster;
        raster.cullMode = choice.cullMode;
        // Overrides the chosen cull mode, which also covers area lights drawn as quads without the
        // choice asking for it.
        if (asQuad)
            raster.cullMode = 0;
        device->SetRasterState(device->CreateRasterState(raster));
        DepthStateDesc depth;
        depth.depthWrite = 0;
        depth.depthFunc = uint8_t(choice.depthCompare);
        device->SetDepthState(device->CreateDepthState(depth));
        DrawLightShape(*device, camera, light, asQuad, channels);
    }
    // -1 ends the forced cull mode, so it does not carry over to later draws.
    if (forceCull)
        device->SetForceCullMode(-1);
    saved.Restore();
}

void RenderDeferredLighting(RenderPassContext& context, const DeferredLightList& lights, RenderTexture* activeTarget,
                            RenderTexture* lightingBuffer, RenderTexture* normalsTarget, Material* material,
                            const float fade[4], const LightLayerStencilTable& layers, bool hdr,
                            ShaderGlobalState& passContext)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    Camera& camera = *context.camera;
    // Meshes destroyed since the last frame are found again here, before any light needs them.
    LoadLightVolumeMeshes();
    if (normalsTarget != nullptr)
    {
        SetGlobalTextureProperty(passContext, "_CameraNormalsTexture", normalsTarget);
        SetGlobalTextureProperty(passContext, "_LastCameraNormalsTexture", normalsTarget);
    }
    // Light shapes must be filled to cover their pixels, so wireframe is switched off and the
    // previous setting is returned at the end.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    device->SetInvertedWorldWinding(false);
    SavedDeviceMatrices saved;
    saved.Save(*device);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetWorldMatrix(&identity);
    camera.ExecuteRenderEvent(kCameraEventBeforeLighting, passContext, context.eventNodeQueue);

    RenderTexture* targets[1] = {lightingBuffer};
    // Bound after the before-lighting event, so the lights draw into the lighting buffer whatever
    // target the event used. Depth comes from the active target, which the light shapes are tested
    // against.
    BindDeferredTargets(1, targets, GetActiveDepthSurface(activeTarget), 0);
    DeferredLightPassSetup setup;
    setup.material = material;
    setup.pass = 0;
    setup.hdr = hdr;
    // The setup only points at the caller's table, which has to stay alive until the last light is
    // drawn.
    setup.layers = &layers;
    for (int i = 0; i < 4; ++i)
        setup.fade[i] = fade[i];
    // Entries from BuildDeferredLightList are never null, so they are dereferenced directly; the
    // main light may be absent and is checked. It is drawn last.
    for (size_t i = 0; i < lights.entries.Size(); ++i)
        RenderDeferredLightPasses(context, *lights.entries[i].light, setup, passContext);
    if (lights.mainLight.light != nullptr)
        RenderDeferredLightPasses(context, *lights.mainLight.light, setup, passContext);

    // The last light's keywords and stencil state are cleared before the after-lighting event, so
    // its commands do not inherit them.
    ResetShadowKeywords(passContext);
    ClearLightTypeKeywords(passContext);
    device->SetStencilState(DisabledStencil(*device), 0);
    camera.ExecuteRenderEvent(kCameraEventAfterLighting, passContext, context.eventNodeQueue);
    // Matrices are restored after the event, which therefore still runs with the identity world
    // matrix unless something changed it.
    saved.Restore();
    device->SetWireframe(wireframe);
}
