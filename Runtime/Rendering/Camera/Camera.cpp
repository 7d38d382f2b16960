#include "Runtime/Rendering/Camera/Camera.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shell/GameObjectQueries.h"

void Camera::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Camera>(registry, {20, "Camera"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassCamera, &Camera::RegisterClass), 0);
} // namespace

Camera* FindMainCamera()
{
    DynamicArray<GameObject*> candidates(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, candidates);
    for (GameObject* gameObject : candidates)
    {
        Camera* camera = gameObject->FindComponent<Camera>();
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}
