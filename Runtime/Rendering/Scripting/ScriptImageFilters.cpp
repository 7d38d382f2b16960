// Scripts' image filters as camera image effects: a behaviour with
// "OnRenderImage" on a camera's game object joins the camera's opaque or final
// effect list while it is enabled.
#include "Runtime/Mono/Behaviours/ImageFilters.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"

namespace
{
void RenderScriptImage(Object* component, RenderTexture* source, RenderTexture* destination)
{
    if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(component))
        behaviour->RenderImageCallback(source, destination);
}

CameraRenderLoop* LoopOf(MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObject();
    Camera* camera = gameObject != nullptr ? gameObject->FindComponent<Camera>() : nullptr;
    return camera != nullptr ? &camera->GetRenderLoop() : nullptr;
}

class ScriptImageFilters final : public ImageFilterInterface
{
public:
    void AddImageFilter(MonoBehaviour& behaviour, bool transformsToLDR, bool opaque) override
    {
        CameraRenderLoop* loop = LoopOf(behaviour);
        if (loop == nullptr)
            return;
        // An entry of the other list (the attribute changed with a reload)
        // goes first.
        loop->RemoveImageEffect({&behaviour, &RenderScriptImage, false, !opaque});
        loop->AddImageEffect({&behaviour, &RenderScriptImage, transformsToLDR, opaque});
    }
    void RemoveImageFilter(MonoBehaviour& behaviour) override
    {
        if (CameraRenderLoop* loop = LoopOf(behaviour))
            for (bool opaque : {false, true})
                loop->RemoveImageEffect({&behaviour, &RenderScriptImage, false, opaque});
    }
};

ScriptImageFilters s_ScriptImageFilters;
} // namespace

void InstallScriptImageFilters()
{
    ImageFilterSeam().Install(&s_ScriptImageFilters);
}
