/*
 * Turns a system's renderers into the albedo and emissive buffers that the radiosity kit reads.
 * RefreshSystemInput drives the whole path: it collects the system's renderers, draws them through
 * their materials' meta pass into a temporary target, reads the pixels back, dilates and halves
 * them on the CPU and hands the result to the kit. Albedo and emission share this path and differ
 * in the pass flags, the target's read/write mode and a per-material filter. The drawing changes
 * device state and global shader properties, and the device state it saves is put back before the
 * render returns.
 */
#include "Runtime/GI/Realtime/GIAlbedo.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/GI/RadiosityKit/InputBuffers.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainManager.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Image/ImageDilation.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

namespace
{
constexpr float kMaxOutputValue = 0.97f;

// A name's id by lookup (a local FastPropertyName must not be queued for later).
FastPropertyName Named(const char* name)
{
    return FastPropertyName{GetPropertyIDFromString(name)};
}

// The material's last "META" pass in its active subshader, or -1.
int FindMetaPass(Material* material)
{
    // A null material, a missing shader, an unparsed shader and one without subshaders all end in
    // -1, so callers need just one test. EnsureParsed has to run before the parsed form is
    // fetched.
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr)
        return -1;
    shader->EnsureParsed();
    ParsedShader* parsed = shader->GetParsedForm();
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return -1;
    const RuntimeSubShader& subShader = parsed->GetSubShader(parsed->GetActiveSubShaderIndex());
    // The index is tested before it is decremented, so with three passes the loop visits 2, 1, 0
    // and then stops without the unsigned counter wrapping into the body.
    for (size_t i = subShader.passes.size(); i-- > 0;)
        if (subShader.passes[i]->GetPassType() == kPassMeta)
            return int(i);
    return -1;
}

// In emission mode a material adds only what its lightmap flags let it.
bool EmitsInPass(const Material& material, int32_t passFlags)
{
    // Bit 4 of the material's flags vetoes emission outright. Otherwise pass bit 2 needs material
    // bit 1, and pass bit 4 needs material bit 2. With kGIMetaEmission (2), a material with flags
    // 1 is drawn, while flags 2 or 5 are skipped.
    const uint32_t flags = material.GetLightmapFlags();
    if (flags & 4u)
        return false;
    return ((passFlags & 2) && (flags & 1u)) || ((passFlags & 4) && (flags & 2u));
}

// One item's draws: the mesh and its (material, sub-mesh) pairs. A terrain
// draws its GI mesh once with its GI material, whose main texture takes the
// chunk's scale and offset for the draw.
struct MetaDraw
{
    Mesh* mesh = nullptr;
    Object* object = nullptr;
    std::vector<std::pair<Material*, int>> pairs;
    // Stays null for mesh renderers; DrawMetaPass uses that to tell whether the chunk's texture
    // transform has to be set and reset.
    Material* terrainMaterial = nullptr;
};

// Resolves an item to its mesh and materials, returning false when there is nothing to draw. An
// instance ID that no longer finds an object gives null, which fails both casts and ends in that
// false.
bool GatherMetaDraw(const GIRendererItem& item, MetaDraw& draw)
{
    Object* object = Object::FindByInstanceID(item.instanceID);
    draw.object = object;
    if (MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(object))
    {
        draw.mesh = renderer->GetSharedMesh();
        // The material slot number doubles as the sub-mesh index. Null materials are kept in the
        // list so that DrawMetaPass can report them.
        for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            draw.pairs.emplace_back(renderer->GetMaterial(slot).Resolve(), slot);
        return draw.mesh != nullptr && !draw.pairs.empty();
    }
    Terrain* terrain = dynamic_cast<Terrain*>(object);
    TerrainManager* terrains = GetTerrainManager();
    if (terrain == nullptr || terrains == nullptr)
        return false;
    draw.mesh = terrains->GetTerrainQuadMesh(*terrain);
    draw.terrainMaterial = terrains->GetBaseMapMaterial(*terrain);
    draw.pairs.emplace_back(draw.terrainMaterial, 0);
    return draw.mesh != nullptr;
}

