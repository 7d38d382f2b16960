/*
 * Builds one frame as plain data and writes it to a binary file: program sources, then textures,
 * then draws in the order they are to be drawn. The Add functions fill Draw records from engine
 * objects made on the spot (primitive meshes, terrain, laid-out text), and the pixels those draws
 * sample go into fixed picture slots. Draws refer to programs and textures by enum index, so the
 * enums, the arrays they index and the file order have to agree. WriteFirstFramePeerInput sets up
 * the type system first, runs the steps, destroys the engine objects and opens the output only if
 * each step succeeded. By then the draws and pictures hold their own copies, so nothing written
 * depends on a live object.
 */
#include "bench/FirstFramePeerInput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Landscape/Terrain/Heightmap.h"
#include "Runtime/Landscape/Terrain/SplatDatabase.h"
#include "Runtime/Landscape/Terrain/SplatMaterials.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TerrainIndexLists.h"
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"
#include "Runtime/Media/Video/VideoMediaDecoder.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/FontFaces.h"
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"
#include "Runtime/UserInterface/Text/TextGenerator.h"
#include "Tools/DataFolder/BuiltinResourceFile.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/DataFolder/TerrainComposer.h"
#include "Tools/SerializedFile/BuiltinMeshes.h"
#include "Tools/ShaderWriter/SampleShaders.h"

namespace fs = std::filesystem;

