#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;

// The legacy animation component: a default clip and the clips it can play,
// with the wrap mode given to new states, whether it plays automatically,
// whether it animates in the physics step and its culling type.
// Serialized (version 3): the Behaviour fields, m_Animation, m_Animations,
// m_WrapMode, m_PlayAutomatically, m_AnimatePhysics, align, m_CullingType.
// STAND-IN: Animation: no states, sampling or playback; only its stored settings
class Animation : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static void RegisterClass(TypeRegistry& registry);

    Animation(MemoryLabel label, ObjectCreationMode mode);

    void AddToManager() override {}
    void RemoveFromManager() override {}

    enum CullingType : int32_t
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1,
    };

    int32_t GetDefaultClipID() const { return m_Animation.GetInstanceID(); }
    const DynamicArray<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    int32_t GetCullingType() const { return m_CullingType; }

private:
    PPtr<AnimationClip> m_Animation;
    DynamicArray<PPtr<AnimationClip>> m_Animations{kMemAnimation};
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kCullingAlwaysAnimate;
};
