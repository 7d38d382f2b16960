/*
 * Draws the lights of the deferred paths into the lighting buffer. BuildDeferredLightList pairs
 * each light with its shadow data or a cached map. RenderDeferredLighting then sets the shared
 * state and runs RenderDeferredLightPasses per light, which sets keywords and properties, prepares
 * the shadow map, marks the volume in the stencil when needed and draws the light's shape.
 * Keywords, material properties and device state carry over from light to light, so each light
 * sets its own and the end clears them. The list must be released after use, because its entries
 * hold references to shadow data.
 */
#include "Runtime/Rendering/RenderLoops/DeferredLighting.h"

#include <cmath>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Mesh/DrawRoutines.h"
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowMapCache.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowMaps.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowRendering.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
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
constexpr ShaderKeyword kKeywordShadowMask = 15;

// The kept volume meshes by instance id; one destroyed meanwhile is looked up again.
int32_t s_VolumeMeshes[4] = {};

struct LightPropertyIds
{
    FastPropertyName lightTexture, lightTextureB, asQuad, position, direction, color, srcBlend, dstBlend, shadowMap;
    LightPropertyIds()
    {
        shadowMap.Init("_ShadowMapTexture");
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

// The ids are made on the first call, so the names are resolved once and not during static
// initialisation.
const LightPropertyIds& Ids()
{
    static const LightPropertyIds ids;
    return ids;
}

void ClearLightTypeKeywords(ShaderGlobalState& passContext)
{
    for (ShaderKeyword k :
         {kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint, kKeywordPointCookie})
        passContext.keywords.Clear(k);
}

// The old keywords go first, because the previous light's would otherwise stay set beside the new
// one. A spot light has one keyword with or without a cookie, and an area light gets none.
void SetLightTypeKeywords(ShaderGlobalState& passContext, const ActiveLight& light)
{
    ClearLightTypeKeywords(passContext);
    const bool cookie = light.hasCookie;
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
    if (type == kSpotLight)
    {
        Matrix4x4f translate, projection, scale, a, b;
        // The offset is applied after the projection, so it is multiplied by w and survives the
        // divide as a constant. A point on the light's axis has x = 0, becomes 0.5 * w and lands
        // at 0.5, the middle of the cookie.
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        projection.SetPerspectiveCotan(data.m_SpotCotangent, 0.0f, data.GetRange());
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        MultiplyMatrices4x4(translate, projection, a);
        MultiplyMatrices4x4(a, scale, b);
        MultiplyMatrices4x4(b, worldToLight, result);
    }
    else if (type == kDirectionalLight)
    {
        // One cookie size in world units covers the range 0 to 1, centred on the light. With size
        // 10, x = -5 gives 0 and x = 5 gives 1. A size of zero falls back to a scale of 1 instead
        // of dividing by it.
        const float inverse = data.m_CookieSize != 0.0f ? 1.0f / data.m_CookieSize : 1.0f;
        Matrix4x4f translate, scale, a;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        // The zero z scale drops the distance along the light, since a directional cookie is the
        // same at every depth.
        scale.SetScale(Vector3f(inverse, inverse, 0.0f));
        MultiplyMatrices4x4(translate, scale, a);
        MultiplyMatrices4x4(a, worldToLight, result);
    }
    return result;
}

// The light's own cookie wins. Lights of any type without one get the spot cookie of the render
// settings, or null when there are no settings.
Texture* CookieOrSpotCookie(const SharedLightData& data)
{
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
    // A volume pass may change only the volume bits, so the layer bits in the same stencil value
    // stay intact for the lights that follow.
    desc.writeMask = uint8_t(volume ? uint32_t(kDeferredStencilVolume) : 0xFFu);
    desc.frontFunc = desc.backFunc = 3;
    // Front and back faces get the same operations, so the result does not depend on which side of
    // the shape is drawn.
    const uint8_t op = volume ? 1 : 0;
    desc.frontPass = desc.frontFail = desc.frontZFail = op;
    desc.backPass = desc.backFail = desc.backZFail = op;
    return device.CreateStencilState(desc);
}

const DeviceStencilState* DisabledStencil(GfxDevice& device)
{
    return device.CreateStencilState(StencilStateDesc());
}

// The light's shadow data for this frame: null unless it casts shadows
// that the culling found casters for.
LightShadowRenderData* PrepareDeferredShadowData(const ActiveLight& light, CullResults* cull,
                                                 const MinMaxAABB& receiverBounds,
                                                 const ShadowProjectSettings& settings)
{
    // The entry indexes the culling's caster records. Its range is checked before the record is
    // read, and a negative entry means the light has none. Shadows turned off on the light or by
    // the quality settings also end here, before any shadow data is made.
    const int32_t entry = light.shadowEntry;
    if (cull == nullptr || !cull->hasShadowCullData || entry < 0 || size_t(entry) >= cull->shadowCasterRecords.size() ||
        !light.shadowsPossible || light.lightData->m_Shadows.m_Type == 0 || settings.qualityShadows == 0)
        return nullptr;
    return BeginLightShadows(cull->shadowCullData, light, receiverBounds, cull->shadowCasterRecords[size_t(entry)],
                             cull->output, settings, GetGraphicsCaps());
}
} // namespace

// Entries hold pointers into shared.lights, so those lights must stay in place for as long as the
// list is used. Null cull results are accepted: uncached lights then get no shadow data.
void BuildDeferredLightList(DeferredLightList& list, CameraFrameShared& shared, CullResults* cullResults,
                            ShadowMapCache* shadowMapCache, const MinMaxAABB& receiverBounds)
{
    // A list that is built again first gives back the references of its old entries.
    ReleaseDeferredLightList(list);
    const ShadowProjectSettings settings = GetCurrentShadowProjectSettings();
    auto entryOf = [&](const ActiveLight& light)
    {
        DeferredLightEntry entry;
        entry.light = &light;
        // A light whose map is already in the camera's cache gets no shadow data of its own; its
        // passes later use the record kept with that map.
        entry.cachedShadow = shadowMapCache != nullptr && shadowMapCache->Find(light.lightData) != nullptr;
        if (!entry.cachedShadow)
            entry.shadowData = PrepareDeferredShadowData(light, cullResults, receiverBounds, settings);
        return entry;
    };
    const ActiveLights& lights = shared.lights;
    // The main light sits at index 0 and is kept apart, so the loop skips it and it is not drawn
    // twice. With three lights and a main light, the entries are lights 1 and 2.
    const size_t first = lights.hasMainLight ? 1 : 0;
    if (lights.hasMainLight && lights.Size() > 0 && lights[0].lightData != nullptr)
        list.mainLight = entryOf(lights[0]);
    list.entries.Reserve(lights.Size());
    for (size_t i = first; i < lights.Size(); ++i)
        if (lights[i].lightData != nullptr)
            list.entries.PushBack(entryOf(lights[i]));
}

// Gives back one reference for each entry that has shadow data. The list is left empty with a
// default main light, so a second call releases nothing.
void ReleaseDeferredLightList(DeferredLightList& list)
{
    for (DeferredLightEntry& entry : list.entries)
        if (entry.shadowData != nullptr)
            entry.shadowData->Release();
    if (list.mainLight.shadowData != nullptr)
        list.mainLight.shadowData->Release();
    list.entries.ClearDealloc();
    list.mainLight = DeferredLightEntry();
}

// Quality 1 lowers every kind of shadow to type 1, while a light without shadows stays at 0. For
// example, type 2 gives 1 at quality 1 and stays 2 at quality 2.
int DeferredShadowKeywordType(int lightShadowType, int qualityShadows)
{
    return qualityShadows == 1 && lightShadowType != 0 ? 1 : lightShadowType;
}

// The settings are copied into the setup once, so all lights drawn with it see the same values.
void SetDeferredShadowSettings(DeferredLightPassSetup& setup, bool forwardReceivers)
{
    const ShadowProjectSettings settings = GetCurrentShadowProjectSettings();
    setup.qualityShadows = settings.qualityShadows;
    setup.shadowProjection = settings.shadowProjection;
    setup.useCascadedShadowMaps = settings.useCascadedShadowMaps;
    setup.forwardReceivers = forwardReceivers;
}

// Tells whether a fresh map goes into the camera's cache or back to the pool after its light.
// Stereo keeps it in every case. Otherwise forward receivers must need it, and a directional map
// without cascades is still not kept: with forward receivers and no cascades, a spot light's map
// is kept and a directional light's is released.
bool KeepsDeferredShadowMap(bool stereo, bool forwardReceivers, bool directional, bool useCascadedShadowMaps)
{
    return stereo || (forwardReceivers && !(directional && !useCascadedShadowMaps));
}

// The masks of all lights go in, the main light's too, because each light later looks up its
// stencil bits in this table by its culling mask.
void BuildLightLayerStencilTableForLights(LightLayerStencilTable& table, CameraFrameShared& shared)
{
    DynamicArray<uint32_t> masks(kMemTempAlloc);
    for (size_t i = 0; i < shared.lights.Size(); ++i)
        masks.PushBack(shared.lights[i].cullingMask);
    BuildLightLayerStencilTable(table, ExcludedLayersOfLights(masks.Data(), int(masks.Size())));
}

// Channel 2 gives (0, 0, 1, 0). A channel outside 0 to 3, such as -1, gives all zeros, which means
// no mask channel.
Vector4f LightShadowMaskSelector(int32_t channel)
{
    Vector4f selector(0, 0, 0, 0);
    if (channel >= 0 && channel < 4)
        selector[channel] = 1.0f;
    return selector;
}

// The sum is above zero exactly when the channel is valid. The keyword is cleared otherwise and
// the selector written in both cases, so nothing of the previous light's mask remains.
void SetLightShadowMaskKeywords(ShaderGlobalState& passContext, const ActiveLight& light)
{
    const Vector4f selector = LightShadowMaskSelector(light.shadowMaskChannel);
    if (selector.x + selector.y + selector.z + selector.w > 0.0f)
        passContext.keywords.Set(kKeywordShadowMask);
    else
        passContext.keywords.Clear(kKeywordShadowMask);
    SetBuiltinVectorValue("sorvi_LightMaskSelector", selector);
}

// The result feeds both the choice of volume and the stencil set-up, so it also affects how many
// passes the light gets and which fade values they read.
int GetDeferredLightMixedMode(const ActiveLight& light)
{
    // Realtime lights light every drawn pixel; baked and mixed lights are
    // lightmapped in the baked lighting and leave those pixels alone.
    return light.bakeType == 0 ? 0 : 1;
}

// Must run before GetLightVolumeMesh, which only looks up the ids kept here. A mesh that is not
// found leaves 0, and the next call tries it again.
void LoadLightVolumeMeshes()
{
    for (int mesh = kLightVolumeIcosahedron; mesh <= kLightVolumePyramid; ++mesh)
        if (Object::FindByInstanceID(s_VolumeMeshes[mesh]) == nullptr)
        {
            Mesh* found = GetBuiltinMesh(GetLightVolumeMeshName(mesh));
            s_VolumeMeshes[mesh] = found != nullptr ? found->GetInstanceID() : 0;
        }
}

Mesh* GetLightVolumeMesh(int mesh)
{
    // The range check guards the array index and comes before the lookup.
    if (mesh < int(kLightVolumeIcosahedron) || mesh > int(kLightVolumePyramid))
        return nullptr;
    return static_cast<Mesh*>(Object::FindByInstanceID(s_VolumeMeshes[mesh]));
}

// Eye 0 or 1 draws for that eye with a projection and world matrix of its own and puts the old
// ones back. With any other eye, the quad uses the matrices the caller has set, so the caller must
// have loaded a fitting orthographic projection.
void DrawScreenQuadPerEye(GfxDevice& device, Camera& camera, int channels, const Rectf& r, float depth, int eye)
{
    SavedDeviceMatrices saved;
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
    const float corners[4][2] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    device.ImmediateBegin(kQuadsPrimitive, channels < 0 ? 0 : channels);
    for (const auto& c : corners)
    {
        // The normal slot carries no normal but the world position of the corner at the given
        // depth. Position and texture coordinate are both the corner's viewport position.
        const Vector3f world = camera.ViewportToWorldPoint(Vector3f(c[0], c[1], depth));
        device.ImmediateNormal(world.x, world.y, world.z);
        device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
    device.ImmediateEnd();
    if (stereoEye)
    {
        // The matrices return before the device goes back to 2, the value used here for no single
        // eye.
        saved.Restore();
        device.SetStereoActiveEye(2);
    }
}

// Both eyes get the same rectangle here, unlike DrawLightShape, which uses a separate one for each
// eye.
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

// Draws a point light as its chosen mesh, a spot light as a pyramid, and everything else as a
// screen rectangle. The same shape serves the stencil pre-pass and the lighting passes, so the two
// cover the same pixels.
void DrawLightShape(GfxDevice& device, Camera& camera, const ActiveLight& light, bool asQuad, int channels)
{
    const SharedLightData& data = *light.lightData;
    const float range = data.GetRange();
    // Slightly beyond the near plane, so that rounding does not put the corner points in front of
    // it.
    const float depth = camera.GetNear() * 1.001f;
    const LightVolumeChoice choice =
        ChooseLightVolume(light.type, light.crossesNearPlane, light.crossesFarPlane, 0, light.screenRects[0].height);
    Matrix4x4f world;
    // The quad is the default, so directional and area lights end up as rectangles even when
    // asQuad is false.
    int mesh = kLightVolumeQuad;
    if (!asQuad && light.type == kPointLight)
    {
        world.SetIdentity();
        // The mesh is scaled by the range and moved to the light. Range 10 at (1, 2, 3) gives a
        // diagonal of 10, 10, 10 and a last column of 1, 2, 3.
        world.Get(0, 0) = world.Get(1, 1) = world.Get(2, 2) = range;
        const Vector3f p = data.GetPosition();
        world.Get(0, 3) = p.x;
        world.Get(1, 3) = p.y;
        world.Get(2, 3) = p.z;
        mesh = choice.mesh;
    }
    else if (!asQuad && light.type == kSpotLight)
    {
        // The cotangent of the half angle turns the range into the half width of the cone at its
        // far end: range 10 with cotangent 2 gives 5. A zero cotangent falls back to the range
        // itself.
        const float side = data.m_SpotCotangent != 0.0f ? range / data.m_SpotCotangent : range;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(side, side, range));
        // The scale applies in the light's own space, before the light's rotation and position.
        MultiplyMatrices4x4(data.localToWorld, scale, world);
        mesh = kLightVolumePyramid;
    }
    if (mesh == kLightVolumeQuad)
    {
        const bool stereo = device.GetSinglePassStereo();
        // In single-pass stereo this runs for eyes 0 and 1, each with its own rectangle. Otherwise
        // it runs once with eye 2, which takes rectangle 0.
        for (int eye = stereo ? 0 : 2; eye <= (stereo ? 1 : 2); ++eye)
            DrawScreenQuadPerEye(device, camera, channels, light.screenRects[eye == 1 ? 1 : 0], depth, eye);
        return;
    }
    // A volume mesh that could not be loaded draws nothing.
    if (Mesh* volume = GetLightVolumeMesh(mesh))
        DrawMeshWithMatrix(uint32_t(channels < 0 ? 0 : channels), *volume, -1, world, 0);
}

// Sets up a draw that changes nothing but the stencil: colour and depth writes are off. Returns
// the vertex channels the material's pass needs, or -1 without a device or material.
int BeginLightStencilPrepass(ShaderGlobalState& passContext, uint32_t layerBits, uint32_t reference)
{
    GfxDevice* device = GetGfxDevice();
    Material* material = GetStencilWriteMaterial();
    if (device == nullptr || material == nullptr)
        return -1;
    // The pass is set first, so that the states below replace the ones it brings along.
    const int channels = material->SetPass(0, passContext);
    BlendStateDesc blend;
    blend.rt[0].writeMask = 0;
    device->SetBlendState(device->CreateBlendState(blend));
    RasterStateDesc raster;
    // Culling is off because both the front and the back faces of the volume have to reach the
    // stencil.
    raster.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = 4;
    device->SetDepthState(device->CreateDepthState(depth));
    StencilStateDesc stencil;
    stencil.enabled = 1;
    stencil.readMask = 0xFF;
    // Writing is limited to the volume bits, so the layer bits that the comparison reads stay as
    // they are.
    stencil.writeMask = kDeferredStencilVolume;
    // Without layer bits there is nothing to compare, so a different function is used than for a
    // light that excludes layers.
    stencil.frontFunc = stencil.backFunc = layerBits == 0 ? 8 : 6;
    stencil.frontPass = stencil.frontFail = stencil.backPass = stencil.backFail = 0;
    // Only the depth-fail operation differs from the rest, so the stencil is marked where the
    // volume's faces fail the depth test.
    stencil.frontZFail = stencil.backZFail = 5;
    device->SetStencilState(device->CreateStencilState(stencil), int32_t(layerBits | reference));
    return channels;
}

// The pre-pass turned colour writes off, and the default blend state turns them on again. The
// raster, depth and stencil states need no reset here, since each lighting pass sets its own.
void EndLightStencilPrepass(GfxDevice& device)
{
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()));
}