namespace
{
// The frame's programs, in the order the input lists them.
enum ProgramIndex : uint32_t
{
    // These values index the programs array in WriteFirstFramePeerInput and are written into each
    // draw. Inserting or moving an entry means changing that array's initialisers in the same way,
    // or draws will use the wrong program.
    kUnlitColor,
    kLitColor,
    kSky,
    kTree,
    kTerrainSplat,
    kVideo,
    kFontText,
    kUIDefault,
    kGUIBlit,
    kProgramCount
};

// FirstFramePeer's draw state bits.
constexpr uint32_t kCull = 1, kBlend = 2, kDepthTest = 4, kDepthWrite = 8;
// 1 | 4 | 8 = 13: culled, depth tested and depth written, with no blending. It is the default
// state of a Draw, so a step that needs something else has to set it.
constexpr uint32_t kOpaque = kCull | kDepthTest | kDepthWrite;
constexpr uint32_t kScreenWidth = 1024;

// The textures, in the order the input lists them.
enum TextureIndex : uint32_t
{
    // Each value is a slot in the pictures vector and also the number a sampler entry stores. The
    // vector is sized by kTextureCount up front, so the steps can fill their slots in whatever
    // order they run.
    kTerrainControl,
    kTerrainLayer,
    kVideoFrame,
    kGlyphAtlas,
    kButton,
    kTextureCount
};

// Written to the file as raw memory, 13 floats or 52 bytes each. Adding, resizing or reordering a
// member changes the file format; the static_assert in WriteFirstFramePeerInput catches only a
// change of size.
struct Vertex
{
    float position[3] = {};
    float normal[3] = {};
    // Three components because the sky stores a direction here. Draws with ordinary texture
    // coordinates fill the first two and leave the third at 0.
    float uv[3] = {};
    // Opaque white unless a text step overwrites it, so meshes without vertex colours still carry
    // a defined colour.
    float color[4] = {1, 1, 1, 1};
};

// A named shader value. The number of floats must be a multiple of four, because PutDraw writes
// the length as a count of four-float groups.
struct Uniform
{
    std::string name;
    std::vector<float> values;
};

// One draw call with its own copy of geometry, texture bindings and uniforms. The functions that
// fill it append vertices, and their indices count from 0, so they expect a draw that starts out
// empty.
struct Draw
{
    uint32_t program = kLitColor;
    uint32_t state = kOpaque;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // Pairs of sampler name and TextureIndex value.
    std::vector<std::pair<std::string, uint32_t>> samplers;
    std::vector<Uniform> uniforms;
};

// Pixels in rows, width * height of them, with no padding between rows. The filter stays 1 except
// for the button texture, which sets 0.
struct Picture
{
    uint32_t width = 0, height = 0, filter = 1;
    std::vector<ColorRGBA32> texels;
};

// The sample's camera at (0, 1, -10) looking along +z, 60 degrees
// vertically, 0.3 to 1000, over the headless 1024 x 768 drawable.
constexpr float kFar = 1000.0f, kNear = 0.3f, kFocal = 1.0f / 0.57735f, kAspect = 1024.0f / 768.0f;
const std::vector<float> kViewProjection = {kFocal / kAspect,
                                            0,
                                            0,
                                            0,
                                            0,
                                            kFocal,
                                            0,
                                            0,
                                            0,
                                            0,
                                            (kFar + kNear) / (kFar - kNear),
                                            1,
                                            0,
                                            -kFocal,
                                            (kFar + kNear) / (kFar - kNear) * 10.0f - 2 * kFar* kNear / (kFar - kNear),
                                            10};
// Also baked into kViewProjection, as the -kFocal and 10 terms of its last column. Moving the
// camera means changing both, or the terrain patches and the sky would be chosen for a different
// viewpoint than the one drawn.
const Vector3f kCameraPosition(0, 1, -10);
constexpr float kCameraFieldOfView = 60.0f, kScreenHeight = 768.0f;

// Reads exactly four floats from the pointer, so the caller's array must have at least that many.
std::vector<float> Four(const float* values)
{
    return std::vector<float>(values, values + 4);
}

// The directional light's direction towards it (the light's "rotation 50
// -30 0" applied to its backward axis, as the composer turns degrees into a
// rotation) and colour times intensity 1; the ambient the render settings
// give shaders by default: half their sky colour.
std::vector<float> LightDirection()
{
    constexpr float kDegrees = 3.14159265358979323846f / 180.0f;
    const Quaternionf rotation = EulerToQuaternion(Vector3f(50 * kDegrees, -30 * kDegrees, 0), kOrderZXY);
    const Vector3f towards = RotateVectorByQuat(rotation, Vector3f(0, 0, -1));
    // The fourth component is 0 because this is a direction and not a position.
    return {towards.x, towards.y, towards.z, 0};
}

// The same full set goes to unlit, lit, sky, tree, terrain and video draws alike, whether or not a
// program uses each value. Only the world matrix and the colour differ between calls; the camera
// and light are fixed for the frame.
std::vector<Uniform> LitUniforms(const Matrix4x4f& world, const ColorRGBA& color)
{
    const float lightColor[4] = {1, 0.96f, 0.84f, 1}, ambient[4] = {0.212f * 0.5f, 0.227f * 0.5f, 0.259f * 0.5f, 0.5f},
                rgba[4] = {color.r, color.g, color.b, color.a};
    return {{"hlslcc_mtx4x4sorvi_ObjectToWorld", std::vector<float>(world.m_Data, world.m_Data + 16)},
            {"hlslcc_mtx4x4sorvi_MatrixVP", kViewProjection},
            {"_Color", Four(rgba)},
            {"_WorldSpaceLightPos0", LightDirection()},
            {"_LightColor0", Four(lightColor)},
            {"glstate_lightmodel_ambient", Four(ambient)}};
}

// Returns the code stored for the vertex stage of the first pass, in its first variant. No other
// stage is looked up, so that one string is what the file carries for the whole program.
std::string GLCoreProgram(const ShaderText& text)
{
    const ShaderPassText& pass = text.subShaders.at(0).passes.at(0);
    return pass.stages[kShaderStageVertex].at(0).programs.at(kShaderPlatformGLCore).code;
}

// A built-in primitive's vertices (the texture coordinate its first UV set,
// or for the sky its normal: the direction the sky program colours by).
bool PrimitiveDraw(const char* name, bool normalAsUV, Draw& draw)
{
    Mesh* mesh = Object::Produce<Mesh>();
    if (mesh == nullptr || !BuildBuiltinPrimitiveMesh(name, *mesh))
        return false;
    DynamicArray<Vector3f> positions(kMemTempAlloc);
    mesh->ExtractPositions(positions);
    const ChannelCursor<Vector3f> normals = mesh->GetNormalCursor();
    const ChannelCursor<Vector2f> uvs = mesh->GetUVCursor();
    // Vertices are appended below but indices are assigned unshifted, so draw must arrive without
    // vertices for the indices to point at the right ones.
    DynamicArray<uint32_t> indices(kMemTempAlloc);
    // Normals are required, while texture coordinates are optional. If the normals or the indices
    // are missing, ok is false, the copy loop does not run and the caller gets false with no
    // vertices added.
    const bool ok = normals.pointer != nullptr && mesh->GetIndices(indices, 0);
    for (size_t v = 0; ok && v < positions.Size(); ++v)
    {
        Vertex vertex;
        const Vector3f& n = normals[v];
        for (int k = 0; k < 3; ++k)
        {
            vertex.position[k] = positions[v][k];
            vertex.normal[k] = n[k];
            // With normalAsUV all three components of the normal are copied. Otherwise k = 0 and 1
            // take the mesh's coordinates, or 0 if it has none, and k = 2 is 0.
            vertex.uv[k] = normalAsUV ? n[k] : (uvs.pointer != nullptr && k < 2 ? uvs[v][k] : 0.0f);
        }
        draw.vertices.push_back(vertex);
    }
    draw.indices.assign(indices.begin(), indices.end());
    // The mesh was only a source. Positions, normals, coordinates and indices have been copied
    // into the draw by now, and this line is reached whether ok is true or false.
    DestroyObjectInstance(mesh);
    return ok;
}

// Sample.game's terrain "Hills", as the composer makes its data.
ComposedTerrain Hills()
{
    ComposedTerrain hills;
    hills.name = "Hills";
    hills.resolution = 129;
    hills.size[0] = 40;
    hills.size[1] = 6;
    hills.size[2] = 40;
    hills.heightFormula = "0.3 + 0.12 * sin(x * 12) * cos(z * 9)";
    ComposedTerrain::Layer layer;
    layer.color = {0.3f, 0.62f, 0.2f, 1};
    layer.tileSize[0] = layer.tileSize[1] = 10;
    hills.layers.push_back(layer);
    const float trees[6][4] = {{0.175f, 0.2f, 1.2f, 1.6f}, {0.25f, 0.275f, 1.2f, 1.8f}, {0.35f, 0.175f, 1, 1.4f},
                               {0.65f, 0.175f, 1, 1.4f},   {0.725f, 0.25f, 1.2f, 1.8f}, {0.8f, 0.2f, 1.2f, 1.6f}};
    for (const auto& t : trees)
        hills.trees.push_back({0, t[0], t[1], t[2], t[3]});
    return hills;
}

// Shared by the patch selection, the patches' world matrix and the tree positions, which must
// agree for the trees to stand on the drawn ground.
const Vector3f kHillsPosition(-20, -3, 5);

// Copies mip level 0 into memory owned by the picture, so the texture may be destroyed afterwards.
// The texels are sized first because GetPixels32 is handed a bare pointer and a count.
Picture PixelsOf(Texture2D& texture)
{
    Picture picture;
    picture.width = uint32_t(texture.GetDataWidth());
    picture.height = uint32_t(texture.GetDataHeight());
    picture.texels.resize(size_t(picture.width) * picture.height);
    texture.GetPixels32(0, picture.texels.data(), int(picture.texels.size()));
    return picture;
}

// The terrain's patches as its renderer picks them for frame 1's camera
// (the Terrain's default pixel error 5, no LOD limit, splat distance 1000:
// every patch near), each drawn with the splat program; and its trees, the
// Pine capsule at each instance's foot, scaled by its width and height.
bool AddTerrain(std::vector<Draw>& draws, std::vector<Picture>& pictures, std::vector<Object*>& made)
{
    const ComposedTerrain hills = Hills();
    ComposedTerrainContext context;
    // Called back while the terrain data is built. Each call overwrites the one kTerrainLayer
    // slot, which fits because Hills has a single layer; a second layer would need a slot and a
    // sampler of its own.
    context.solidTexture = [&](const ColorRGBA& color)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture->SetPixel(0, x, y, color);
        // Handed to the made list, which WriteFirstFramePeerInput destroys once the draws have
        // been collected.
        made.push_back(texture);
        pictures[kTerrainLayer] = PixelsOf(*texture);
        return texture;
    };
    // The trees are seated below as the tree database seats them, so the data
    // is made without them and needs no prototype object.
    context.findObject = [](const std::string&) -> GameObject* { return nullptr; };
    context.add = [&](Object* object) { made.push_back(object); };
    // Only the copy loses its trees; the loop at the end of this function still reads them from
    // hills.
    ComposedTerrain bare = hills;
    bare.trees.clear();
    std::string error;
    TerrainData* data = BuildComposedTerrain(bare, context, error);
    if (data == nullptr)
        return false;
    Texture2D* control = data->GetSplatDatabase().GetAlphamapTexture(0);
    if (control == nullptr)
        return false;
    pictures[kTerrainControl] = PixelsOf(*control);

