/*
 * Holds the default behaviour of a renderer as a source of render nodes, and helpers for its
 * lightmap slots and property sheet. Adding a node goes to the queue's standard fill, while
 * PrepareForCamera runs the callback list of the source's kind.
 */
#include "Runtime/Rendering/Scene/RenderNodeSource.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
constexpr uint32_t kSourceDefaultFlags = (1u << RendererFlags::kShadowCastingShift) | RendererFlags::kReceiveShadows |
                                         (1u << RendererFlags::kMotionVectorsShift);

RendererPrepareCallbacks s_PrepareCallbacks[kRendererKindCount];
} // namespace

RendererPrepareCallbacks& GetRendererPrepareCallbacks(uint32_t kind)
{
    // Kinds out of range share the list of kind 0.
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
    // The array is the address of a local, so callbacks must not keep it.
    GetRendererPrepareCallbacks(GetKind()).Invoke(&self, 1, camera, worldToCamera);
}

// An index of 70000 or -5 logs the error and stores 0xFFFF, as -1 does silently; the result is
// false if the slot already held that.
bool StoreLightmapIndex(uint16_t& slot, int index)
{
    uint16_t value = kNoLightmapIndex;
    if (index >= 0 && index <= 65535)
        value = static_cast<uint16_t>(index);
    else if (index != -1)
        ErrorString(FormatString("Lightmap index must be less than %d", 65535));
    const bool changed = slot != value;
    slot = value;
    return changed;
}

PropertyValueSheet& MakeWritablePropertySheet(PropertyValueSheet*& sheet)
{
    // A count of 1 means the caller is the only holder and may write in place. Otherwise only the
    // caller's reference is dropped, and other holders keep the old values.
    if (sheet != nullptr && sheet->GetRefCount() != 1)
    {
        PropertyValueSheet* copy = new PropertyValueSheet(kMemRenderer, *sheet);
        sheet->Release();
        sheet = copy;
    }
    else if (sheet == nullptr)
        sheet = new PropertyValueSheet(kMemRenderer);
    return *sheet;
}
