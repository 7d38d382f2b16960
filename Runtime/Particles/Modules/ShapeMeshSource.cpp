// The mesh the mesh shapes sample: its resolution, the area-sorted triangle
// table and the per-submesh colours, and the sampling of a point on it.
#include <algorithm>
#include <cmath>

#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
bool IsMeshType(int type)
{
    return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer;
}

// Strips become triangle lists (degenerate triangles dropped, every second
// one turned to keep the winding).
void AppendTriangles(const DynamicArray<uint32_t>& indices, int topology, DynamicArray<uint32_t>& out)
{
    if (topology == kPrimitiveTriangles)
    {
        // Whole triples only: one or two leftover indices at the end are dropped.
        for (size_t i = 0; i + 2 < indices.Size(); i += 3)
            for (int k = 0; k < 3; ++k)
                out.PushBack(indices[i + size_t(k)]);
        return;
    }
    for (size_t i = 0; i + 2 < indices.Size(); ++i)
    {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a == b || b == c || a == c)
            continue;
        // The turn follows the position in the strip, not the number of triangles kept, so a
        // dropped degenerate still flips the next one. Strip 0,1,2,3 gives (0,1,2) and then
        // (1,3,2).
        const bool odd = (i & 1) != 0;
        out.PushBack(a);
        out.PushBack(odd ? c : b);
        out.PushBack(odd ? b : c);
    }
}
uint8_t ColorByte(float v)
{
    // Clamped first because casting an out-of-range float to a byte is undefined. 0.5 becomes 128.
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(v * 255.0f + 0.5f);
}

FastPropertyName PropertyId(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}
} // namespace

void ShapeModule::UpdateMeshColors()
{
    // The slots exist only after BuildTriangleTable has sized them, one for each submesh in use.
    if (!m_UseMeshColors || submeshColors.Empty())
        return;
    const Renderer* renderer = nullptr;
    // A plain mesh shape has no renderer, so its slots all turn white below.
    if (type == kShapeMeshRenderer)
        renderer = m_MeshRenderer.Resolve();
    else if (type == kShapeSkinnedMeshRenderer)
        renderer = m_SkinnedMeshRenderer.Resolve();
    static const FastPropertyName kColor = PropertyId("_Color"), kTintColor = PropertyId("_TintColor");
    // Slot 0 stands for the selected submesh when a material index is in use, so the material
    // lookup is shifted by the same amount.
    const size_t first = m_UseMeshMaterialIndex ? size_t(m_MeshMaterialIndex) : 0;
    for (size_t slot = 0; slot < submeshColors.Size(); ++slot)
    {
        const int index = int(first + slot);
        Material* material = renderer != nullptr && index < renderer->GetMaterialCount()
                                 ? renderer->GetMaterial(index).Resolve()
                                 : nullptr;
        if (material == nullptr)
        {
            submeshColors[slot] = ColorRGBA32(255, 255, 255, 255);
            continue;
        }
        const FastPropertyName* id =
            material->HasProperty(kColor) ? &kColor : (material->HasProperty(kTintColor) ? &kTintColor : nullptr);
        // A material with neither property leaves the slot at its previous colour, which is white
        // right after the table was built.
        if (id == nullptr)
            continue;
        const ColorRGBA c = material->GetColor(*id);
        submeshColors[slot] = ColorRGBA32(ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a));
    }
}

void ShapeModule::ResolveMeshSource()
{
    shapeMesh = nullptr;
    if (type == kShapeSkinnedMeshRenderer)
    {
        if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Resolve())
            shapeMesh = renderer->GetSharedMesh();
    }
    else if (type == kShapeMeshRenderer)
    {
        if (MeshRenderer* renderer = m_MeshRenderer.Resolve())
            shapeMesh = renderer->GetSharedMesh();
    }
    else
    {
        shapeMesh = m_Mesh.Resolve();
    }
    // Cleared before the null check, so a source that has gone away leaves no triangles or
    // vertices of the former mesh behind.
    triangleTable.Clear();
    submeshColors.Clear();
    meshPositions.Clear();
    meshNormals.Clear();
    meshColors.Clear();
    totalArea = 0.0f;
    if (shapeMesh == nullptr)
        return;
    totalArea = BuildTriangleTable(*shapeMesh);
    // A mesh without usable triangles counts as no mesh. With the pointer null, the sampler places
    // nothing and PrepareMeshData resolves again on its next call.
    if (triangleTable.Empty())
    {
        shapeMesh = nullptr;
        return;
    }
    shapeMesh->ExtractPositions(meshPositions);
    const ChannelCursor<Vector3f> normals = shapeMesh->GetNormalCursor();
    // Normals are optional. When they are missing the array stays empty, and the sampler notices
    // the size mismatch and uses +z instead.
    if (normals.pointer != nullptr)
        for (size_t v = 0; v < meshPositions.Size(); ++v)
            meshNormals.PushBack(normals[v]);
    shapeMesh->GetColors32(meshColors);
    UpdateMeshColors();
}