    const Heightmap& heights = data->GetHeightmap();
    TerrainRenderer renderer(data->GetInstanceID(), heights.GetLevels(), kHillsPosition);
    renderer.SetupForView(kCameraPosition, kNear, kCameraFieldOfView, kScreenHeight, 0, 5.0f, 1000.0f);
    // This has to come between the view setup and the loop: the loop reads each node's state to
    // decide what is drawn and asks for its edge mask.
    renderer.EnforceNeighborConstraint(renderer.GetRoot());
    const SplatPrototype& layer = data->GetSplatDatabase().GetSplatPrototypes().at(0);
    Vector2f scale, offset;
    ComputeSplatTiling(layer, hills.size[0], hills.size[2], scale, offset);
    // Packed as scale in the first two components and offset in the last two, for the _Splat0_ST
    // uniform below.
    const float splatST[4] = {scale.x, scale.y, offset.x, offset.y};
    Matrix4x4f world;
    world.SetTranslate(kHillsPosition);
    // One interleaved buffer, refilled for each drawn patch. A vertex takes kStride bytes with its
    // position at offset 0, and the normal and texture coordinate at their own offsets.
    std::vector<uint8_t> block(TerrainRenderer::kStride * TerrainIndexLists::kPatchVertexCount);
    for (QuadTreeNode& node : renderer.GetNodes())
    {
        if (node.state != QuadTreeNode::kDrawn)
            continue;
        Draw draw;
        draw.program = kTerrainSplat;
        renderer.FillPatchVertices(block.data(), block.data() + TerrainRenderer::kNormalOffset,
                                   block.data() + TerrainRenderer::kTexCoordOffset, TerrainRenderer::kStride, node.x,
                                   node.y, node.level);
        for (int v = 0; v < TerrainIndexLists::kPatchVertexCount; ++v)
        {
            Vertex vertex;
            const uint8_t* at = block.data() + v * TerrainRenderer::kStride;
            // The buffer is plain bytes, so the floats are copied out rather than read through a
            // cast. Twelve bytes are three floats; the texture coordinate is eight bytes, so the
            // third uv component keeps its 0.
            std::memcpy(vertex.position, at, 12);
            std::memcpy(vertex.normal, at + TerrainRenderer::kNormalOffset, 12);
            std::memcpy(vertex.uv, at + TerrainRenderer::kTexCoordOffset, 8);
            draw.vertices.push_back(vertex);
        }
        const int mask = renderer.ComputeEdgeMask(node);
        // A negative mask cannot index the triangle lists, so 15 stands in for it. The chosen
        // 16-bit indices are widened to 32 bits by the assign below, since a Draw stores uint32_t.
        const std::vector<uint16_t>& triangles = TerrainIndexLists::GetTriangles(mask < 0 ? 15 : mask);
        draw.indices.assign(triangles.begin(), triangles.end());
        draw.samplers = {{"_Control", kTerrainControl}, {"_Splat0", kTerrainLayer}};
        draw.uniforms = LitUniforms(world, ColorRGBA(1, 1, 1, 1));
        draw.uniforms.push_back({"_Splat0_ST", Four(splatST)});
        draws.push_back(std::move(draw));
    }