// Draws each item at its place in the input texture. It relies on the caller having set the
// target, the viewport, and the view and projection matrices; it sets the world matrix, the meta
// globals and the per-item values itself. RenderMetaPassToImage calls it twice, so a material
// without a meta pass is logged twice per render.
void DrawMetaPass(int32_t passFlags, const std::vector<GIRendererItem>& items, bool emissionMode, GfxDevice& device,
                  ShaderGlobalState& globals)
{
    SetGIMetaGlobals(passFlags, emissionMode);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(&identity);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const FastPropertyName chunkTexture = Named("_MainTex");
    for (const GIRendererItem& item : items)
    {
        MetaDraw draw;
        if (!GatherMetaDraw(item, draw))
            continue;
        // Both lightmap vectors get the same value, so a meta shader finds the item's placement
        // whichever of the two it reads. They must be set before the item's draws.
        const Vector4f st(item.scaleOffset[0], item.scaleOffset[1], item.scaleOffset[2], item.scaleOffset[3]);
        builtins.vectors[BuiltinVectorIndex("sorvi_LightmapST")] = st;
        builtins.vectors[BuiltinVectorIndex("sorvi_DynamicLightmapST")] = st;
        // Chunks of one terrain are separate items that can share a material, so the chunk's
        // transform goes in before SetPass and is reset to scale 1 and offset 0 after the draws.
        // The skips inside the loop below still reach that reset.
        if (draw.terrainMaterial != nullptr)
            draw.terrainMaterial->SetTextureScaleAndOffset(chunkTexture,
                                                           Vector2f(item.chunkScale[0], item.chunkScale[1]),
                                                           Vector2f(item.chunkOffset[0], item.chunkOffset[1]));
        for (const auto& [material, subMesh] : draw.pairs)
        {
            const int pass = FindMetaPass(material);
            // A null material also yields -1, so past this test the material can be dereferenced.
            if (pass < 0)
            {
                PrintfConsole("GI: material '%s' does not have Meta pass, and could not find default material. "
                              "Object '%s' will not be affecting GI.\n",
                              material != nullptr ? material->GetName() : "N/A", draw.object->GetName());
                continue;
            }
            if (emissionMode && !EmitsInPass(*material, passFlags))
                continue;
            // A negative result means the pass could not be set, and the sub-mesh is skipped.
            // Otherwise the value is the channel mask that the draw needs.
            const int channels = material->SetPass(pass, globals);
            if (channels < 0)
                continue;
            DrawSubMeshes(device, *draw.mesh, subMesh, uint32_t(channels));
        }
        if (draw.terrainMaterial != nullptr)
            draw.terrainMaterial->SetTextureScaleAndOffset(chunkTexture, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    }
}

// Renders the items' meta pass into an RGBA image of the given size.
bool RenderMetaPassToImage(bool emissionMode, const std::vector<GIRendererItem>& items, int32_t passFlags, int width,
                           int height, uint8_t* rgba)
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* globals = GetShaderGlobalState();
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (device == nullptr || globals == nullptr || pool == nullptr)
        return false;
    // The emission's RGBM is written linear (read/write 1), never through sRGB.
    RenderTexture* target = pool->GetTemporary(width, height, 0, 0, 0, emissionMode ? 1 : 0, 0, 1);
    if (target == nullptr)
        return false;
    // A frame is opened only if the caller has none running, and EndFrame below closes only a
    // frame opened here, so this works both inside and outside a rendered frame.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    const bool sRGB = device->GetSRGBWrite();
    RenderTexture* previous = RenderTexture::GetActive();
    device->SetSRGBWrite(target->GetSRGBReadWrite());
    RenderTexture::SetActive(target);
    const RectInt viewport{0, 0, width, height};
    device->SetViewport(&viewport);
    const ColorRGBA clear(0, 0, 0, 0);
    device->Clear(7, &clear, 1.0f, 0);
    // These are copies, not pointers, because the device's own matrices are overwritten by the
    // lines below and by DrawMetaPass.
    const Matrix4x4f view = *device->GetViewMatrix(), world = *device->GetWorldMatrix(),
                     projection = *device->GetSourceProjectionMatrix();
    Matrix4x4f ortho, identity;
    // The projection spans 0..1 on both axes, so input texture coordinates map straight to the
    // viewport: x = 0.25 lands at column 32 of a target 128 wide.
    ortho.SetOrtho(0, 1, 0, 1, -1, 1);
    identity.SetIdentity();
    device->SetProjectionMatrix(&ortho);
    device->SetViewMatrix(&identity);
    device->UpdateViewProjectionMatrix();
    DrawMetaPass(passFlags, items, emissionMode, *device, *globals);
    // Again in wireframe: triangles thinner than a texel still cover their texels.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(true);
    DrawMetaPass(passFlags, items, emissionMode, *device, *globals);
    device->SetWireframe(wireframe);
    // Rows are tightly packed at width * 4 bytes, so the caller's buffer must hold width * height
    // * 4 bytes. The readback has to happen while the target is still active and before it goes
    // back to the pool.
    GfxImageDestination image{rgba, width, height, width * 4, 5};
    const bool read = device->ReadbackImage(&image, 0, 0, width, height, 0, 0);
    device->SetViewMatrix(&view);
    device->SetWorldMatrix(&world);
    device->SetProjectionMatrix(&projection);
    device->UpdateViewProjectionMatrix();
    pool->ReleaseTemporary(target);
    if (beganFrame)
        device->EndFrame();
    // The channels are reordered to RGBA only after a successful readback; a failed one leaves
    // nothing worth converting.
    if (read)
        SwapAlphaToLast(rgba, width, height);
    device->SetSRGBWrite(sRGB);
    // The pool may have handed out the very texture that was active on entry. It has been released
    // by now, so null is made active instead of it.
    RenderTexture::SetActive(previous == target ? nullptr : previous);
    return read;
}

