// The renderers' and baked occlusion data's answers to the renderer set below them.
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingData.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Scene/RendererSetServices.h"

namespace
{
// Gives null for a null source and for a kind that is not a renderer. The kind test has to come
// before the static_cast, which checks nothing at run time.
Renderer* AsRenderer(RenderNodeSource* source)
{
    if (source == nullptr)
        return nullptr;
    return IsRendererKind(source->GetKind()) ? static_cast<Renderer*>(source) : nullptr;
}

class RendererSetServices final : public RendererSetServicesInterface
{
public:
    RenderNodeSource* GetNodeSource(Renderer& renderer) override { return &renderer; }

    // Only logs, with the renderer as the error's context object; nothing here changes the
    // renderer. One without a game object is reported as "<null>".
    void RefuseRendererDuringCulling(Renderer& renderer) override
    {
        GameObject* gameObject = renderer.GetGameObject();
        const char* name = gameObject != nullptr ? gameObject->GetName() : "<null>";
        ErrorStringObject(
            FormatString("Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' "
                         "will not be added.",
                         name),
            &renderer);
    }

    void SetRendererSceneHandle(RenderNodeSource& source, SceneHandle handle) override
    {
        // A source that is not a renderer is skipped silently, and its handle is not stored.
        if (Renderer* renderer = AsRenderer(&source))
            renderer->SetSceneHandleInternal(handle);
    }

    SceneHandle GetRendererSceneHandle(int32_t rendererInstanceID) override
    {
        // An instance ID that resolves to no renderer yields kInvalidSceneHandle instead of a null
        // dereference.
        Renderer* renderer = PPtr<Renderer>::FromInstanceID(rendererInstanceID).Resolve();
        return renderer != nullptr ? renderer->GetSceneHandle() : kInvalidSceneHandle;
    }

    bool GatherSceneOcclusion(OcclusionBindingInput& input) override { return GatherActiveSceneOcclusion(input); }
};

// The seam is handed this object's address, and static storage keeps that address valid after
// InstallRendererSetServices returns.
RendererSetServices s_RendererSetServices;
} // namespace

void InstallRendererSetServices()
{
    RendererSetServicesSeam().Install(&s_RendererSetServices);
}