    // The capsule is built once and copied for each tree; only the matrix differs between the
    // copies.
    Draw pine;
    if (!PrimitiveDraw("New-Capsule.fbx", false, pine))
        return false;
    for (const ComposedTerrain::Tree& tree : hills.trees)
    {
        // Dividing by the heightmap's vertical scale gives a fraction, which the next statement
        // multiplies by the terrain's own height of 6. A fraction of 0.3 puts the foot at -3 + 0.3
        // * 6 = -1.2.
        const float ground = heights.GetInterpolatedHeight(tree.x, tree.z) / heights.GetScale().y;
        // Tree x and z are fractions of the terrain's size, so an x of 0.175 lands at -20 + 0.175
        // * 40 = -13.
        const Vector3f foot =
            kHillsPosition + Vector3f(tree.x * hills.size[0], ground * hills.size[1], tree.z * hills.size[2]);
        Matrix4x4f matrix;
        // Width scales both horizontal axes, which keeps the trunk round, and height scales only
        // y.
        matrix.SetTRS(foot, Quaternionf::Identity(), Vector3f(tree.width, tree.height, tree.width));
        Draw draw = pine;
        draw.program = kTree;
        draw.uniforms = LitUniforms(matrix, ColorRGBA(0.12f, 0.4f, 0.16f, 1));
        draws.push_back(std::move(draw));
    }
    return true;
}

// The objects Sample.game places, where the scene places them, with their
// materials' programs and colours.
bool AddObjects(std::vector<Draw>& draws)
{
    // One row per object in the table below. The yaw is in degrees and is turned into radians when
    // the matrix is built, so 45 becomes about 0.785.
    struct Placed
    {
        const char* mesh;
        uint32_t program;
        ColorRGBA color;
        Vector3f position;
        float yaw;
        Vector3f scale;
    };
    const Vector3f one(1, 1, 1);
    // The materials Orange, Grey and Screen (white over the video's texture).
    const ColorRGBA orange(1, 0.5f, 0.2f, 1), grey(0.8f, 0.8f, 0.8f, 1), white(1, 1, 1, 1);
    const Placed placed[] = {{"Cube.fbx", kUnlitColor, orange, Vector3f(-2, 0, 0), 45, one},
                             {"New-Sphere.fbx", kLitColor, grey, Vector3f(0, 0, 0), 0, one},
                             {"New-Capsule.fbx", kLitColor, grey, Vector3f(2, 0, 0), 0, one},
                             {"Cube.fbx", kLitColor, grey, Vector3f(0, -1.5f, 2), 0, Vector3f(10, 1, 10)},
                             {"New-Sphere.fbx", kLitColor, grey, Vector3f(0, 3, 2), 0, one},
                             {"New-Capsule.fbx", kUnlitColor, orange, Vector3f(-3, -1, -2), 0, one},
                             {"Cube.fbx", kLitColor, grey, Vector3f(4, 5, 0), 0, one},
                             {"Cube.fbx", kLitColor, grey, Vector3f(4, 2, 0), 0, Vector3f(3, 1, 1)},
                             {"Cube.fbx", kLitColor, grey, Vector3f(-4, -0.9f, 0), 0, Vector3f(2, 0.2f, 1)},
                             {"Cube.fbx", kVideo, white, Vector3f(6.5f, 5.2f, 0), 0, Vector3f(1.2f, 1.2f, 0.05f)}};
    for (const Placed& p : placed)
    {
        Draw draw;
        // The mesh is rebuilt for each row, even for repeated shapes, so each draw owns its
        // geometry. One failure ends the step with false.
        if (!PrimitiveDraw(p.mesh, false, draw))
            return false;
        draw.program = p.program;
        Matrix4x4f world;
        world.SetTRS(p.position, EulerToQuaternion(Vector3f(0, p.yaw * 0.0174532925f, 0), kOrderZXY), p.scale);
        draw.uniforms = LitUniforms(world, p.color);
        if (p.program == kVideo)
        {
            // Scale 1 and offset 0, so the video frame covers each face exactly as the cube's own
            // coordinates lay it out.
            const float st[4] = {1, 1, 0, 0};
            draw.samplers = {{"_MainTex", kVideoFrame}};
            draw.uniforms.push_back({"_MainTex_ST", Four(st)});
        }
        draws.push_back(std::move(draw));
    }
    return true;
}

// The sky after the opaque objects: a sphere around the camera seen from
// inside (its winding turned, as the sky draws without culling), depth
// tested and not written.
bool AddSky(std::vector<Draw>& draws)
{
    Draw sky;
    if (!PrimitiveDraw("New-Sphere.fbx", true, sky))
        return false;
    // Swapping the last two corners turns (0, 1, 2) into (0, 2, 1), which reverses the facing.
    // Testing i + 2 against the size also keeps an empty or incomplete list from being read past
    // its end.
    for (size_t i = 0; i + 2 < sky.indices.size(); i += 3)
        std::swap(sky.indices[i + 1], sky.indices[i + 2]);
    sky.program = kSky;
    // Replaces the default state as a whole, so culling, blending and depth writes are all off.
    sky.state = kDepthTest;
    Matrix4x4f world;
    // Centred on the camera, so the view direction alone decides which part of the sphere a pixel
    // shows.
    world.SetTRS(kCameraPosition, Quaternionf::Identity(), Vector3f(900, 900, 900));
    sky.uniforms = LitUniforms(world, ColorRGBA(1, 1, 1, 1));
    draws.push_back(std::move(sky));
    return true;
}

