#include "Runtime/Rendering/Scene/RenderNodeSource.h"

#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"

namespace
{
constexpr uint32_t kSourceDefaultFlags = (1u << RendererFlags::kShadowCastingShift) | RendererFlags::kReceiveShadows |
                                         (1u << RendererFlags::kMotionVectorsShift);

RendererPrepareCallbacks s_PrepareCallbacks[kRendererKindCount];
} // namespace

RendererPrepareCallbacks& GetRendererPrepareCallbacks(uint32_t kind)
{
    return s_PrepareCallbacks[kind < kRendererKindCount ? kind : 0];
}

RenderNodeSource::RenderNodeSource(uint32_t kind)
{
    m_NodeData.worldMatrix.SetIdentity();
    m_NodeData.previousWorldMatrix.SetIdentity();
    m_NodeData.flags = (kind & RendererFlags::kKindMask) | kSourceDefaultFlags;
}

int32_t RenderNodeSource::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    return queue.FillRenderNode(request);
}

void RenderNodeSource::PrepareForCamera()
{
    RenderNodeSource* self = this;
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    // The camera's world-to-camera matrix comes with camera data; identity until then.
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    GetRendererPrepareCallbacks(GetKind()).Invoke(&self, 1, camera, worldToCamera);
}
