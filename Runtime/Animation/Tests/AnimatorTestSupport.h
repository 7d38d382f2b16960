#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Tools/DataFolder/DataFolderComposer.h"

// A key curve as the composer builds one: smooth tangents through the keys.
inline AnimationCurve SmoothCurve(std::initializer_list<std::pair<float, float>> keys)
{
    return MakeComposedCurve(std::vector<std::pair<float, float>>(keys));
}

// A named game object with a reset transform, not active yet.
inline GameObject* MakeTransformObject(const char* name, Transform*& transform)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    go->SetName(name);
    transform = Object::Produce<Transform>();
    transform->Reset();
    go->AttachComponent(*transform);
    return go;
}