// The video clip "Loop" as the composer writes it (two seconds of 64 x 64
// VP8 frames at 30 a second, blue then yellow), its first frame decoded by
// the engine's WebM decoder into RGBA.
bool VideoFirstFrame(const fs::path& folder, Picture& picture)
{
    ComposedMovie clip;
    clip.name = "Loop";
    clip.seconds = 2;
    clip.framesPerSecond = 30;
    clip.width = clip.height = 64;
    clip.colors = {MediaTestColor{0, 0, 255}, MediaTestColor{255, 255, 0}};
    const fs::path path = folder / "Loop.webm";
    {
        // The enclosing block closes the stream before the decoder opens the same path, so the
        // bytes are flushed to disk by then.
        const std::vector<uint8_t> bytes = MakeComposedVideoClipBytes(clip);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            return false;
    }
    std::unique_ptr<VideoMediaDecoder> decoder(OpenVideoMediaByPath(path.c_str()));
    Image image(clip.width, clip.height, kTexFormatRGBA32);
    // The null test comes first, so a decoder that could not be opened counts as a failed decode,
    // and the file is still removed before the function returns.
    const bool decoded = decoder != nullptr && decoder->DecodeNextRGBA(&image, nullptr);
    // Released before the file is deleted, because some platforms refuse to remove a file that is
    // still open.
    decoder.reset();
    fs::remove(path);
    if (!decoded)
        return false;
    picture.width = uint32_t(clip.width);
    picture.height = uint32_t(clip.height);
    // Copied one row at a time, because an image's rows need not be adjacent in memory while a
    // Picture's must be. The result is 64 * 64 = 4096 texels.
    for (int y = 0; y < clip.height; ++y)
    {
        const ColorRGBA32* row = reinterpret_cast<const ColorRGBA32*>(image.GetRowPtr(y));
        picture.texels.insert(picture.texels.end(), row, row + clip.width);
    }
    return true;
}

// Pixel-space projections: the immediate-mode GUI's, y down from the top
// left, and the overlay canvas's, y up from the bottom left.
std::vector<float> PixelProjection(bool yDown)
{
    // The matrix below is stored by columns. Pixel x 0 maps to -1 and 1024 to 1. With yDown, y 0
    // maps to 1 and 768 to -1; without it the two ends are swapped.
    const float w = float(kScreenWidth), h = kScreenHeight, sy = yDown ? -2.0f / h : 2.0f / h;
    return {2.0f / w, 0, 0, 0, 0, sy, 0, 0, 0, 0, -1, 0, -1, yDown ? 1.0f : -1.0f, 0, 1};
}

// The unlit counterpart of LitUniforms. The projection is a parameter because the title text
// stands in the world and passes kViewProjection, while the overlay draws pass a pixel projection.
std::vector<Uniform> ScreenUniforms(const Matrix4x4f& world, const std::vector<float>& projection)
{
    const float white[4] = {1, 1, 1, 1};
    return {{"hlslcc_mtx4x4sorvi_ObjectToWorld", std::vector<float>(world.m_Data, world.m_Data + 16)},
            {"hlslcc_mtx4x4sorvi_MatrixVP", projection},
            {"_Color", Four(white)}};
}

