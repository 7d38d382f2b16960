/*
 * Stores the densities of terrain details in square patches, and turns the detail prototypes into
 * small meshes that share one texture atlas. Each patch keeps a list of layer indices and, in the
 * same order, one block of samples per listed layer; the editing and checking methods must keep
 * the two in step. Reads and writes go through ForEachPatchInRect, which splits a rectangle of
 * samples by patch. On the prototype side, BuildSource makes the meshes, the textures are packed,
 * and RemapUVs moves the coordinates into the atlas. An atlas may be packed ahead during load and
 * is then taken over by RefreshDetailPrototypes.
 */
#include "Runtime/Landscape/Terrain/DetailDatabase.h"

#include <algorithm>
#include <set>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Landscape/Terrain/SplatDatabase.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/TextureAtlas.h"

namespace
{
constexpr int kAtlasMaximumSize = 2048;
constexpr uint32_t kHideAndDontSave = 61;

void ZeroResolutionError()
{
    ErrorString("Terrain has zero detail resolution");
}
} // namespace

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase& trees) : m_Owner(owner), m_Trees(&trees) {}

DetailDatabase::~DetailDatabase() = default;

// Calls visit(px, py, sx, sy, ex, ey) for the patches a rectangle touches, with sample bounds
// local to the patch and the ends exclusive. With 16 samples per patch, xBase 10 and width 20
// cover samples 10 to 29: patch 0 is visited for 10..16 and patch 1 for 0..14.
template <class Visit>
void DetailDatabase::ForEachPatchInRect(int xBase, int yBase, int width, int height, Visit visit) const
{
    const int s = m_PatchSamples, n = m_PatchCount;
    if (s <= 0 || n <= 0)
        return;
    // The rectangle clipped to the samples first: a base past an edge touches nothing.
    const int64_t extent = int64_t(n) * s;
    // Base plus width is added in 64 bits, so a huge rectangle is clipped instead of overflowing.
    const int64_t left = std::max<int64_t>(xBase, 0), right = std::min<int64_t>(int64_t(xBase) + width, extent);
    const int64_t bottom = std::max<int64_t>(yBase, 0), top = std::min<int64_t>(int64_t(yBase) + height, extent);
    if (left >= right || bottom >= top)
        return;
    // The right edge is exclusive, hence right - 1: a rectangle ending exactly at sample 16 stays
    // in patch 0.
    const int x0 = int(left / s), x1 = int(std::min<int64_t>((right - 1) / s, n - 1));
    const int y0 = int(bottom / s), y1 = int(std::min<int64_t>((top - 1) / s, n - 1));
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px)
        {
            const int sx = int(std::clamp<int64_t>(left - int64_t(px) * s, 0, s));
            const int ex = int(std::clamp<int64_t>(right - int64_t(px) * s, 0, s));
            const int sy = int(std::clamp<int64_t>(bottom - int64_t(py) * s, 0, s));
            const int ey = int(std::clamp<int64_t>(top - int64_t(py) * s, 0, s));
            if (sx < ex && sy < ey)
                visit(px, py, sx, sy, ex, ey);
        }
}

// Writes to out just where a patch holds the layer. Samples of patches without it, or outside the
// terrain, keep what the caller put there, so the caller should clear the buffer first. Rows of
// out are width apart and start at the unclipped base.
void DetailDatabase::GetDetailLayer(int xBase, int yBase, int width, int height, int layer, int* out) const
{
    if (m_PatchCount <= 0)
        return ZeroResolutionError();
    const int s = m_PatchSamples;
    ForEachPatchInRect(xBase, yBase, width, height,
                       [&](int px, int py, int sx, int sy, int ex, int ey)
                       {
                           const DetailPatch& patch = m_Patches[size_t(px) + size_t(py) * size_t(m_PatchCount)];
                           for (size_t k = 0; k < patch.layerIndices.size(); ++k)
                           {
                               if (patch.layerIndices[k] != layer)
                                   continue;
                               // The k-th listed layer owns the k-th block of s * s samples. With
                               // 16 samples per side, the layer at position 2 starts at 512.
                               const size_t block = k * size_t(s) * size_t(s);
                               for (int j = sy; j < ey; ++j)
                                   for (int i = sx; i < ex; ++i)
                                       out[size_t(py * s + j - yBase) * size_t(width) + size_t(px * s + i - xBase)] =
                                           patch.numberOfObjects[block + size_t(j) * size_t(s) + size_t(i)];
                           }
                       });
}

