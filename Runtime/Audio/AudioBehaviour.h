#pragma once

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

// The base of every audio component: the audio manager drives it through
// its per-frame and per-fixed-step hooks while it is in one of the
// manager's lists.
class AudioBehaviour : public Behaviour, public AudioListMember
{
    SORVI_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)

public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Once per frame and once per fixed step; nothing here.
    virtual void DynamicUpdate() {}
    void FixedUpdate() override {}

    void AudioFrameUpdate() override { DynamicUpdate(); }
    void AudioFixedUpdate() override { FixedUpdate(); }

    // Whether the component is enabled and its game object active.
    bool IsActiveAndEnabled() const;
};

// The velocity update mode of a source or listener: 0 resolves on first use
// (fixed for objects under a rigid body, else dynamic).
int ResolveVelocityUpdateMode(int mode, const GameObject* gameObject);
// The game object's Rigidbody (a class of the physics module), or null.
Component* FindRigidbody(const GameObject& gameObject);
// Its Rigidbody's velocity through the physics module (*found false, and
// zero, without a body or the module).
Vector3f RigidbodyVelocity(const GameObject& gameObject, bool* found);
