// The debug view's drawing over the camera's picture: the object's bounds in
// the scene, then the texture in a framed rectangle at the screen's corner
// with the renderer's or terrain's realtime UV layout drawn over it as a
// wireframe.
#include <algorithm>
#include <vector>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GI/Realtime/GIDebugVisualisation.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainManager.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
constexpr uint32_t kDebugMaterialHideFlags = 61;
const ColorRGBA kWireframeColour(0.4901961f, 0.6901961f, 0.9803922f, 0.3725490f);
const ColorRGBA kFrameColour(0.9490196f, 0.7215686f, 0.2666667f, 1.0f);

// The three materials, made on first use and kept for the process's life
// (null where the shader is missing).
struct DebugMaterials
{
    Material* texture = nullptr;
    Material* colour = nullptr;
    Material* uvLayout = nullptr;
};

Material* MakeMaterial(const char* shaderName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    return shader != nullptr ? Material::CreateMaterial(shader, kDebugMaterialHideFlags) : nullptr;
}

// A material that is still null is tried again on each call, so a shader that becomes available
// later is picked up. Callers have to test each pointer before using it.
DebugMaterials& Materials()
{
    static DebugMaterials materials;
    if (materials.texture == nullptr)
        materials.texture = MakeMaterial("Hidden/GIDebug/TextureUV");
    if (materials.colour == nullptr)
        materials.colour = MakeMaterial("Unlit/Color");
    if (materials.uvLayout == nullptr)
        materials.uvLayout = MakeMaterial("Hidden/GIDebug/UV1sAsPositions");
    return materials;
}

// A name's id by lookup (a local FastPropertyName must not be queued for later).
FastPropertyName Named(const char* name)
{
    return FastPropertyName{GetPropertyIDFromString(name)};
}

// Writes the same scale and offset to both lightmap vectors of the device. The callers do this
// before SetPass, so the values are in place when the pass is set up.
void SetLightmapVectors(GfxDevice& device, const Vector4f& scaleOffset)
{
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    builtins.vectors[BuiltinVectorIndex("sorvi_LightmapST")] = scaleOffset;
    builtins.vectors[BuiltinVectorIndex("sorvi_DynamicLightmapST")] = scaleOffset;
}