// Writes one layer's densities, clamped to 0..255, adding a block to a patch that lacks the layer
// and dropping it again if the whole block is zero. The map is laid out as in GetDetailLayer, from
// the unclipped base.
void DetailDatabase::SetDetailLayer(int xBase, int yBase, int width, int height, int layer, const int* map)
{
    if (layer < 0 || size_t(layer) >= m_DetailPrototypes.size())
    {
        ErrorString("Detail index out of bounds in DetailDatabase.SetLayers");
        return;
    }
    if (m_PatchCount <= 0)
        return ZeroResolutionError();
    const int s = m_PatchSamples;
    const size_t area = size_t(s) * size_t(s);
    ForEachPatchInRect(xBase, yBase, width, height,
                       [&](int px, int py, int sx, int sy, int ex, int ey)
                       {
                           DetailPatch& patch = m_Patches[size_t(px) + size_t(py) * size_t(m_PatchCount)];
                           auto found = std::find(patch.layerIndices.begin(), patch.layerIndices.end(), uint8_t(layer));
                           const size_t k = size_t(found - patch.layerIndices.begin());
                           if (found == patch.layerIndices.end())
                           {
                               // Index and zeroed block are appended together, so position k means
                               // the same in both arrays.
                               patch.layerIndices.push_back(uint8_t(layer));
                               patch.numberOfObjects.resize(patch.numberOfObjects.size() + area, 0);
                           }
                           // Taken after the resize above, which may move the storage and would
                           // leave an earlier pointer dangling.
                           uint8_t* block = patch.numberOfObjects.data() + k * area;
                           for (int l = sy; l < ey; ++l)
                               for (int i = sx; i < ex; ++i)
                               {
                                   const int v = std::clamp(
                                       map[size_t(py * s + l - yBase) * size_t(width) + size_t(px * s + i - xBase)], 0,
                                       255);
                                   uint8_t& stored = block[size_t(l) * size_t(s) + size_t(i)];
                                   // Writing the same value again leaves the patch unmarked.
                                   if (stored != v)
                                   {
                                       stored = uint8_t(v);
                                       patch.dirty = true;
                                   }
                               }
                           // The sum runs over the whole block and not just the written part,
                           // because samples outside the rectangle may still hold details.
                           uint32_t sum = 0;
                           for (size_t b = 0; b < area; ++b)
                               sum += block[b];
                           if (sum == 0)
                           {
                               // Erases the block and its index as a pair; later layers move down
                               // one position in both arrays.
                               patch.numberOfObjects.erase(patch.numberOfObjects.begin() + ptrdiff_t(k * area),
                                                           patch.numberOfObjects.begin() + ptrdiff_t((k + 1) * area));
                               patch.layerIndices.erase(patch.layerIndices.begin() + ptrdiff_t(k));
                           }
                       });
    // Users are notified while the dirty flags are still set; clearing them first would hide which
    // patches changed.
    m_Owner->NotifyUsers(kTerrainChangedDetailDensities);
    ResetDirtyDetails();
}

// Lists the layers found in the touched patches, in rising order and without repeats, and returns
// their number. It looks at whole patches, so a layer may be listed although its samples inside
// the rectangle are zero. Passing null for layers just counts them, which lets the caller size the
// array first.
int DetailDatabase::GetSupportedLayers(int xBase, int yBase, int width, int height, int* layers) const
{
    if (m_PatchCount < 1)
    {
        ZeroResolutionError();
        return 0;
    }
    std::vector<uint8_t> present(m_DetailPrototypes.size(), 0);
    ForEachPatchInRect(xBase, yBase, width, height,
                       [&](int px, int py, int, int, int, int)
                       {
                           for (uint8_t layer : m_Patches[size_t(px) + size_t(py) * size_t(m_PatchCount)].layerIndices)
                               if (layer < present.size())
                                   present[layer] = 1;
                       });
    int count = 0;
    for (size_t layer = 0; layer < present.size(); ++layer)
        if (present[layer])
        {
            if (layers != nullptr)
                layers[count] = int(layer);
            ++count;
        }
    return count;
}