namespace
{
// Stores a freshly drawn map in the camera's cache (the cache takes its own
// reference on the record).
void StoreDeferredShadowMap(ShadowMapCache& cache, const SharedLightData* light, RenderTexture* map,
                            LightShadowRenderData& record, bool screenSpace)
{
    CachedShadowMap stored;
    stored.light = light;
    stored.shadowMap = map;
    for (int i = 0; i < 4; ++i)
        stored.worldToShadow[i] = record.worldToShadow[i];
    stored.temporary = true;
    stored.record = &record;
    stored.screenSpace = screenSpace;
    cache.Store(stored);
}

// The receiver values of the map a light pass reads: the record's matrices
// and cascades, the offsets of the texture's texels, the texture itself.
void SetDeferredShadowReceiverValues(const DeferredLightShadow& shadow, const SharedLightData& light, Camera& camera,
                                     Material& material, ShaderGlobalState& passContext, GfxDevice& device)
{
    // The map must not be null: its size and the record are both read here. When the shadows were
    // collected on screen, the map is the mask, so the offsets follow the size of the mask.
    SetShadowReceiverValues(*shadow.record, shadow.map, camera.GetFar(), light.m_Shadows.m_Strength, passContext,
                            device);
    // A strength of 0.8 gives 0.2, the light left in full shadow. RenderDeferredLightPasses writes
    // this value again for each pass, together with the fade.
    SetBuiltinVectorValue("_LightShadowData", Vector4f(1.0f - light.m_Shadows.m_Strength, 0.0f, 0.0f, 0.0f));
    Vector4f offsets[4];
    CalculateShadowOffsets(shadow.map->GetWidth(), shadow.map->GetHeight(), offsets);
    static const char* const kOffsets[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
    for (int i = 0; i < 4; ++i)
        SetBuiltinVectorValue(kOffsets[i], offsets[i]);
    material.SetTexture(Ids().shadowMap, shadow.map);
}

// The light's shadows before its passes: the map from the camera's cache or
// drawn now (a directional light's collected into the screen-space mask
// when fresh or in stereo), its keywords and receiver values; afterwards the
// buffer the passes draw into is bound again. No map: the shadow keywords
// are off.
DeferredLightShadow SetupDeferredLightShadow(RenderPassContext& context, const DeferredLightEntry& entry,
                                             const DeferredLightPassSetup& setup, ShaderGlobalState& passContext,
                                             GfxDevice& device)
{
    DeferredLightShadow shadow;
    ResetShadowKeywords(passContext);
    const ActiveLight& light = *entry.light;
    ShadowMapCache* cache = context.shadowMapCache;
    // The cache is asked again at drawing time. An entry marked as cached has no shadow data of
    // its own, so if the map is no longer there, the record is null and the light draws without
    // shadows.
    const CachedShadowMap* cached = entry.cachedShadow && cache != nullptr ? cache->Find(light.lightData) : nullptr;
    LightShadowRenderData* record = cached != nullptr ? cached->record : entry.shadowData;
    if (record == nullptr || setup.qualityShadows == 0)
        return shadow;
    Camera& camera = *context.camera;
    const SharedLightData& data = *light.lightData;
    const int shadowType = DeferredShadowKeywordType(data.m_Shadows.m_Type, setup.qualityShadows);
    const bool soft = record->softShadowsAllowed;
    // Drawing the map and collecting the mask change the view and projection, so the caller's
    // matrices are saved first and restored at the end.
    SavedDeviceMatrices saved;
    saved.Save(device);
    // The casters draw with the light's shadow keywords.
    SetShadowReceiverKeywords(passContext, light.type, shadowType, setup.shadowProjection, false, soft);
    device.SetViewMatrix(&camera.GetWorldToCameraMatrix());
    device.SetStencilState(DisabledStencil(device), 0);

    const bool fresh = cached == nullptr;
    const bool stereo = camera.IsStereoEnabled();
    // A stereo camera's map and mask are made from its mono view.
    if (stereo)
        device.SetProjectionMatrix(&camera.GetProjectionMatrix());
    RenderTexture* map = fresh ? RenderShadowMap(*record, passContext, 0) : cached->shadowMap;
    bool screenSpace = !fresh && cached->screenSpace;
    RenderTexture* used = map;
    // A cached directional map that is not yet a mask is collected again only in stereo; outside
    // stereo it is used as it is. If the collection fails, the plain map stays in use.
    if (map != nullptr && light.type == kDirectionalLight && !screenSpace && (fresh || stereo))
        if (RenderTexture* mask = CollectScreenSpaceShadows(camera, light.lightData, map, shadowType,
                                                            setup.shadowProjection, soft, passContext, 0))
        {
            // Outside stereo the collection gave the map back to the pool.
            used = mask;
            screenSpace = true;
            // In stereo the plain map stays separate, so it can be cached while the mask lasts for
            // this light alone. Otherwise the mask takes the place of the map, and the mask is
            // what gets cached or released below.
            if (stereo)
                shadow.releaseMask = mask;
            else
                map = mask;
        }
    if (fresh && map != nullptr)
    {
        // In stereo the stored map is the plain one, so it is not marked as screen space even
        // though a mask was made from it. A map that came from the cache skips this block and is
        // neither stored again nor released.
        if (cache != nullptr && KeepsDeferredShadowMap(stereo, setup.forwardReceivers, light.type == kDirectionalLight,
                                                       setup.useCascadedShadowMaps))
            StoreDeferredShadowMap(*cache, light.lightData, map, *record, screenSpace && !stereo);
        else
            shadow.releaseMap = map;
    }
    // The keywords used for drawing the casters are replaced by those for receiving, which depend
    // on whether a mask was made.
    ResetShadowKeywords(passContext);
    if (used != nullptr)
    {
        shadow.map = used;
        shadow.record = record;
        shadow.screenSpace = screenSpace;
        SetShadowReceiverKeywords(passContext, light.type, shadowType, setup.shadowProjection, screenSpace, soft);
        SetDeferredShadowReceiverValues(shadow, data, camera, *setup.material, passContext, device);
    }
    // Rendering a map or collecting a mask binds other targets. With a cached map and no new mask
    // nothing was drawn, so the lighting buffer is still bound.
    if (fresh || shadow.releaseMask != nullptr)
    {
        RenderTexture* targets[1] = {setup.lightingBuffer != nullptr ? setup.lightingBuffer : setup.activeTarget};
        BindDeferredTargets(1, targets, GetActiveDepthSurface(setup.activeTarget), 0);
    }
    saved.Restore();
    return shadow;
}

// Call this after the light's last pass, because the passes sample these textures. Null members
// mean that the cache owns the map or that no texture was made.
void ReleaseDeferredLightShadow(const DeferredLightShadow& shadow)
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return;
    if (shadow.releaseMap != nullptr)
        pool->ReleaseTemporary(shadow.releaseMap);
    if (shadow.releaseMask != nullptr)
        pool->ReleaseTemporary(shadow.releaseMask);
}
} // namespace

