/*
 * Turns 'realtime-gi' statements into the data files of one GI system and a LightmapSettings
 * object that maps renderers onto it. Parsing appends one surface per statement; Build later finds
 * each surface's object, makes a world-space quad of it, writes the files and only then makes the
 * settings. Inside Build the surfaces, quads and renderers run in parallel, so one index means the
 * same surface in all three. The hashes that tie files and mapping together come from the scene
 * path alone or with an object's name.
 */
#include "Tools/DataFolder/RealtimeGIComposer.h"

#include <cstring>
#include <filesystem>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Tools/GI/GIDataWriter.h"

namespace
{
// The position in this list is what a surface stores as its face, so the order must match the rows
// of kAxes in CubeFace.
constexpr const char* kFaces[] = {"+x", "-x", "+y", "-y", "+z", "-z"};

bool ReadInt(const std::string& word, int low, int high, int& out)
{
    // Digits only, so a sign is refused, and at most five of them, so std::stoi can neither throw
    // nor overflow.
    if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoi(word);
    return out >= low && out <= high;
}

bool ReadFloat(const std::string& word, float low, float high, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    // The whole word must be used up: "0.5x" stops at the x and fails. A NaN fails too, as both
    // comparisons with it are false.
    return !word.empty() && *end == '\0' && out >= low && out <= high;
}

// A 128-bit identity of a text: its bytes folded into four words.
Hash128 TextHash(const std::string& text)
{
    Hash128 hash;
    uint32_t h = 2166136261u;
    for (int word = 0; word < 4; ++word)
    {
        // The state is not reset between words, so each pass folds the whole text in again from
        // where the last one ended.
        for (char c : text)
            h = (h ^ uint8_t(c)) * 16777619u;
        h ^= uint32_t(word + 1) * 0x9E3779B9u;
        std::memcpy(hash.bytes + 4 * word, &h, 4);
    }
    return hash;
}

// Face f of the unit cube as the built-in cube lays its UVs: the corner at
// UV (0, 0), edgeU along u and edgeV against v, so that edgeU x edgeV is
// the outward normal and the output's rows run along v (flipped).
void CubeFace(int face, Vector3f& corner, Vector3f& edgeU, Vector3f& edgeV)
{
    // Per face: normal, u axis, v axis.
    static const float kAxes[6][3][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    const Vector3f n(kAxes[face][0][0], kAxes[face][0][1], kAxes[face][0][2]);
    const Vector3f u(kAxes[face][1][0], kAxes[face][1][1], kAxes[face][1][2]);
    const Vector3f v(kAxes[face][2][0], kAxes[face][2][1], kAxes[face][2][2]);
    // UV (0, 1): edgeV runs back to v = 0.
    corner = (n - u + v) * 0.5f;
    // For face 2 (+y) the normal is (0, 1, 0), u is (1, 0, 0) and v is (0, 0, 1). The corner is
    // then (-0.5, 0.5, 0.5), edgeU (1, 0, 0) and edgeV (0, 0, -1), whose cross product is the
    // normal again.
    edgeU = u;
    edgeV = v * -1.0f;
}

// The realtime lightmap reads the third UV set: a mesh without one takes
// its first set there (each cube face spans its whole output).
void GiveRealtimeLightmapUVs(GameObject& owner)
{
    MeshFilter* filter = owner.FindComponent<MeshFilter>();
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0, kUV2 = 1u << (kShaderChannelTexCoord0 + 2);
    // Does nothing without a mesh or a first UV set, and never overwrites a third set the mesh
    // already has. Otherwise the shared mesh itself is changed, not a copy for this object.
    if (mesh == nullptr || (mesh->GetChannelMask() & kUV0) == 0 || (mesh->GetChannelMask() & kUV2) != 0)
        return;
    const ChannelCursor<Vector2f> uv = mesh->GetUVCursor();
    std::vector<float> copy;
    // Collected in a vector of its own first, because the cursor reads from the mesh that SetUV is
    // about to change.
    for (uint32_t v = 0; v < mesh->GetVertexCount(); ++v)
        copy.insert(copy.end(), {uv[v].x, uv[v].y});
    mesh->SetUV(2, copy.data(), 2, mesh->GetVertexCount());
}

void Store(const Vector3f& value, float out[3])
{
    out[0] = value.x, out[1] = value.y, out[2] = value.z;
}
} // namespace

bool IsRealtimeGIStatement(const std::string& word)
{
    return word == "realtime-gi";
}

bool ParseRealtimeGIStatement(const std::vector<std::string>& words, ComposedRealtimeGI* gi, std::string& complaint)
{
    if (gi == nullptr)
    {
        complaint = "realtime GI before any scene";
        return false;
    }
    if (words.size() < 2)
    {
        complaint = "'realtime-gi' names an object";
        return false;
    }
    // Filled locally and appended only once every word is read, so a refused statement leaves the
    // scene's list as it was.
    ComposedGISurface surface;
    surface.object = words[1];
    bool ok = true;
    size_t i = 2;
    while (ok && i < words.size())
    {
        const std::string& key = words[i];
        // Counts the words after the key. A key with too few values matches no branch and ends in
        // the complaint; a key given twice keeps its last value.
        const size_t left = words.size() - i - 1;
        if (key == "face" && left >= 1)
        {
            ok = false;
            for (int f = 0; f < 6; ++f)
                if (words[i + 1] == kFaces[f])
                    surface.face = f, ok = true;
            i += 2;
        }
        else if (key == "output" && left >= 1)
            ok = ReadInt(words[i + 1], 1, 256, surface.output), i += 2;
        else if (key == "clusters" && left >= 1)
            ok = ReadInt(words[i + 1], 1, 32, surface.clusters), i += 2;
        else if (key == "sky" && left >= 1)
            ok = ReadFloat(words[i + 1], 0.0f, 1.0f, surface.sky), i += 2;
        else if (key == "albedo" && left >= 3)
        {
            for (int c = 0; c < 3 && ok; ++c)
                ok = ReadFloat(words[i + 1 + c], 0.0f, 1.0f, surface.albedo[c]);
            i += 4;
        }
        else
            ok = false;
    }
    if (!ok)
    {
        complaint = "'realtime-gi' takes face +x|-x|+y|-y|+z|-z, output <1..256>, clusters <1..32>, "
                    "albedo r g b and sky <0..1>";
        return false;
    }
    gi->surfaces.push_back(surface);
    return true;
}

std::string RealtimeGIFolderOfScene(const std::string& scenePath)
{
    // "Levels/Main.scene" gives "Levels/GI/Main": the extension goes and the separators are
    // forward slashes on every platform.
    const std::filesystem::path path(scenePath);
    return (path.parent_path() / "GI" / path.stem()).generic_string();
}

ComposedRealtimeGIObjects::~ComposedRealtimeGIObjects()
{
    // Still null when Build had no surfaces or failed, since the settings are made after its last
    // failure exit.
    if (m_Settings != nullptr)
        DestroyObjectInstance(m_Settings);
}

bool ComposedRealtimeGIObjects::Build(const ComposedRealtimeGI& gi, const std::string& scenePath,
                                      const std::string& dataFolder, const std::vector<GameObject*>& made,
                                      const std::function<void(Object*)>& add, std::string& error)
{
    if (gi.surfaces.empty())
        return true;
    std::vector<GIDataWriter::Quad> quads;
    std::vector<Renderer*> renderers;
    int32_t outputWidth = 0, outputHeight = 0;
    for (const ComposedGISurface& surface : gi.surfaces)
    {
        // The loop below does not stop at a match, so among objects of the same name the last one
        // made is taken.
        GameObject* owner = nullptr;
        for (GameObject* gameObject : made)
            if (surface.object == gameObject->GetName())
                owner = gameObject;
        Renderer* renderer =
            owner != nullptr ? ObjectCast<Renderer>(owner->FindComponentOfType(TypeOf<Renderer>())) : nullptr;
        if (renderer == nullptr)
        {
            error = "realtime GI: no renderer on '" + surface.object + "'";
            return false;
        }
        if (surface.output > 0)
            GiveRealtimeLightmapUVs(*owner);
        // The corner is moved as a point, the edges as vectors without the translation. A cube
        // scaled (10, 1, 10) at (0, -0.5, 0) has its +y face at corner (-5, 0, 5) with edges (10,
        // 0, 0) and (0, 0, -10).
        const Matrix4x4f world = owner->GetTransform()->GetLocalToWorldMatrix();
        Vector3f corner, edgeU, edgeV;
        CubeFace(surface.face, corner, edgeU, edgeV);
        GIDataWriter::Quad quad{};
        Store(world.MultiplyPoint3(corner), quad.corner);
        Store(world.MultiplyVector3(edgeU), quad.edgeU);
        Store(world.MultiplyVector3(edgeV), quad.edgeV);
        std::memcpy(quad.albedo, surface.albedo, sizeof(quad.albedo));
        // The same 16 bytes go into the quad here and into the renderer's instanceHash below, so
        // the two name one instance.
        const Hash128 instance = TextHash(scenePath + "/" + surface.object);
        std::memcpy(quad.materialGuid, instance.bytes, 16);
        quad.clustersU = quad.clustersV = surface.clusters;
        quad.outputWidth = quad.outputHeight = surface.output;
        quad.flipOutputV = true;
        quad.skyVisibility = surface.sky;
        // Outputs stand side by side in one row: widths add up, and the height is that of the
        // tallest. Outputs of 64 and 32 make a system of 96 x 64.
        outputWidth += surface.output;
        outputHeight = std::max(outputHeight, surface.output);
        quads.push_back(quad);
        renderers.push_back(renderer);
    }
    // The smallest power of two that holds the row in both directions: 96 x 64 needs 128. With no
    // outputs at all it stays 1.
    int32_t atlasSize = 1;
    while (atlasSize < std::max(outputWidth, outputHeight))
        atlasSize *= 2;

    // The suffixes keep the hashes of one scene apart. Both are used twice, for the written files
    // and for the mapping's system entry, and must agree there.
    const Hash128 radiosityHash = TextHash(scenePath + " radiosity"), inputHash = TextHash(scenePath + " input");
    const std::string folder = (std::filesystem::path(dataFolder) / RealtimeGIFolderOfScene(scenePath)).string();
    // Written before the settings exist, so a failure adds no object to the scene.
    if (!GIDataWriter::WriteSystem(folder, radiosityHash, GIDataWriter::BuildSystem(quads, inputHash)))
    {
        error = "realtime GI: cannot write the data under " + folder;
        return false;
    }

    m_Settings = Object::Produce<LightmapSettings>();
    m_Settings->Reset();
    m_Settings->GetGISettings().m_EnableRealtimeLightmaps = true;
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = atlasSize;
    atlas.atlasHash = TextHash(scenePath + " atlas");
    mapping.m_SystemAtlases.push_back(atlas);
    EnlightenSystemInformation system;
    system.rendererSize = uint32_t(renderers.size());
    system.inputSystemHash = inputHash;
    system.radiositySystemHash = radiosityHash;
    mapping.m_Systems.push_back(system);
    // The renderers' realtime lightmaps follow the mapping's order; each
    // output lies in the system's row, the system at the atlas's corner.
    int32_t x = 0;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        const float n = float(gi.surfaces[i].output), size = float(atlasSize);
        EnlightenRendererInformation entry;
        entry.renderer = PPtr<Object>(renderers[i]);
        // Scale and offset within the system's row. With outputs 64 and 32, the second gets
        // (32/96, 32/64, 64/96, 0). The maximum with 1 avoids a division by zero when no surface
        // has an output.
        entry.dynamicLightmapSTInSystem =
            Vector4f(n / float(std::max(outputWidth, 1)), n / float(std::max(outputHeight, 1)),
                     float(x) / float(std::max(outputWidth, 1)), 0.0f);
        std::memcpy(entry.instanceHash.bytes, quads[i].materialGuid, 16);
        mapping.m_Renderers.push_back(entry);
        // A surface without an output still has its mapping entry above, which keeps i equal to
        // the position in m_Renderers; only the renderer's own lightmap values are left alone.
        if (gi.surfaces[i].output > 0)
        {
            renderers[i]->SetLightmapIndex(int(i), 1);
            // The same place measured in the square atlas: for that second output (32/128, 32/128,
            // 64/128, 0).
            renderers[i]->SetLightmapST(Vector4f(n / size, n / size, float(x) / size, 0.0f), 1);
        }
        x += gi.surfaces[i].output;
    }
    add(m_Settings);
    return true;
}
