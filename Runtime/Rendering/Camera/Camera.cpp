#include "Runtime/Rendering/Camera/Camera.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Lighting/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/RenderTexture.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Shell/GameObjectQueries.h"

void Camera::AddToManager()
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->AddCamera(*this);
}

void Camera::RemoveFromManager()
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->RemoveCamera(*this);
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Resolve();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    m_TargetTexture = PPtr<RenderTexture>(texture);
}

Shader* Camera::GetReplacementShader() const
{
    return m_ReplacementShader.Resolve();
}

void Camera::SetReplacementShader(Shader* shader)
{
    m_ReplacementShader = PPtr<Shader>(shader);
}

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
