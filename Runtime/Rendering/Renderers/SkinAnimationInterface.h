#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Component;
class GameObject;

// What skinned renderers use of the animation module when their bones come
// from an animator whose transform hierarchy was stripped: skeleton indices
// by bone name hash, and skin matrices from the animator's pose.
class SkinAnimationInterface
{
public:
    // The animator on the game object or on an ancestor, or null.
    virtual Component* FindAnimator(GameObject& gameObject)
    {
        (void)gameObject;
        return nullptr;
    }
    // Resolves count name hashes to skeleton indices; false when any fails.
    virtual bool BindBoneHashes(Component& animator, const uint32_t* hashes, int count, int32_t* indices)
    {
        (void)animator, (void)hashes, (void)count, (void)indices;
        return false;
    }
    // out[i] = (inverse of the root's position and rotation) x (skeleton
    // bone indices[i] in the world) x bindPoses[i]; false without a pose.
    virtual bool ComputeSkinMatrices(Component& animator, const int32_t* indices, int count, int32_t rootIndex,
                                     const Matrix4x4f* bindPoses, Matrix4x4f* out)
    {
        (void)animator, (void)indices, (void)count, (void)rootIndex, (void)bindPoses, (void)out;
        return false;
    }

protected:
    ~SkinAnimationInterface() = default;
};

class NullSkinAnimationInterface final : public SkinAnimationInterface
{
};

Seam<SkinAnimationInterface>& SkinAnimationSeam();