// Changing the resolution discards the stored densities: the patches are cleared before the
// resize, so they come back empty. A negative count gives no patches.
void DetailDatabase::SetDetailResolution(int patchCount, int patchSamples)
{
    m_PatchCount = patchCount;
    m_PatchSamples = patchSamples;
    m_Patches.clear();
    m_Patches.resize(size_t(std::max(patchCount, 0)) * size_t(std::max(patchCount, 0)));
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes.assign(prototypes.begin(), prototypes.end());
    // Meshes and atlas are rebuilt before the users hear of the change, so they do not see the new
    // prototypes without them.
    RefreshDetailPrototypes();
    m_Owner->NotifyUsers(kTerrainChangedEverything);
}

void DetailDatabase::CheckPatchLayout()
{
    // Stored data whose patches do not fill the resolution cannot be read by
    // sample; its densities are dropped.
    const bool fits = m_PatchCount >= 0 && m_PatchCount <= kMaximumPatchCount && m_PatchSamples >= 1 &&
                      m_PatchSamples <= kMaximumPatchSamples &&
                      m_Patches.size() == size_t(m_PatchCount) * size_t(m_PatchCount);
    if (!fits)
    {
        ErrorStringObject(FormatString("Detail patches (%d) don't match the detail resolution of %d patches of %d "
                                       "samples: the detail densities are dropped.",
                                       int(m_Patches.size()), m_PatchCount, m_PatchSamples),
                          m_Owner);
        // With no patches the read and write methods report zero resolution and return. The sample
        // count is raised to at least 1, so the block area stays nonzero for later divisions.
        m_PatchCount = 0;
        m_PatchSamples = std::clamp<int32_t>(m_PatchSamples, 1, kMaximumPatchSamples);
        m_Patches.clear();
        return;
    }
    // A patch keeps the layers whose density blocks it holds whole.
    const size_t area = size_t(m_PatchSamples) * size_t(m_PatchSamples);
    for (DetailPatch& patch : m_Patches)
    {
        // Counts the complete blocks. Three indices with 600 densities and blocks of 256 give
        // min(3, 2) = 2, so the third index goes and the densities shrink to 512.
        const size_t whole = std::min(patch.layerIndices.size(), patch.numberOfObjects.size() / area);
        patch.layerIndices.resize(whole);
        patch.numberOfObjects.resize(whole * area);
    }
}

// Drops the blocks of layers that have no prototype. The layout check has to come first, because
// the erasing below relies on index k and block k belonging together. With three prototypes, a
// patch listing 0, 5, 2 ends up with 0, 2.
void DetailDatabase::RemoveInvalidLayers()
{
    CheckPatchLayout();
    const size_t count = m_DetailPrototypes.size();
    const size_t area = size_t(std::max(m_PatchSamples, 0)) * size_t(std::max(m_PatchSamples, 0));
    // Collects the indices so that a layer is reported once, however many patches held it.
    std::set<int> removed;
    for (DetailPatch& patch : m_Patches)
        for (size_t k = 0; k < patch.layerIndices.size();)
        {
            if (patch.layerIndices[k] < count)
            {
                ++k;
                continue;
            }
            removed.insert(patch.layerIndices[k]);
            const size_t begin = std::min(k * area, patch.numberOfObjects.size());
            const size_t end = std::min((k + 1) * area, patch.numberOfObjects.size());
            patch.numberOfObjects.erase(patch.numberOfObjects.begin() + ptrdiff_t(begin),
                                        patch.numberOfObjects.begin() + ptrdiff_t(end));
            // k is not advanced here, since the erase has moved the next layer into position k.
            patch.layerIndices.erase(patch.layerIndices.begin() + ptrdiff_t(k));
        }
    for (int layer : removed)
        ErrorStringObject(FormatString("Detail removed: invalid detail layer %d", layer), m_Owner);
}