// The box's 12 edges, each side moved out by 1% of its extent on that axis.
void OutlineBox(GfxDevice& device, Material& colour, ShaderGlobalState& globals, const AABB& box)
{
    // An m_Extent of 5 on an axis moves each side out by 0.1, which keeps the lines off surfaces
    // that lie exactly on the box.
    const Vector3f lo = box.GetMin() - box.m_Extent * 0.02f, hi = box.GetMax() + box.m_Extent * 0.02f;
    // The corners are already in world space, so the world matrix has to be identity while they
    // are drawn. The saved one is put back below whether or not the pass could be set.
    Matrix4x4f saved = *device.GetWorldMatrix(), identity;
    identity.SetIdentity();
    device.SetWorldMatrix(&identity);
    colour.SetColor(Named("_Color"), kWireframeColour);
    const int channels = colour.SetPass(0, globals);
    if (channels >= 0)
    {
        device.ImmediateBegin(kTopologyLines, channels);
        // The bits of the corner number choose the sides: 1 for x, 2 for y, 4 for z. Corner 5 is
        // therefore high in x and z and low in y.
        auto corner = [&](int i) { return Vector3f(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
        // An edge joins two corners that differ in one bit and is drawn from the end where that
        // bit is clear. That gives each of the 12 edges once; corner 5, for example, starts only
        // the edge to corner 7.
        for (int i = 0; i < 8; ++i)
            for (int axis : {1, 2, 4})
                if ((i & axis) == 0)
                {
                    const Vector3f a = corner(i), b = corner(i | axis);
                    device.ImmediateVertex(a.x, a.y, a.z);
                    device.ImmediateVertex(b.x, b.y, b.z);
                }
        device.ImmediateEnd();
    }
    device.SetWorldMatrix(&saved);
}

// Positions and texture coordinates are the same unit square. Each coordinate is set before its
// vertex, because immediate mode attaches the current values to the vertex as it is issued.
void DrawUnitQuad(GfxDevice& device, int channels)
{
    device.ImmediateBegin(kTopologyQuads, channels);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
    device.ImmediateEnd();
}

// The layout drawing reads two floats per vertex directly from the channel's memory, so a channel
// of another format or with a single component has to be refused first.
bool HasFloatUVs(const VertexData& data, int channel)
{
    const ChannelInfo& info = data.GetChannel(channel);
    return info.IsValid() && info.format == 0 && info.dimension >= 2;
}

// The realtime UV layout as a wireframe over the texture: the
// edges of every triangle as lines, each end carrying the vertex's second
// and third texture coordinates, which the layout shader places.
void DrawUVLayout(GfxDevice& device, Material& layout, ShaderGlobalState& globals, Mesh& mesh, int realtimeChannel,
                  const Vector4f& scaleOffset)
{
    const VertexData& data = mesh.GetVertexData();
    if (data.GetDataPtr() == nullptr || !HasFloatUVs(data, realtimeChannel))
        return;
    // The second coordinates are taken from the mesh only for a renderer's layout. A terrain
    // patch, drawn with channel 0, sends zeros for them.
    const bool hasBaked = realtimeChannel == kShaderChannelTexCoord2 && HasFloatUVs(data, kShaderChannelTexCoord1);
    auto uvAt = [&](int channel, uint32_t vertex)
    {
        // The stride is the distance between vertices and not the size of the pair, since other
        // channels may lie between them.
        const auto* uv = reinterpret_cast<const float*>(data.GetChannelPointer(channel) +
                                                        size_t(vertex) * data.GetChannelStride(channel));
        return Vector2f(uv[0], uv[1]);
    };

    layout.SetColor(Named("_Color"), kWireframeColour);
    layout.SetFloat(Named("_StaticUV1"), 0.0f);
    SetLightmapVectors(device, scaleOffset);
    const int channels = layout.SetPass(0, globals);
    if (channels < 0)
        return;
    const uint32_t vertexCount = mesh.GetVertexCount();
    DynamicArray<uint32_t> triangles(kMemTempAlloc);
    for (size_t submesh = 0; submesh < mesh.GetSubMeshCount(); ++submesh)
    {
        triangles.Clear();
        if (!mesh.GetTriangles(triangles, submesh))
            continue;
        device.ImmediateBegin(kTopologyLines, channels);
        // The bound drops an incomplete triangle at the end of the list. Each triangle gives three
        // lines; for edge 2 the ends are corner 2 and (2 + 1) % 3 = 0, which closes it. An edge
        // shared by two triangles is drawn twice.
        for (size_t t = 0; t + 2 < triangles.Size(); t += 3)
            for (int edge = 0; edge < 3; ++edge)
                for (int end = 0; end < 2; ++end)
                {
                    const uint32_t vertex = triangles[t + size_t((edge + end) % 3)];
                    if (vertex >= vertexCount)
                        continue;
                    const Vector2f second = hasBaked ? uvAt(kShaderChannelTexCoord1, vertex) : Vector2f(0, 0);
                    const Vector2f third = uvAt(realtimeChannel, vertex);
                    device.ImmediateTexCoord(1, second.x, second.y, 0.0f);
                    device.ImmediateTexCoord(2, third.x, third.y, 0.0f);
                    // The position carries no information, but issuing it is what completes the
                    // vertex with the two coordinates set above.
                    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
                }
        device.ImmediateEnd();
    }
}
// A renderer's layout in its system's realtime lightmap.
void DrawRendererUVLayout(GfxDevice& device, Material& layout, ShaderGlobalState& globals, MeshRenderer& renderer)
{
    Mesh* mesh = renderer.GetSharedMesh();
    if (mesh == nullptr)
        return;
    // Without settings or an entry for this renderer, the identity value lays the mesh's
    // coordinates over the whole texture.
    Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    if (LightmapSettings* settings = GetLightmapSettings())
        if (const EnlightenRendererInformation* info =
                settings->GetEnlightenSceneMapping().GetRendererInformation(renderer.GetInstanceID()))
            scaleOffset = info->dynamicLightmapSTInSystem;
    DrawUVLayout(device, layout, globals, *mesh, kShaderChannelTexCoord2, scaleOffset);
}

// A terrain's finest patches, whose first coordinates span the terrain's
// lightmap, built for the draw and destroyed after it.
void DrawTerrainUVLayout(GfxDevice& device, Material& layout, ShaderGlobalState& globals, Terrain& terrain)
{
    TerrainManager* terrains = GetTerrainManager();
    if (terrains == nullptr)
        return;
    std::vector<Mesh*> patches;
    // The patches belong to this function from here on. The loop destroys each one after its draw,
    // including those for which DrawUVLayout returned early.
    terrains->CreateTerrainPatchMeshes(terrain.GetTerrainData(), terrain.GetPosition(), patches);
    for (Mesh* patch : patches)
    {
        DrawUVLayout(device, layout, globals, *patch, kShaderChannelTexCoord0,
                     terrain.GetRealtimeLightmapScaleOffset());
        DestroyObjectInstance(patch);
    }
}
} // namespace

// Fits the texture into the screen, less 10 pixels each way and times the scale, while keeping its
// proportions. A 512 x 256 texture on a 1920 x 1080 screen at scale 0.5 has limits of 955 and 535;
// the height becomes min(535, 955 * 256 / 512) = 477 and the width 954. A scale of zero or less,
// or an empty texture, keeps the texture's own size.
GIDebugRects ComputeGIDebugRects(int screenWidth, int screenHeight, int textureWidth, int textureHeight, float scale)
{
    int w = textureWidth, h = textureHeight;
    if (scale > 0.0f && textureWidth > 0 && textureHeight > 0)
    {
        const int byHeight = int((float(screenHeight - 10) + 0.5f) * scale);
        const int byWidth = int((float(screenWidth - 10) + 0.5f) * scale);
        // The products are formed in 64 bits, because a large screen size times a large texture
        // size could overflow an int.
        h = std::min(byHeight, int(int64_t(byWidth) * textureHeight / textureWidth));
        w = int(int64_t(h) * textureWidth / textureHeight);
    }
    GIDebugRects rects;
    rects.inner = RectInt{5, 5, w, h};
    // The frame reaches one pixel past the inner rectangle on each side, and that border is what
    // stays visible once the texture is drawn over it.
    rects.frame = RectInt{4, 4, w + 2, h + 2};
    return rects;
}

// Turns the kind of view into the values the texture shader receives. Kind 3 in gamma space gives
// decode -1 if the format is supported and 5 if not, with conversion to linear on in both cases.
// Kind 5 gives the static UV flag and decode 5 without conversion, and kind 0 gives decode -1 with
// the other two at 0.
GIDebugTextureSettings GetGIDebugTextureSettings(int kind, bool rgb9e5Supported, bool gammaSpace)
{
    GIDebugTextureSettings settings;
    settings.staticUV1 = kind == 5 || kind == 6 || kind == 8 ? 1.0f : 0.0f;
    settings.decode = kind == 3 ? (rgb9e5Supported ? -1.0f : 5.0f) : kind == 2 ? 97.0f : kind == 5 ? 5.0f : -1.0f;
    settings.convertToLinear = (kind == 2 || kind == 3) && gammaSpace ? 1.0f : 0.0f;
    return settings;
}

// Draws in a fixed order: the bounds with the camera's own matrices, then the frame, the texture
// and the UV layout in screen rectangles. The device's viewport and matrices are put back at the
// end.
void DrawGIDebugOverlay(Object* object, Texture2D* texture, int kind, float scale)
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* globals = GetShaderGlobalState();
    if (object == nullptr || texture == nullptr || device == nullptr || globals == nullptr)
        return;
    DebugMaterials& materials = Materials();
    // The layout material is not required here; without it the texture is still shown and just the
    // wireframe is left out.
    if (materials.texture == nullptr || materials.colour == nullptr)
        return;
    // An object that is neither a renderer nor a terrain gets no box and no wireframe, but its
    // texture is still drawn.
    MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(object);
    Terrain* terrain = renderer == nullptr ? dynamic_cast<Terrain*>(object) : nullptr;
    TerrainManager* terrains = GetTerrainManager();
    // The box has to be drawn before the matrices are replaced below, because it is placed in the
    // scene by the camera's view and projection.
    if (renderer != nullptr)
        OutlineBox(*device, *materials.colour, *globals, renderer->GetWorldAABB());
    else if (terrain != nullptr && terrains != nullptr)
        OutlineBox(*device, *materials.colour, *globals, terrains->GetTerrainBounds(*terrain));

    RectInt viewport;
    // The viewport is kept separately from the matrices, and both are needed for the restore at
    // the end.
    device->GetViewport(&viewport);
    SavedDeviceMatrices saved;
    saved.Save(*device);

    WindowsScreenManager* screen = GetScreenManager();
    const GIDebugRects rects =
        ComputeGIDebugRects(screen != nullptr ? screen->GetWidth() : 0, screen != nullptr ? screen->GetHeight() : 0,
                            texture->GetDataWidth(), texture->GetDataHeight(), scale);
    Matrix4x4f projection, identity;
    // This projection maps the unit square onto the whole viewport, so the same quad fills first
    // the frame and then the inner rectangle as the viewport changes.
    projection.SetOrtho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    identity.SetIdentity();
    device->SetProjectionMatrix(&projection);
    device->SetViewMatrix(&identity);
    device->SetWorldMatrix(&identity);

    device->SetViewport(&rects.frame);
    // The orange frame goes with a scaled view, which is also the case in which the wireframe is
    // drawn. At the texture's own size the frame is white.
    materials.colour->SetColor(Named("_Color"), scale > 0.0f ? kFrameColour : ColorRGBA(1, 1, 1, 1));
    int channels = materials.colour->SetPass(0, *globals);
    if (channels >= 0)
        DrawUnitQuad(*device, channels);

    device->SetViewport(&rects.inner);
    const bool gamma = GetActiveColorSpace() == 0;
    const GIDebugTextureSettings settings =
        GetGIDebugTextureSettings(kind, GetGraphicsCaps().supportsTextureFormat[22], gamma);
    materials.texture->SetTexture(Named("_MainTex"), texture);
    materials.texture->SetFloat(Named("_StaticUV1"), settings.staticUV1);
    materials.texture->SetVector(Named("_Decode_HDR"), Vector4f(settings.decode, 1.0f, 0.0f, 0.0f));
    materials.texture->SetFloat(Named("_ConvertToLinearSpace"), settings.convertToLinear);
    // The identity value shows the whole texture. DrawUVLayout replaces it later with the scale
    // and offset of the object it draws.
    SetLightmapVectors(*device, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    channels = materials.texture->SetPass(0, *globals);
    if (channels >= 0)
        DrawUnitQuad(*device, channels);
    // The material is kept for the life of the process, so the texture is taken out again to avoid
    // holding on to one that may be destroyed later.
    materials.texture->SetTexture(Named("_MainTex"), nullptr);

    // The inner viewport is still set, so the layout lands exactly over the texture just drawn.
    if (scale > 0.0f && materials.uvLayout != nullptr)
    {
        if (renderer != nullptr)
            DrawRendererUVLayout(*device, *materials.uvLayout, *globals, *renderer);
        else if (terrain != nullptr)
            DrawTerrainUVLayout(*device, *materials.uvLayout, *globals, *terrain);
    }

    // The early returns all come before the state was changed, so each path that replaced the
    // viewport and matrices reaches this restore.
    device->SetViewport(&viewport);
    saved.Restore();
}
