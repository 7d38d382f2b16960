#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Registry/Seam.h"

// The record behind a skinned renderer's cloth handle: the cloth module's
// own record begins with it. The bounds are the simulated cloth's, in world
// space, written by the cloth simulation.
struct ClothRecord
{
    AABB bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
};

// What skinned renderers use of the cloth module while a cloth component
// drives their vertices. The cloth module registers a renderer by giving it
// a record (SkinnedMeshRenderer::SetCloth) and, once per frame, calls
// SkinnedMeshRenderer::PrepareClothSkinning on the main thread,
// SkinnedMeshRenderer::UpdateAllSkinnedMeshes (false, list) in a job of its
// own before it simulates, and SkinnedMeshRenderer::UploadClothVertices on
// the main thread after that job.
class SkinnedClothInterface
{
public:
    // The renderer lets go of the record (deactivated or destroyed).
    virtual void UnregisterRenderer(ClothRecord& cloth) = 0;
    // The renderer's skinning for the cloth starts.
    virtual void BeginSkinning(ClothRecord& cloth) = 0;
    // The renderer's skinned vertices: positions, and normals and tangents
    // where the mesh has them (else null), each stride bytes apart. The
    // memory stays the renderer's output vertices, into which the simulation
    // writes its positions (and normals) back before the upload. meshChanged:
    // the renderer's mesh was just replaced (the cloth sets itself up again).
    virtual void SetSkinnedVertices(ClothRecord& cloth, uint8_t* positions, uint8_t* normals, uint8_t* tangents,
                                    uint32_t vertexCount, uint32_t stride, bool meshChanged) = 0;

protected:
    ~SkinnedClothInterface() = default;
};

// Without the cloth module nothing drives a renderer and nothing is told.
class NullSkinnedClothInterface final : public SkinnedClothInterface
{
public:
    void UnregisterRenderer(ClothRecord& cloth) override { (void)cloth; }
    void BeginSkinning(ClothRecord& cloth) override { (void)cloth; }
    void SetSkinnedVertices(ClothRecord& cloth, uint8_t* positions, uint8_t* normals, uint8_t* tangents,
                            uint32_t vertexCount, uint32_t stride, bool meshChanged) override
    {
        (void)cloth, (void)positions, (void)normals, (void)tangents, (void)vertexCount, (void)stride, (void)meshChanged;
    }
};

Seam<SkinnedClothInterface>& SkinnedClothSeam();