// Packs the atlas ahead from the preloaded texture list, leaving registration and the UV changes
// to RefreshDetailPrototypes. The textures are gathered before the old atlas is destroyed, so a
// missing one leaves everything as it was.
void DetailDatabase::BuildDetailAtlasAtLoad()
{
    std::vector<Texture2D*> textures;
    for (const PPtr<Texture2D>& reference : m_PreloadTextureAtlasData)
    {
        Texture2D* texture = reference.ResolveThreaded();
        if (texture == nullptr)
            return; // the refresh builds the atlas later
        textures.push_back(texture);
    }
    DestroyAtlas();
    m_Atlas = CreateTerrainTexture(false);
    if (textures.empty())
        m_Atlas->InitTexture(2, 2, kTexFormatARGB32, 0, 1, -1);
    m_Atlas->SetHideFlags(kHideAndDontSave);
    // One rectangle per texture; the refresh accepts this atlas if their number equals the number
    // of prototypes.
    m_AtlasRects.assign(textures.size(), Rectf());
    const bool srgb =
        std::any_of(textures.begin(), textures.end(), [](Texture2D* t) { return t->GetStoredColorSpace() != 0; });
    m_Atlas->SetStoredColorSpace(srgb ? 1 : 0);
    if (!textures.empty())
        PackTextureAtlas(*m_Atlas, kAtlasMaximumSize, int(textures.size()), textures.data(), m_AtlasRects.data(), 0,
                         false, false);
}

void DetailDatabase::DestroyAtlas()
{
    DestroyObjectInstance(m_Atlas);
    m_Atlas = nullptr;
    // The rectangles describe places in the destroyed atlas and must not outlive it.
    m_AtlasRects.clear();
}

// Moves UVs from the 0..1 range of a single texture into its atlas rectangle. For x 0.25 and width
// 0.5, u = 1 becomes 0.75. It must run once per built mesh, as a second pass would shrink the
// coordinates again, and it needs a rectangle for each prototype that has UVs.
void DetailDatabase::RemapUVs(const Rectf* rects)
{
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = Vector2f(uv.x * rects[i].width + rects[i].x, uv.y * rects[i].height + rects[i].y);
}

namespace
{
// Reads the channel without testing it, so callers check the cursor's pointer for null beforehand.
template <class T> void CopyChannel(const ChannelCursor<T>& channel, size_t count, std::vector<T>& out)
{
    out.resize(count);
    for (size_t v = 0; v < count; ++v)
        out[v] = channel[v];
}

// Returns false so that BuildSource can set the reason and leave in one statement. With nameFirst
// the name opens the sentence, as in "Grass must have exactly one material."
bool Fail(String& reason, const char* text, const char* name, bool nameFirst = false)
{
    reason = nameFirst ? FormatString("%s%s", name, text) : FormatString("%s%s", text, name);
    return false;
}
} // namespace

// Fills the prototype's vertices, colours, UVs and triangles, either as a quad for a texture or as
// a copy of the prototype object's mesh. On failure some arrays may already be filled, so the
// caller has to clear the generated mesh.
bool DetailDatabase::BuildSource(DetailPrototype& p, Texture2D*& texture, String& reason) const
{
    GameObject* object = p.prototype.Resolve();
    const char* name = object != nullptr ? object->GetName() : "";
    const String missing = object != nullptr ? FormatString("Missing prototype %s", name) : String("Missing prototype");
    if (p.usePrototypeMesh == 0)
    {
        Texture2D* source = p.prototypeTexture.Resolve();
        if (source == nullptr)
            return Fail(reason, missing.CStr(), "");
        // An upright quad, one unit wide and high, standing on y = 0. The two bottom corners are
        // grey with alpha 0 and the two top ones white with alpha 255; triangles 0 1 2 and 2 3 0
        // share the diagonal.
        p.vertices = {{-0.5f, 0, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}};
        p.colors = {{160, 160, 160, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}, {160, 160, 160, 0}};
        p.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        p.triangles = {0, 1, 2, 2, 3, 0};
        texture = source;
        return true;
    }
    if (object == nullptr)
        return Fail(reason, missing.CStr(), "");
    Renderer* renderer = object->FindComponent<Renderer>();
    if (renderer == nullptr)
        return Fail(reason, "Missing renderer ", name);
    // A single material is required because the atlas takes one texture per prototype.
    if (renderer->GetMaterialCount() != 1)
        return Fail(reason, " must have exactly one material.", name, true);
    Material* material = renderer->GetMaterial(0).Resolve();
    if (material == nullptr)
        return Fail(reason, "Missing material ", name);
    MeshFilter* filter = object->FindComponent<MeshFilter>();
    if (filter == nullptr)
        return Fail(reason, "Missing mesh filter ", name);
    Mesh* mesh = filter->GetSharedMesh();
    if (mesh == nullptr)
        return Fail(reason, "Missing mesh ", name);
    const size_t count = mesh->GetVertexCount();
    const ChannelCursor<Vector3f> positions = mesh->GetPositionCursor();
    if (count == 0 || positions.pointer == nullptr)
        return Fail(reason, "No vertices available ", name);
    CopyChannel(positions, count, p.vertices);
    DynamicArray<ColorRGBA32> colours(kMemTempAlloc);
    mesh->GetColors32(colours);
    // White stands in when the mesh has no colours or their number does not match the vertices, so
    // the arrays stay equally long.
    p.colors.assign(count, ColorRGBA32(255, 255, 255, 255));
    if (colours.Size() == count)
        std::copy(colours.begin(), colours.end(), p.colors.begin());
    const ChannelCursor<Vector3f> normals = mesh->GetNormalCursor();
    // Vertices point straight up unless the mesh brings its own normals.
    p.normals.assign(count, Vector3f(0, 1, 0));
    if (normals.pointer != nullptr)
        CopyChannel(normals, count, p.normals);
    const ChannelCursor<Vector2f> uvs = mesh->GetUVCursor();
    if (uvs.pointer == nullptr)
        return Fail(reason, "No uvs available ", name);
    CopyChannel(uvs, count, p.uvs);
    DynamicArray<uint32_t> triangles(kMemTempAlloc);
    mesh->GetAllTriangles(triangles);
    if (triangles.Empty())
        return Fail(reason, "No triangles available ", name);
    p.triangles.assign(triangles.begin(), triangles.end());
    // The property name is looked up on first use and kept for later calls.
    static FastPropertyName mainTexture;
    if (!mainTexture.IsValid())
        mainTexture.Init("_MainTex");
    // The result can be null, when the property holds no 2D texture, and the method still
    // succeeds; the caller must allow for empty entries.
    texture = ObjectCast<Texture2D>(material->GetTexture(mainTexture));
    return true;
}