// Collects the triangles of the submeshes in use, measures them and returns their summed area. It
// also sizes submeshColors, so UpdateMeshColors has to run after it.
float ShapeModule::BuildTriangleTable(Mesh& mesh)
{
    triangleTable.Clear();
    const size_t submeshes = mesh.GetSubMeshCount();
    if (submeshes == 0)
        return 0.0f;
    // Scripts and a mesh that lost submeshes bypass the load clamp.
    m_MeshMaterialIndex = std::clamp(m_MeshMaterialIndex, 0, int(submeshes) - 1);
    const size_t firstUsed = m_UseMeshMaterialIndex ? size_t(m_MeshMaterialIndex) : 0;
    const size_t endUsed = m_UseMeshMaterialIndex ? firstUsed + 1 : submeshes;
    DynamicArray<uint32_t> triangles(kMemTempAlloc), indices(kMemTempAlloc);
    DynamicArray<uint16_t> slots(kMemTempAlloc);
    for (size_t s = firstUsed; s < endUsed; ++s)
    {
        const SubMesh& submesh = mesh.GetSubMesh(s);
        // One submesh that is empty, unreadable or not made of triangles rejects the whole
        // selection: the table stays empty and the area is 0.
        if ((submesh.topology != kPrimitiveTriangles && submesh.topology != kPrimitiveTriangleStrip) ||
            submesh.indexCount == 0 || !mesh.GetIndices(indices, s))
        {
            submeshColors.Clear();
            return 0.0f;
        }
        const size_t before = triangles.Size();
        AppendTriangles(indices, submesh.topology, triangles);
        // One slot per triangle, counted from the first submesh in use: with material index 2
        // selected, the triangles of submesh 2 get slot 0.
        for (size_t t = before; t < triangles.Size(); t += 3)
            slots.PushBack(uint16_t(s - firstUsed));
    }
    DynamicArray<Vector3f> positions(kMemTempAlloc);
    mesh.ExtractPositions(positions);
    float total = 0.0f;
    triangleTable.Reserve(slots.Size());
    for (size_t t = 0; t < slots.Size(); ++t)
    {
        MeshTriangle triangle{0.0f, {triangles[t * 3], triangles[t * 3 + 1], triangles[t * 3 + 2]}, slots[t]};
        // Triangles that point past the vertex array are left out of both the table and the total,
        // so the two stay in step.
        if (triangle.index[0] >= positions.Size() || triangle.index[1] >= positions.Size() ||
            triangle.index[2] >= positions.Size())
            continue;
        const Vector3f a = positions[triangle.index[1]] - positions[triangle.index[0]];
        const Vector3f b = positions[triangle.index[2]] - positions[triangle.index[0]];
        const Vector3f c(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        // Half the length of the cross product of two sides: sides (1,0,0) and (0,1,0) give c =
        // (0,0,1) and area 0.5.
        triangle.area = 0.5f * std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        total += triangle.area;
        triangleTable.PushBack(triangle);
    }
    // Largest first, so the linear search in TriangleAt usually ends after few steps.
    std::sort(triangleTable.begin(), triangleTable.end(),
              [](const MeshTriangle& l, const MeshTriangle& r) { return l.area > r.area; });
    submeshColors.Resize(endUsed - firstUsed, ColorRGBA32(255, 255, 255, 255));
    return total;
}

// Drops the resolved mesh and everything derived from it but keeps the references to the mesh and
// renderers, so the next PrepareMeshData can build it all again.
void ShapeModule::ClearMeshReference()
{
    ReleaseEmissionReferences();
    shapeMesh = nullptr;
    triangleTable.Clear();
    submeshColors.Clear();
    meshPositions.Clear();
    meshNormals.Clear();
    meshColors.Clear();
    totalArea = 0.0f;
}

// Makes the mesh ready for sampling and holds it. Further calls return at once until
// ReleaseEmissionReferences drops the hold.
void ShapeModule::PrepareMeshData()
{
    if (!IsMeshType(type) || shapeMeshDataHeld)
        return;
    const bool rendererLost = (type == kShapeMeshRenderer && m_MeshRenderer.Resolve() == nullptr) ||
                              (type == kShapeSkinnedMeshRenderer && m_SkinnedMeshRenderer.Resolve() == nullptr);
    // Forgetting the mesh here forces the resolve below, which then empties the tables built from
    // the lost renderer's mesh.
    if (rendererLost)
        shapeMesh = nullptr;
    if (shapeMesh == nullptr || (type == kShapeMesh && m_Mesh.Resolve() != shapeMesh))
        ResolveMeshSource();
    if (shapeMesh == nullptr)
        return;
    // Set only once a mesh is present, so a failed resolve is tried again on the next call.
    shapeMeshDataHeld = true;
    // Repeated even when the mesh was kept, because material colours can change without the mesh
    // changing.
    UpdateMeshColors();
    if (type == kShapeSkinnedMeshRenderer)
        if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Resolve())
            BakeSkinnedVertices(*renderer);
}

void ShapeModule::BakeSkinnedVertices(SkinnedMeshRenderer& renderer)
{
    // The renderer poses its mesh into a scratch mesh; a skin the CPU does
    // not pose (none, or skinned on the GPU) leaves the mesh's own vertices.
    Mesh* posed = Object::Produce<Mesh>();
    if (posed == nullptr)
        return;
    renderer.BakeMesh(*posed);
    posed->ExtractPositions(bakedPositions);
    // The triangle table indexes the shared mesh's vertices, so a pose with another vertex count
    // cannot be used with it.
    if (bakedPositions.Size() != meshPositions.Size())
        bakedPositions.Clear();
    const ChannelCursor<Vector3f> normals = posed->GetNormalCursor();
    // Normals are appended, so the array must be empty on entry. ReleaseEmissionReferences empties
    // it when it clears the hold flag that lets PrepareMeshData bake again.
    if (!bakedPositions.Empty() && normals.pointer != nullptr)
        for (size_t v = 0; v < bakedPositions.Size(); ++v)
            bakedNormals.PushBack(normals[v]);
    // Destroyed last, since the normal cursor reads from this mesh.
    DestroyObjectInstance(posed);
}

// Ends the hold and discards the pose only. The triangle table and shared vertices stay for reuse
// by the next PrepareMeshData.
void ShapeModule::ReleaseEmissionReferences()
{
    shapeMeshDataHeld = false;
    bakedPositions.Clear();
    bakedNormals.Clear();
}