// Draws one light completely, from its keywords to the release of its shadow map. An entry without
// a light, light data or material is skipped before any state changes.
void RenderDeferredLightPasses(RenderPassContext& context, const DeferredLightEntry& entry,
                               const DeferredLightPassSetup& setup, ShaderGlobalState& passContext)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || entry.light == nullptr || entry.light->lightData == nullptr || setup.material == nullptr)
        return;
    const ActiveLight& light = *entry.light;
    Camera& camera = *context.camera;
    const SharedLightData& data = *light.lightData;
    const LightPropertyIds& ids = Ids();

    SetLightTypeKeywords(passContext, light);
    if (setup.shadowMaskKeywords)
        SetLightShadowMaskKeywords(passContext, light);
    // The material is shared by all lights, so the matrix and both textures are set again for each
    // light.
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
    // The fourth component is the inverse square of the range, so range 10 gives 0.01. A range of
    // zero gives 0 and avoids the division.
    passContext.properties.SetVector(
        ids.position, Vector4f(position.x, position.y, position.z, range > 0.0f ? 1.0f / (range * range) : 0.0f));
    const Vector3f direction = data.GetForward();
    passContext.properties.SetVector(ids.direction, Vector4f(direction.x, direction.y, direction.z, 0.0f));
    // The colour in the project's colour space, as the forward passes take it.
    const ColorRGBA& color = data.m_VertexLight.color;
    passContext.properties.SetVector(ids.color, Vector4f(color.r, color.g, color.b, color.a));
    // Shadows come before the stencil, raster and depth states of the passes, because drawing the
    // map changes the targets and the stencil state.
    const DeferredLightShadow shadow = SetupDeferredLightShadow(context, entry, setup, passContext, *device);

    const uint32_t layerBits = setup.layers != nullptr ? LightLayerStencilBits(*setup.layers, light.cullingMask) : 0u;
    const DeferredLightStencil stencil = GetDeferredLightStencil(mixedMode, layerBits, choice.volumePrepass);

    const bool forceCull = asQuad && setup.forceCullOffForQuads;
    if (forceCull)
        device->SetForceCullMode(0);
    SavedDeviceMatrices saved;
    saved.Save(*device);
    // Quads are given in viewport coordinates from 0 to 1 and need this projection. Volume meshes
    // keep the camera's matrices.
    if (asQuad)
        LoadOrthoProjection(0.0f, camera.GetFar(), *device);

    // The pre-pass has to come first, since the lighting passes test the stencil bits it marks.
    if (choice.volumePrepass)
    {
        const int channels = BeginLightStencilPrepass(passContext, layerBits, 0xC0);
        DrawLightShape(*device, camera, light, asQuad, channels);
        EndLightStencilPrepass(*device);
    }

    const float strength = data.m_Shadows.m_Strength;
    const float* f = setup.fade;
    for (int i = 0; i < stencil.passCount; ++i)
    {
        // The first pass of any light, and all passes of a realtime light, put the last two fade
        // values into the shadow data and zeros into the lightmap fade. Later passes of a baked or
        // mixed light do the reverse.
        const bool later = i >= 1 && mixedMode != 0;
        SetBuiltinVectorValue("sorvi_LightmapFade",
                              later ? Vector4f(f[0], f[1], f[2], f[3]) : Vector4f(f[0], f[1], 0.0f, 0.0f));
        SetBuiltinVectorValue("_LightShadowData", later ? Vector4f(1.0f - strength, f[1], 0.0f, 0.0f)
                                                        : Vector4f(1.0f - strength, f[1], f[2], f[3]));
        // The blend factors are material properties, so they must be set before SetPass for the
        // pass to use them.
        if (setup.setBlend)
        {
            setup.material->SetFloat(ids.srcBlend, setup.hdr ? 1.0f : 2.0f);
            setup.material->SetFloat(ids.dstBlend, setup.hdr ? 1.0f : 0.0f);
        }
        const int channels = setup.material->SetPass(setup.pass, passContext);
        // The stencil, raster and depth states follow SetPass, so that they replace those of the
        // shader pass.
        device->SetStencilState(LightPassStencil(*device, stencil.readMask[i], choice.volumePrepass),
                                int32_t(stencil.reference[i]));
        RasterStateDesc raster;
        raster.cullMode = choice.cullMode;
        // A rectangle is drawn without culling, whatever cull mode was chosen for a volume.
        if (asQuad)
            raster.cullMode = 0;
        device->SetRasterState(device->CreateRasterState(raster));
        DepthStateDesc depth;
        depth.depthWrite = 0;
        depth.depthFunc = uint8_t(choice.depthCompare);
        device->SetDepthState(device->CreateDepthState(depth));
        DrawLightShape(*device, camera, light, asQuad, channels);
    }
    if (forceCull)
        device->SetForceCullMode(-1);
    // Released only now, because every pass above may read the map.
    ReleaseDeferredLightShadow(shadow);
    saved.Restore();
}