// Shared body of both renders. The full-size image lives in a local vector, and out receives a
// quarter of its bytes: a 128 x 64 render uses 32768 bytes here and writes 64 x 32 x 4 = 8192 to
// out. On failure out is left unwritten.
bool RenderGIInput(bool emissionMode, int width, int height, const std::vector<GIRendererItem>& items, uint8_t* out,
                   int32_t passFlags, const GIClusterMap* clusterMap)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> image(size_t(width) * size_t(height) * 4);
    if (!RenderMetaPassToImage(emissionMode, items, passFlags, width, height, image.data()))
        return false;
    return DilateAndHalveGIImage(width, height, image.data(), clusterMap, out);
}
} // namespace

void SetGIMetaGlobals(int32_t passFlags, bool emissionMode)
{
    ShaderGlobalState* globals = GetShaderGlobalState();
    if (globals == nullptr || !PropertyNameRegistryExists())
        return;
    LightmapSettings* lightmaps = GetLightmapSettings();
    const float boost = lightmaps != nullptr ? lightmaps->GetGISettings().m_AlbedoBoost : 1.0f;
    // Looked up each time: the name table can be rebuilt between renders.
    const FastPropertyName kVertex = Named("sorvi_MetaVertexControl"), kFragment = Named("sorvi_MetaFragmentControl"),
                           kOneOverBoost = Named("sorvi_OneOverOutputBoost"),
                           kMaxOutput = Named("sorvi_MaxOutputValue"), kLinear = Named("sorvi_UseLinearSpace");
    PropertyValueSheet& properties = globals->properties;
    properties.SetVector(kVertex, (passFlags & 8) ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0));
    // The first component switches albedo output on, the second emission. Flags 1 without emission
    // mode give (1, 0, 0, 0); flags 2 with emission mode give (0, 1, 0, 0).
    properties.SetVector(
        kFragment, Vector4f((passFlags & 1) || !emissionMode ? 1.0f : 0.0f, (passFlags & 6) ? 1.0f : 0.0f, 0.0f, 0.0f));
    // The shader gets the reciprocal of the boost, so a setting of 2 is passed as 0.5.
    properties.SetFloat(kOneOverBoost, 1.0f / boost);
    properties.SetFloat(kMaxOutput, kMaxOutputValue);
    properties.SetFloat(kLinear, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);
}

void CollectSystemRenderers(const Hash128& inputHash, const EnlightenSceneMapping& mapping,
                            std::vector<GIRendererItem>& out)
{
    out.clear();
    int32_t count = 0;
    // The lookup fills count. A null list leaves out empty, whatever it held before, and the
    // renders then produce a cleared image.
    const EnlightenRendererInformation* renderers =
        mapping.GetRenderersInSystem(mapping.GetSystemIndex(inputHash), count);
    for (int32_t r = 0; renderers != nullptr && r < count; ++r)
    {
        const EnlightenRendererInformation& info = renderers[r];
        GIRendererItem item;
        item.instanceID = info.renderer.GetInstanceID();
        const Vector4f& s = info.dynamicLightmapSTInSystem;
        Vector4f chunk;
        // An item that is not a terrain chunk of this system keeps the defaults, scale 1 and
        // offset 0.
        if (mapping.GetTerrainChunkScaleOffset(item.instanceID, inputHash, chunk))
        {
            item.chunkScale[0] = chunk.x, item.chunkScale[1] = chunk.y;
            item.chunkOffset[0] = chunk.z, item.chunkOffset[1] = chunk.w;
        }
        item.scaleOffset[0] = s.x, item.scaleOffset[1] = s.y, item.scaleOffset[2] = s.z, item.scaleOffset[3] = s.w;
        out.push_back(item);
    }
}