// A laid-out text mesh's quads (positions, colours, first UV set).
void TextVertices(Mesh& mesh, Draw& draw)
{
    DynamicArray<Vector3f> positions(kMemTempAlloc);
    mesh.ExtractPositions(positions);
    DynamicArray<ColorRGBA32> colors(kMemTempAlloc);
    mesh.GetColors32(colors);
    const ChannelCursor<Vector2f> uvs = mesh.GetUVCursor();
    for (size_t v = 0; v < positions.Size(); ++v)
    {
        Vertex vertex;
        for (int k = 0; k < 3; ++k)
            vertex.position[k] = positions[v][k];
        if (uvs.pointer != nullptr)
            vertex.uv[0] = uvs[v].x, vertex.uv[1] = uvs[v].y;
        // A mesh may have fewer colours than positions, or none; the remaining vertices keep the
        // default white. The bytes are scaled so that 255 becomes 1.
        if (v < colors.Size())
        {
            const ColorRGBA32& c = colors[v];
            const float color[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
            std::memcpy(vertex.color, color, sizeof(color));
        }
        draw.vertices.push_back(vertex);
    }
    // The submeshes' indices are joined into one list without an offset. That holds only while
    // this mesh's vertices are the first in the draw.
    for (size_t subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
    {
        DynamicArray<uint32_t> indices(kMemTempAlloc);
        if (mesh.GetIndices(indices, subMesh))
            draw.indices.insert(draw.indices.end(), indices.begin(), indices.end());
    }
}

// The built-in font as the built-in resources make it: DejaVu Sans, dynamic,
// at size 16, with its own atlas.
Font* MakeBuiltinFont(std::vector<Object*>& made)
{
    std::ifstream file(kBuiltinFontSourcePath, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A missing or unreadable font file shows up here as an empty buffer and makes the text step
    // fail.
    if (bytes.empty())
        return nullptr;
    Texture2D* atlas = Object::Produce<Texture2D>();
    atlas->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1);
    // Recorded before the font that uses it. The made list is destroyed back to front, so the font
    // goes first and its atlas after it.
    made.push_back(atlas);
    Font* font = Object::Produce<Font>();
    made.push_back(font);
    font->Reset();
    font->SetFontSize(16);
    font->SetTexture(atlas);
    FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = kDynamicFontConvertCase;
    impl.m_FontNames = {String("Arial")};
    impl.SetFontData(bytes.data(), bytes.size());
    // Comes after the size, texture, names and font data have been set, so that the font wakes up
    // with its full configuration.
    font->OnCreatedOrLoaded(kAwakeModeLoaded);
    return font;
}

// The key stores pointers to the characters and the font rather than copies. The caller has to
// keep the text vector alive while the key is in use, so a temporary vector must not be stored
// behind a key.
GeneratedTextKey TextKey(const std::vector<uint16_t>& text, Font& font, int32_t anchor)
{
    GeneratedTextKey key;
    key.text = text.data();
    key.length = text.size();
    key.font = &font.GetImpl();
    key.anchor = anchor;
    return key;
}

// The immediate-mode GUI's text in a style's padded rect: the skin's white,
// its content placed in the rect by the style's alignment, laid out as the
// text layer does at the content's anchored offset.
bool GUIText(Font& font, const char* ascii, int32_t anchor, const Rectf& padded, Draw& draw)
{
    // Each char becomes one 16-bit unit, which is right only for plain ASCII text.
    const std::vector<uint16_t> text(ascii, ascii + std::strlen(ascii));
    GeneratedTextKey key = TextKey(text, font, anchor);
    key.alignment = 3;
    key.tabSize = 16.0f;
    key.pixelCorrect = true;
    // The result is not deleted by this function; AddTexts drops the generated texts together once
    // both layout passes are over.
    GeneratedText* generated = GetGeneratedText(key);
    if (generated == nullptr || generated->GetMesh() == nullptr)
        return false;
    const Vector2f size(generated->GetWidth(), generated->GetHeight());
    // The skin's styles keep the default image position; the content has no image.
    const Rectf rect =
        LayOutGUIContent(padded, Vector2f(0, 0), size, GUIStyleData().m_ImagePosition, anchor, Vector2f(0, 0)).textRect;
    const Vector2f offset = generated->GetAnchoredOffset(rect);
    Matrix4x4f place;
    // The mesh stays in its own layout coordinates and the matrix moves it into the rect, in
    // pixels with y down to match PixelProjection(true).
    place.SetTranslate(Vector3f(offset.x, offset.y, 0));
    draw.program = kFontText;
    draw.state = kBlend;
    TextVertices(*generated->GetMesh(), draw);
    draw.samplers = {{"_MainTex", kGlyphAtlas}};
    draw.uniforms = ScreenUniforms(place, PixelProjection(true));
    return true;
}

// The Title's text mesh: "Sorvi Sample" at (0, 2.5, 0), anchored in its
// middle, character size 0.1, in the font's material.
bool TitleText(Font& font, Draw& draw)
{
    const char* ascii = "Sorvi Sample";
    const std::vector<uint16_t> text(ascii, ascii + std::strlen(ascii));
    GeneratedText* generated = GetGeneratedText(TextKey(text, font, 4));
    if (generated == nullptr || generated->GetMesh() == nullptr)
        return false;
    const float w = generated->GetWidth(), h = generated->GetHeight();
    const Vector2f origin = generated->GetAnchoredOffset(Rectf(0, 0, -w, 2 * h));
    const float k = 0.1f * font.GetImpl().GetPixelScale();
    Matrix4x4f local, world, place;
    // The anchor offset is measured in text units, so it is scaled by k like the glyphs before it
    // becomes a translation in world units.
    local.SetTranslate(Vector3f(k * origin.x, k * origin.y, 0));
    // The negative y scale turns the text upright: its layout runs y down, as GUIText uses it, but
    // the world's y points up.
    local.Scale(Vector3f(k, -k, k));
    place.SetTranslate(Vector3f(0, 2.5f, 0));
    MultiplyMatrices4x4(place, local, world);
    draw.program = kFontText;
    // Depth tested, so nearer opaque objects hide the title, but without writing depth. Culling is
    // off.
    draw.state = kBlend | kDepthTest;
    TextVertices(*generated->GetMesh(), draw);
    draw.samplers = {{"_MainTex", kGlyphAtlas}};
    draw.uniforms = ScreenUniforms(world, kViewProjection);
    return true;
}

// SampleCaption's text: laid out by the script's text generator settings,
// moved down as the script moves it, on the overlay canvas whose origin is
// the middle of the screen, in the canvases' default material.
bool CaptionText(Font& font, Draw& draw)
{
    TextGenerationSettings settings;
    settings.text = String("Sorvi Player: overlay canvas");
    settings.font = &font.GetImpl();
    settings.color = ColorRGBA32(255, 217, 51, 255);
    // 768 / 32 = 24, which is above the minimum of 16, so the caption is laid out at size 24 in a
    // box of 480 by 48.
    const int32_t fontSize = std::max(16, int32_t(kScreenHeight) / 32);
    settings.fontSize = fontSize;
    settings.anchor = 4;
    settings.verticalOverflow = settings.horizontalOverflow = 1;
    settings.extents = Vector2f(float(fontSize * 20), float(fontSize * 2));
    settings.pivot = Vector2f(0.5f, 0.5f);
    TextGenerator generator;
    int32_t error = 0;
    generator.Populate(settings, error);
    if (!generator.IsPopulated())
        return false;
    // 384 - 24 * 0.875 = 363. Subtracted from a y that is 0 at mid-screen, it puts the caption's
    // centre 384 - 363 = 21 pixels above the bottom edge.
    const float down = kScreenHeight * 0.5f - float(fontSize) * 0.875f;
    const DynamicArray<UIVertex>& vertices = generator.GetVertices();
    const uint32_t corners[6] = {0, 1, 2, 2, 3, 0};
    // The generator's vertices are taken four to a quad. An incomplete group at the end is left
    // out, and an empty result adds nothing.
    for (size_t i = 0; i + 3 < vertices.Size(); i += 4)
    {
        // Pushed before the quad's own vertices, so the current vertex count is the quad's first
        // index. The second quad starts at 4 and gets 4, 5, 6, 6, 7, 4.
        for (uint32_t corner : corners)
            draw.indices.push_back(uint32_t(draw.vertices.size()) + corner);
        for (size_t c = 0; c < 4; ++c)
        {
            const UIVertex& in = vertices[i + c];
            Vertex vertex;
            vertex.position[0] = in.position.x;
            vertex.position[1] = in.position.y - down;
            vertex.position[2] = in.position.z;
            vertex.uv[0] = in.uv0.x;
            vertex.uv[1] = in.uv0.y;
            const float color[4] = {in.color.r / 255.0f, in.color.g / 255.0f, in.color.b / 255.0f, in.color.a / 255.0f};
            std::memcpy(vertex.color, color, sizeof(color));
            draw.vertices.push_back(vertex);
        }
    }
    Matrix4x4f centre;
    // Moves the canvas origin to pixel (512, 384), the middle of the screen, with y up as
    // PixelProjection(false) expects.
    centre.SetTranslate(Vector3f(float(kScreenWidth) * 0.5f, kScreenHeight * 0.5f, 0));
    draw.program = kUIDefault;
    draw.state = kBlend;
    draw.samplers = {{"_MainTex", kGlyphAtlas}};
    draw.uniforms = ScreenUniforms(centre, PixelProjection(false));
    // An alpha-only texture samples as white plus its coverage.
    const float sampleAdd[4] = {1, 1, 1, 0};
    // AddTexts stores atlas texels as (0, 0, 0, a), so adding (1, 1, 1, 0) gives (1, 1, 1, a).
    draw.uniforms.push_back({"_TextureSampleAdd", Four(sampleAdd)});
    return true;
}

// The skin's button background (8 x 8: grey 0.4 inside a frame of 0.6 of
// that, point filtered) drawn over (10, 10, 120, 30) in nine parts by its
// 3-texel border, as the GUI draws a bordered background.
Picture ButtonTexture()
{
    Picture picture;
    picture.width = picture.height = 8;
    picture.filter = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool frame = x == 0 || y == 0 || x == 7 || y == 7;
            const float grey = frame ? 0.4f * 0.6f : 0.4f;
            // Adding 0.5 rounds to the nearest byte: the inside is 0.4 * 255 = 102 and the frame
            // is 0.24 * 255 = 61.2, stored as 61.
            const uint8_t v = uint8_t(grey * 255.0f + 0.5f);
            picture.texels.push_back(ColorRGBA32(v, v, v, 255));
        }
    return picture;
}

void ButtonBackground(Draw& draw)
{
    // The outer edges are the rect's sides and the inner ones lie 3 pixels in, so the corner parts
    // show their 3 x 3 texels at one texel per pixel. The middle part stretches the 2 x 2 texels
    // between 3/8 and 5/8 over 114 x 24 pixels.
    const float xs[4] = {10, 13, 127, 130}, ys[4] = {10, 13, 37, 40};
    // The v values fall as the row grows, because screen y runs down from the top edge while the
    // texture's top edge is at v = 1.
    const float us[4] = {0, 3.0f / 8, 5.0f / 8, 1}, vs[4] = {1, 5.0f / 8, 3.0f / 8, 0};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const uint32_t first = uint32_t(draw.vertices.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                // The comparisons add 0 or 1, so corners 0 to 3 go round the part. For row 0 and
                // column 0 they are (10, 10), (13, 10), (13, 13) and (10, 13).
                const int i = column + (corner == 1 || corner == 2), j = row + (corner >= 2);
                Vertex vertex;
                vertex.position[0] = xs[i];
                vertex.position[1] = ys[j];
                vertex.uv[0] = us[i];
                vertex.uv[1] = vs[j];
                draw.vertices.push_back(vertex);
            }
            for (uint32_t corner : {0u, 1u, 2u, 2u, 3u, 0u})
                draw.indices.push_back(first + corner);
        }
    Matrix4x4f identity;
    identity.SetIdentity();
    draw.program = kGUIBlit;
    draw.state = kBlend;
    draw.samplers = {{"_MainTex", kButton}};
    draw.uniforms = ScreenUniforms(identity, PixelProjection(true));
}