// Lights the buffer with all entries of the list and then with the main light. Keywords, matrices
// and the wireframe setting are put back in order around the two lighting camera events.
void RenderDeferredLighting(RenderPassContext& context, const DeferredLightList& lights, RenderTexture* activeTarget,
                            RenderTexture* lightingBuffer, RenderTexture* normalsTarget, Material* material,
                            const float fade[4], const LightLayerStencilTable& layers, bool hdr, bool forwardReceivers,
                            ShaderGlobalState& passContext)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    Camera& camera = *context.camera;
    // Done once before the loop, because drawing a volume only looks the meshes up.
    LoadLightVolumeMeshes();
    if (normalsTarget != nullptr)
    {
        SetGlobalTextureProperty(passContext, "_CameraNormalsTexture", normalsTarget);
        SetGlobalTextureProperty(passContext, "_LastCameraNormalsTexture", normalsTarget);
    }
    // The light shapes must be filled to cover their pixels, so wireframe is off during lighting
    // and its old value returns at the end.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    device->SetInvertedWorldWinding(false);
    SavedDeviceMatrices saved;
    saved.Save(*device);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetWorldMatrix(&identity);
    // The event runs before the targets are bound, so whatever it binds is replaced by the
    // lighting buffer below.
    camera.ExecuteRenderEvent(kCameraEventBeforeLighting, passContext, context.eventNodeQueue);

    RenderTexture* targets[1] = {lightingBuffer};
    BindDeferredTargets(1, targets, GetActiveDepthSurface(activeTarget), 0);
    DeferredLightPassSetup setup;
    setup.material = material;
    setup.pass = 0;
    setup.hdr = hdr;
    setup.layers = &layers;
    for (int i = 0; i < 4; ++i)
        setup.fade[i] = fade[i];
    setup.lightingBuffer = lightingBuffer;
    setup.activeTarget = activeTarget;
    SetDeferredShadowSettings(setup, forwardReceivers);
    for (size_t i = 0; i < lights.entries.Size(); ++i)
        RenderDeferredLightPasses(context, lights.entries[i], setup, passContext);
    // The main light was kept out of the entries and is drawn last with the same setup.
    if (lights.mainLight.light != nullptr)
        RenderDeferredLightPasses(context, lights.mainLight, setup, passContext);

    // The last light's keywords would otherwise still be set in whatever renders next with this
    // state.
    ResetShadowKeywords(passContext);
    ClearLightTypeKeywords(passContext);
    passContext.keywords.Clear(kKeywordShadowMask);
    device->SetStencilState(DisabledStencil(*device), 0);
    // The after-lighting event sees the cleared keywords and the disabled stencil, but still runs
    // before the saved matrices return.
    camera.ExecuteRenderEvent(kCameraEventAfterLighting, passContext, context.eventNodeQueue);
    saved.Restore();
    device->SetWireframe(wireframe);
}
