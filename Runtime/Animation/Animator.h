#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Objects/Behaviour.h"

class Playable;

// The component that plays animation on its game object. This is the part
// that playable graphs drive: the update mode that places its passes in the
// frame, and the playables that animation outputs bind to it.
class Animator : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Animator, Behaviour)

    static void RegisterClass(TypeRegistry& registry);

    Animator(MemoryLabel label, ObjectCreationMode mode);

    void AddToManager() override {}
    void RemoveFromManager() override {}

    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }

    // A playable an animation output feeds this Animator from, with the
    // output's source input port.
    struct BoundPlayable
    {
        Playable* playable;
        int32_t port;
    };
    void AddBoundPlayable(Playable* playable, int32_t port);
    // Removes the first entry of the pair; nothing when absent.
    void RemoveBoundPlayable(Playable* playable, int32_t port);
    // The source tree of a bound playable changed: its bindings are rebuilt
    // before the next evaluation.
    void OnSourcePlayableChanged(Playable* playable, int32_t port);
    const DynamicArray<BoundPlayable>& GetBoundPlayables() const { return m_BoundPlayables; }
    bool IsRebindPending() const { return m_RebindPending; }
    void ClearRebindPending() { m_RebindPending = false; }

private:
    int32_t m_UpdateMode = kUpdateNormal;
    DynamicArray<BoundPlayable> m_BoundPlayables{kMemAnimation};
    bool m_RebindPending = false;
};

// Makes Animators the targets of animation outputs (the area's start-up
// installs it).
void InstallAnimatorOutputTarget();