// Rebuilds the prototype meshes first, which also resets their UVs to the source range, then
// brings the atlas up to date and remaps the UVs into it. One failing prototype is logged and
// emptied while the others carry on.
void DetailDatabase::RefreshDetailPrototypes()
{
    std::vector<Texture2D*> textures(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        String reason;
        if (!BuildSource(m_DetailPrototypes[i], textures[i], reason))
        {
            m_DetailPrototypes[i].ClearGeneratedMesh();
            // The entry stays in place as null, so textures, rectangles and prototypes keep the
            // same index.
            textures[i] = nullptr;
            LogMessageOnce(reason, kLogModeWarningEntry, m_Owner);
        }
    }
    // An atlas with instance ID 0 was packed during load and is not registered yet. If its
    // rectangles match the prototypes in number, it is adopted without packing again.
    if (m_Atlas != nullptr && m_Atlas->GetInstanceID() == 0 && m_AtlasRects.size() == m_DetailPrototypes.size())
    {
        RegisterTerrainTexture(*m_Atlas);
        RemapUVs(m_AtlasRects.data());
        // The rectangles have done their work once the UVs are remapped.
        m_AtlasRects.clear();
        m_Atlas->OnCreatedOrLoaded(kAwakeModeDefault);
        m_PrototypesDirty = false;
        return;
    }
    // An unregistered atlas that did not match is replaced by a new one. An atlas already
    // registered is kept and packed again in place, so references to it remain valid.
    if (m_Atlas == nullptr || m_Atlas->GetInstanceID() == 0)
    {
        DestroyAtlas();
        m_Atlas = CreateTerrainTexture(true);
        // The small initial size also serves as the whole atlas when there are no prototypes to
        // pack.
        m_Atlas->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kFlagMipChain, 1, -1);
        m_Atlas->SetHideFlags(kHideAndDontSave);
        m_Atlas->SetWrapMode(1);
    }
    const bool srgb = std::any_of(textures.begin(), textures.end(),
                                  [](Texture2D* t) { return t != nullptr && t->GetStoredColorSpace() != 0; });
    m_Atlas->SetStoredColorSpace(srgb ? 1 : 0);
    // Sized by prototype and not by usable texture, because RemapUVs looks rectangles up by
    // prototype index.
    std::vector<Rectf> rects(textures.size());
    if (!textures.empty())
        PackTextureAtlas(*m_Atlas, kAtlasMaximumSize, int(textures.size()), textures.data(), rects.data(), 0, true,
                         false);
    RemapUVs(rects.data());
    m_PrototypesDirty = false;
}
