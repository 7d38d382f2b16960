#pragma once

#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"

// An active game object with a transform, below the parent's when one is
// given; recorded in made, which the test destroys last made first.
inline GameObject* MakeTestGameObject(std::vector<Object*>& made, GameObject* parent = nullptr)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AttachComponent(*transform);
    if (parent != nullptr)
        transform->SetParent(parent->GetTransform(), false);
    made.push_back(go);
    go->Activate();
    return go;
}

// A component added as the player adds one: reset, attached, awake, announced.
template <class T> T* AddTestComponent(GameObject& go)
{
    T* component = Object::Produce<T>();
    component->Reset();
    go.AttachComponent(*component);
    component->OnCreatedOrLoaded(kAwakeModeDefault);
    go.SendMessage(kOnDidAddComponent, MessagePayload::WithObject<Component>(component));
    return component;
}
