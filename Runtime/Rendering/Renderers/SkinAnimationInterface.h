#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Component;
class GameObject;

// Events an animator sends to the receivers it keeps in its callback list.
enum SkinAnimatorEvent : int
{
    // The animator's skeleton binding is gone (rebound, disabled or
    // destroyed): receivers drop the skeleton indices they hold.
    kSkinAnimatorBindingDropped = 3,
};

using SkinAnimatorCallback = void (*)(void* receiver, int event);

// What skinned renderers use of the animation module when their bones come
// from an animator whose transform hierarchy was stripped: skeleton indices
// by bone name hash, the animator's job of the frame, the bone-matrix job
// function that reads the animator's pose, and the animator's callback list.
class SkinAnimationInterface
{
public:
    // The animator on the game object or on an ancestor, or null.
    virtual Component* FindAnimator(GameObject& gameObject) = 0;
    // Resolves count name hashes to skeleton indices; false when any fails.
    virtual bool BindBoneHashes(Component& animator, const uint32_t* hashes, int count, int32_t* indices) = 0;
    // The job that writes the animator's pose this frame; the bone-matrix
    // jobs of its renderers are scheduled after it. Empty when none runs.
    virtual JobGroupHandle GetAnimatorJobFence(Component& animator) = 0;
    // The bone-matrix job function, run on a job thread once the animator's
    // job is done: out[i] = (inverse of the root's position and rotation) x
    // (skeleton bone indices[i] in the world) x bindPoses[i]; false without
    // a pose (the renderer then draws its bind pose).
    virtual bool ComputeSkinMatrices(Component& animator, const int32_t* indices, int count, int32_t rootIndex,
                                     const Matrix4x4f* bindPoses, Matrix4x4f* out) = 0;
    // The animator's callback list: the callback is called on the main
    // thread with SkinAnimatorEvent values; removing an entry from inside its
    // own call is allowed.
    virtual void RegisterAnimatorCallback(Component& animator, SkinAnimatorCallback callback, void* receiver) = 0;
    virtual void UnregisterAnimatorCallback(Component& animator, SkinAnimatorCallback callback, void* receiver) = 0;

protected:
    ~SkinAnimationInterface() = default;
};

class NullSkinAnimationInterface final : public SkinAnimationInterface
{
public:
    Component* FindAnimator(GameObject& gameObject) override
    {
        (void)gameObject;
        return nullptr;
    }
    bool BindBoneHashes(Component& animator, const uint32_t* hashes, int count, int32_t* indices) override
    {
        (void)animator, (void)hashes, (void)count, (void)indices;
        return false;
    }
    JobGroupHandle GetAnimatorJobFence(Component& animator) override
    {
        (void)animator;
        return JobGroupHandle();
    }
    bool ComputeSkinMatrices(Component& animator, const int32_t* indices, int count, int32_t rootIndex,
                             const Matrix4x4f* bindPoses, Matrix4x4f* out) override
    {
        (void)animator, (void)indices, (void)count, (void)rootIndex, (void)bindPoses, (void)out;
        return false;
    }
    void RegisterAnimatorCallback(Component& animator, SkinAnimatorCallback callback, void* receiver) override
    {
        (void)animator, (void)callback, (void)receiver;
    }
    void UnregisterAnimatorCallback(Component& animator, SkinAnimatorCallback callback, void* receiver) override
    {
        (void)animator, (void)callback, (void)receiver;
    }
};

Seam<SkinAnimationInterface>& SkinAnimationSeam();
