#include "Runtime/Audio/AudioBehaviour.h"

#include "Runtime/Objects/GameObject.h"

bool AudioBehaviour::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
}

int ResolveVelocityUpdateMode(int mode)
{
    // No 3D rigid bodies exist in this player: every object moves dynamically.
    return mode == 0 ? 2 : mode;
}
