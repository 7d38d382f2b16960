#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

class Cloth;
class SkinnedMeshRenderer;
class PxClothScene;

// The cloth module's operations, in slot order, for the physics manager and
// the skinned mesh renderer (installed with SetClothInterface). All on the
// main thread except OnSkinned, which the cloth job calls.
class ClothInterface
{
public:
    // The cloth scene, made when there is none yet.
    virtual PxClothScene* GetScene() = 0;
    // The physics manager's gravity changed.
    virtual void SetGravity(const Vector3f& gravity) = 0;
    // The renderer skinned the cloth's mesh: vertexCount vertices stride bytes
    // apart (normals and tangents may be null). copyBack writes the simulated
    // vertices back at once.
    virtual void OnSkinned(Cloth& cloth, uint8_t* positions, uint8_t* normals, uint8_t* tangents, uint32_t vertexCount,
                           uint32_t stride, bool copyBack) = 0;
    // Creates the cloth again when the renderer's mesh or its vertex count
    // changed; true then.
    virtual bool CheckMeshChanged(Cloth& cloth, SkinnedMeshRenderer& renderer) = 0;
    // Waits for the frame's cloth job and lets the renderers upload.
    virtual void FinishFrame() = 0;
    // The collision spheres from the colliders' current poses.
    virtual void UpdateColliders(Cloth& cloth) = 0;
    // Module start-up: the kit's cloth feature and the two player-loop phases.
    virtual void Initialize() = 0;
    // The rigid-body scene was made: an empty cloth scene goes, one that
    // holds cloths stays.
    virtual void ForgetScene() = 0;
    // The rigid-body scene is released: the cloth scene too (after taking
    // its pending results) unless it still holds cloths.
    virtual void ReleaseScene() = 0;

protected:
    ~ClothInterface() = default;
};
