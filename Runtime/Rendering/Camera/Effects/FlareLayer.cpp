/*
 * Enters the camera on the same game object in the flare manager's table of fades and takes it out
 * again. RenderFlares draws nothing for a camera without an entry there.
 */
#include "Runtime/Rendering/Camera/Effects/FlareLayer.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"

Camera* FlareLayer::GetCamera() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->FindComponent<Camera>() : nullptr;
}

void FlareLayer::AddToManager()
{
    FlareManager::Get().AddCamera(GetCamera());
}

void FlareLayer::RemoveFromManager()
{
    FlareManager::Get().RemoveCamera(GetCamera());
}

void FlareLayer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{124, "FlareLayer"};
    // GetCamera looks for the Camera beside this component.
    info.facts.requiredComponents[0] = TypeOf<Camera>();
    RegisterObjectClass<FlareLayer>(registry, info);
}