// The frame's texts in one built-in font, rasterised by the engine's font
// code: laid out twice, so that every glyph is in the atlas before the
// quads that are kept point into it.
bool AddTexts(std::vector<Draw>& transparent, std::vector<Draw>& overlay, std::vector<Picture>& pictures,
              std::vector<Object*>& made)
{
    // The text module is started only if it is not running yet, and stopped at the end only in
    // that case, so a caller's running module is left alone.
    const bool started = GetFreeTypeLibrary() == nullptr;
    if (started)
        StartTextModule();
    Font* font = MakeBuiltinFont(made);
    bool ok = font != nullptr;
    for (int pass = 0; ok && pass < 2; ++pass)
    {
        // Fresh draws for each pass. The text functions append, so without this the second pass
        // would add to the first pass's quads, whose atlas coordinates may be out of date.
        transparent.assign(1, Draw());
        overlay.assign(4, Draw());
        ok = TitleText(*font, transparent[0]) && CaptionText(*font, overlay[0]);
        // Goes into the slot before the button's label. Overlay draws blend without a depth test,
        // so their order in the list alone decides that "Press" lies on top of its background.
        ButtonBackground(overlay[1]);
        // The button's rect (10, 10, 120, 30) less a padding of 6 on the left and right and 3 at
        // the top and bottom gives (16, 13, 108, 24).
        ok = ok && GUIText(*font, "Press", 4, Rectf(16, 13, 108, 24), overlay[2]) &&
             GUIText(*font, "Sorvi Sample", 0, Rectf(10, 45, 200, 20), overlay[3]);
    }
    if (ok)
    {
        Texture2D* atlas = dynamic_cast<Texture2D*>(font->GetTexture());
        ok = atlas != nullptr;
        if (ok)
        {
            // Read only after both passes, when the atlas holds the glyphs that the kept quads
            // refer to.
            Picture& picture = pictures[kGlyphAtlas] = PixelsOf(*atlas);
            // Only the coverage in alpha is kept; colour is set to 0 whatever the texture returned
            // for it.
            for (ColorRGBA32& texel : picture.texels)
                texel = ColorRGBA32(0, 0, 0, texel.a);
        }
    }
    pictures[kButton] = ButtonTexture();
    // Runs on failure too. The generated texts are tied to this font through their keys, so they
    // go before the module stops and before the caller destroys the font.
    DropAllGeneratedTexts();
    if (started)
        StopTextModule();
    return ok;
}