bool DilateAndHalveGIImage(int width, int height, const uint8_t* rgba, const GIClusterMap* clusterMap, uint8_t* out)
{
    const uint32_t* chartMask = nullptr;
    // A map without entries counts as no map: its size is not checked and the dilation runs
    // unguided.
    if (clusterMap != nullptr && clusterMap->entries != nullptr)
    {
        // The map is read texel for texel over the image: another size would read past it.
        if (clusterMap->width != width || clusterMap->height != height)
            return false;
        chartMask = clusterMap->entries;
    }
    DilateAndDownsampleImage(width, height, rgba, 1, 1, out, chartMask);
    return true;
}

bool RenderGIAlbedo(int width, int height, const std::vector<GIRendererItem>& items, uint8_t* out, int32_t passFlags,
                    const GIClusterMap* clusterMap)
{
    GfxDevice* device = GetGfxDevice();
    // The null graphics API has a device object but draws nothing, so it is refused like a missing
    // device. RefreshSystemInput renders albedo first and so stops here before it reaches
    // emission.
    if (device == nullptr || device->GetRenderer() == kGfxApiNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderGIInput(false, width, height, items, out, passFlags, clusterMap);
}

bool RenderGIEmission(int width, int height, const std::vector<GIRendererItem>& items, uint8_t* out, int32_t passFlags,
                      const GIClusterMap* clusterMap)
{
    return RenderGIInput(true, width, height, items, out, passFlags, clusterMap);
}

bool RefreshSystemInput(EnlightenRuntimeManager& manager, const Hash128& inputHash, bool renderEmission)
{
    RadiosityData* data = manager.GetStore().FindRadiosityData(RadiosityHashOf(inputHash));
    LightmapSettings* lightmaps = GetLightmapSettings();
    if (data == nullptr || lightmaps == nullptr)
        return false;
    // The buffers are created on first use, or again if one of them is missing. The second test is
    // needed because creation can leave some unset; it also requires the material data and a
    // positive texture size.
    if (!data->albedoBuffer || !data->emissiveBuffer || !data->dynamicMaterialWorkspace || !data->albedoTextureData ||
        !data->emissiveTextureData)
        data->CreateRuntimeBuffers();
    int32_t w = 0, h = 0;
    if (!data->albedoBuffer || !data->emissiveBuffer || !data->dynamicMaterialWorkspace || !data->albedoTextureData ||
        !data->emissiveTextureData || !data->materialData || !data->GetTextureSize(w, h) || w <= 0 || h <= 0)
        return false;
    const GIClusterMap* map = data->clusterMap;
    // The renders run at twice the texture size, so the map must match that: a 64 x 32 input needs
    // a 128 x 64 map. Checking here rejects a mismatch before anything is drawn.
    if (map != nullptr && (map->width != 2 * w || map->height != 2 * h))
    {
        ErrorString("Failed to issue albedo update.");
        return false;
    }
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // Sized for the halved result, not the render. The emission render reuses it, which works
    // because the albedo has been copied out by then.
    std::vector<uint8_t> image(bytes);
    std::vector<GIRendererItem> items;
    CollectSystemRenderers(inputHash, lightmaps->GetEnlightenSceneMapping(), items);
    if (!RenderGIAlbedo(2 * w, 2 * h, items, image.data(), kGIMetaAlbedo, map))
        return false;
    std::memcpy(data->albedoTextureData, image.data(), bytes);
    if (renderEmission)
    {
        if (!RenderGIEmission(2 * w, 2 * h, items, image.data(), kGIMetaEmission, map))
            return false;
        std::memcpy(data->emissiveTextureData, image.data(), bytes);
    }
    else
        std::memset(data->emissiveTextureData, 0, bytes);
    const uint32_t* clusters = map ? map->entries : nullptr;
    const int32_t mapW = map ? map->width : 0, mapH = map ? map->height : 0;
    // The texture is w x h with 4 * w bytes per row, while the cluster map keeps its own doubled
    // size. Without a map the pointer is null and both dimensions are 0.
    const Enlighten::InputTexture albedo{data->albedoTextureData, w, h, 4 * w, clusters, mapW, mapH};
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, albedo, 1,
                                                      data->albedoBuffer))
        return false;
    const Enlighten::InputTexture emissive{data->emissiveTextureData, w, h, 4 * w, clusters, mapW, mapH};
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, emissive,
                                                          97.0f, 1, data->emissiveBuffer);
}