// Writes the four bytes in the machine's own order, with no conversion, so the reader has to use
// the same byte order.
void Put(std::ofstream& out, uint32_t value)
{
    out.write(reinterpret_cast<const char*>(&value), 4);
}

// A byte count followed by the characters, with no terminator: "_Color" takes 4 + 6 = 10 bytes.
void PutText(std::ofstream& out, const std::string& text)
{
    Put(out, uint32_t(text.size()));
    out.write(text.data(), std::streamsize(text.size()));
}

// Each variable-length part is preceded by its count in elements, not bytes, so a reader can walk
// the record without offsets. The field order here is the format, and a reader has to follow it
// step by step.
void PutDraw(std::ofstream& out, const Draw& draw)
{
    Put(out, draw.program);
    Put(out, draw.state);
    Put(out, uint32_t(draw.vertices.size()));
    out.write(reinterpret_cast<const char*>(draw.vertices.data()),
              std::streamsize(draw.vertices.size() * sizeof(Vertex)));
    Put(out, uint32_t(draw.indices.size()));
    out.write(reinterpret_cast<const char*>(draw.indices.data()), std::streamsize(draw.indices.size() * 4));
    Put(out, uint32_t(draw.samplers.size()));
    for (const auto& [name, texture] : draw.samplers)
    {
        PutText(out, name);
        Put(out, texture);
    }
    Put(out, uint32_t(draw.uniforms.size()));
    for (const Uniform& uniform : draw.uniforms)
    {
        PutText(out, uniform.name);
        // Counts four-float vectors: a matrix of 16 floats is written as 4 and a colour as 1,
        // followed by the floats themselves.
        Put(out, uint32_t(uniform.values.size() / 4));
        out.write(reinterpret_cast<const char*>(uniform.values.data()), std::streamsize(uniform.values.size() * 4));
    }
}
} // namespace

bool WriteFirstFramePeerInput(const fs::path& path)
{
    static_assert(sizeof(Vertex) == 13 * 4, "FirstFramePeer reads 13 floats a vertex");
    // Has to run before the first Object::Produce below. A step that produces a new kind of object
    // needs its class registered here as well.
    SetUpTestTypeSystem(
        [](TypeRegistry& registry)
        {
            Mesh::RegisterClass(registry);
            Texture::RegisterClass(registry);
            Texture2D::RegisterClass(registry);
            TerrainData::RegisterClass(registry);
            Font::RegisterClass(registry);
        });
    // One entry per ProgramIndex value in the same order, since draws refer to a program by its
    // position here.
    const std::string programs[kProgramCount] = {
        GLCoreProgram(MakeUnlitColorShaderText("Sample/Unlit Color")),
        GLCoreProgram(MakeLitColorShaderText("Sample/Lit Color")),
        GLCoreProgram(MakeSkyShaderText("Sample/Sky")),
        GLCoreProgram(MakeTreeShaderText("Sample/Tree")),
        GLCoreProgram(MakeTerrainSplatShaderText("Nature/Terrain/Diffuse",
                                                 "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse")),
        GLCoreProgram(MakeUnlitTextureShaderText("Sample/Video")),
        GLCoreProgram(MakeFontShaderText()),
        GLCoreProgram(MakeUIDefaultShaderText("UI/Default")),
        GLCoreProgram(MakeGUIShaderText(GUIShaderKind::kBlit))};
    // Sized before the steps run, because they assign to their slots by index.
    std::vector<Picture> pictures(kTextureCount);
    std::vector<Draw> draws;
    std::vector<Object*> made;
    std::vector<Draw> transparent, overlay;
    // Opaque objects and terrain come first, then the sky, so the depth test can reject sky pixels
    // behind them. The chain stops at the first step that fails.
    bool ok = VideoFirstFrame(path.parent_path(), pictures[kVideoFrame]) && AddObjects(draws) &&
              AddTerrain(draws, pictures, made) && AddSky(draws) && AddTexts(transparent, overlay, pictures, made);
    // The texts are collected apart and appended here: the title blends over the finished scene,
    // and the overlay draws come last, on top of everything.
    for (std::vector<Draw>* later : {&transparent, &overlay})
        for (Draw& draw : *later)
            draws.push_back(std::move(draw));
    // Newest first, so an object goes before those it was built from, as with the font and its
    // atlas. This happens before the test of ok, so a failed step releases its recorded objects
    // too.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroyObjectInstance(*it);
    if (!ok)
        return false;
    // Opened only now, so a failed step leaves whatever is already at the path untouched.
    std::ofstream out(path, std::ios::binary);
    Put(out, kProgramCount);
    for (const std::string& program : programs)
        PutText(out, program);
    Put(out, kTextureCount);
    for (const Picture& picture : pictures)
    {
        Put(out, picture.width);
        Put(out, picture.height);
        Put(out, picture.filter);
        // The byte count assumes four bytes per texel. Only width and height precede the data, so
        // the texel count must equal their product.
        out.write(reinterpret_cast<const char*>(picture.texels.data()), std::streamsize(picture.texels.size() * 4));
    }
    Put(out, uint32_t(draws.size()));
    for (const Draw& draw : draws)
        PutDraw(out, draw);
    // A stream stays in its failed state, so this one test reports a file that could not be opened
    // as well as a write that failed on the way.
    return bool(out);
}
