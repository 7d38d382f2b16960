/*
 * Turns a projector into an extra node of the current camera's render queue. CheckConsistency
 * keeps the clip range and lens values away from zero, which CalculateMatrices relies on when it
 * divides by the range. AddRenderNode computes those matrices, gathers the earlier nodes that the
 * projector's volume touches, and stores both in queue memory for DrawRenderNode. Receivers are
 * kept as node indices, so the nodes must hold their positions in the queue until drawing is done.
 */
#include "Runtime/Rendering/Lighting/Projector.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
constexpr float kMinRange = 0.01f;
constexpr float kMinValue = 1e-8f;

// Keeps the sign while enforcing a magnitude of at least 1e-8: -1e-9 becomes -1e-8, and 0 becomes
// +1e-8.
float KeepAwayFromZero(float value)
{
    return std::fabs(value) < kMinValue ? (value < 0.0f ? -kMinValue : kMinValue) : value;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Products apply right to left to a point, so the rightmost factor in the chains below acts first.
Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// The identity with its first row replaced by (0, 0, 1, 0).
Matrix4x4f DistanceRow()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}
} // namespace

template <class TransferFunction> void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // The bool before this takes a single byte; the padding puts the next float back on an aligned
    // offset. Moving it changes the serialized layout.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Projector)

void Projector::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Projector>(registry, {119, "Projector"});
}

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
    m_Material = PPtr<Material>();
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    // An orthographic range may be negative or reversed, so just its width is enforced, on the
    // side where far already lies: near 5 and far 4.995 give far 4.99, while equal planes give far
    // 5.01.
    if (m_Orthographic)
    {
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < kMinRange)
            m_FarClipPlane = m_NearClipPlane + kMinRange * (m_FarClipPlane - m_NearClipPlane < 0.0f ? -1.0f : 1.0f);
    }
    else
    {
        // Near is raised first because far is then measured from the corrected value: near 0 and
        // far 0 end as 0.01 and 0.02.
        if (m_NearClipPlane < kMinRange)
            m_NearClipPlane = kMinRange;
        if (m_NearClipPlane + kMinRange > m_FarClipPlane)
            m_FarClipPlane = m_NearClipPlane + kMinRange;
    }
    m_FieldOfView = KeepAwayFromZero(m_FieldOfView);
    m_AspectRatio = KeepAwayFromZero(m_AspectRatio);
    m_OrthographicSize = KeepAwayFromZero(m_OrthographicSize);
}

void Projector::AddToManager()
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->AddProjector(*this);
}

void Projector::RemoveFromManager()
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->RemoveProjector(*this);
}

// A missing material sorts at 2501, and so does a material in queue 2000; other queues pass
// through unchanged, for example 3000 stays 3000.
int32_t Projector::ComputeRenderQueueKey() const
{
    const Material* material = m_Material.Resolve();
    if (material == nullptr)
        return 2501;
    const int queue = material->GetRenderQueue();
    return queue == 2000 ? 2501 : queue;
}

Material* Projector::GetMaterial() const
{
    return m_Material.Resolve();
}

void Projector::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material);
}

void Projector::CalculateMatrices(ProjectorRenderData& data) const
{
    // The scale is left out, so resizing the object doesn't resize the projection. Without a
    // transform the identity stands in.
    Matrix4x4f world;
    world.SetIdentity();
    if (const Transform* transform = GetTransform())
        world = transform->GetWorldToLocalMatrixNoScale();
    Matrix4x4f projection;
    if (m_Orthographic)
        projection.SetOrtho(-m_AspectRatio * m_OrthographicSize, m_AspectRatio * m_OrthographicSize,
                            -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    const Matrix4x4f flip = Scale(1.0f, 1.0f, -1.0f);
    // Halving x and y and then adding 0.5 maps the projected range -1..1 to 0..1 after the divide
    // by w: -1 gives 0, and 1 gives 1. The flip negates local z before the projection.
    data.projector = Translate(0.5f, 0.5f, 0.0f) * projection * flip * Scale(0.5f, 0.5f, 1.0f) * world;
    // The first output component becomes local z divided by far: with far 100, a point 50 units
    // ahead gives 0.5.
    data.distance = DistanceRow() * Scale(1.0f / m_FarClipPlane, 1.0f / m_FarClipPlane, 1.0f / m_FarClipPlane) * world;
    const float range = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    // The first component here is (z - near) / (far - near), so it runs from 0 at the near plane
    // to 1 at the far plane. The translation must act before the scale.
    data.clip = DistanceRow() * Scale(range, range, range) *
                Translate(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane) * world;
    // Unlike the projector matrix, this one has no 0..1 remapping, because the culling planes are
    // extracted from it.
    data.cullingViewProjection = projection * flip * world;
    data.material = m_Material;
    // Materials draw no passes until shaders can apply them.
    data.subShaderIndex = 0;
    data.passCount = 0;
}

// Fills the slot at nodeIndex, which must already exist in the queue. Every false return comes
// before the slot is written, so its contents are then unchanged.
bool Projector::AddRenderNode(int32_t renderQueueKey, int32_t nodeIndex, RenderNodeQueue& queue)
{
    if (m_Material.Resolve() == nullptr || nodeIndex < 0 || nodeIndex >= queue.GetNodeCount())
        return false;
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    GameObject* gameObject = GetGameObject();
    const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
    CameraAccessInterface& cameras = CameraAccessSeam().Get();
    // The mask with 31 keeps the shift within the 32 layer bits. A camera with a replacement
    // shader gets no projector node.
    if (camera == nullptr || (cameras.GetCullingMask(*camera) & (1u << (layer & 31))) == 0 ||
        cameras.GetReplacementShader(*camera) != nullptr)
        return false;

    ProjectorRenderData data;
    CalculateMatrices(data);
    Plane planes[6];
    ExtractProjectionPlanes(data.cullingViewProjection, planes);
    DynamicArray<int32_t> receivers(kMemTempAlloc);
    // The search stops before nodeIndex, so a projector can't receive itself. Nodes marked
    // extraNode, as this method marks its own, are skipped, as are ignored layers and bounds
    // outside the six planes.
    for (int32_t i = 0; i < nodeIndex; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if (node.extraNode == 0 && (m_IgnoreLayers.m_Bits & (1u << (node.layer & 31))) == 0 &&
            IntersectAABBPlanes(node.nodeData.worldAABB, planes, 6))
            receivers.PushBack(i);
    }
    if (receivers.Empty())
        return false;

    // One block holds the data followed directly by the index array: three receivers need the
    // struct's size plus 12 bytes.
    void* memory = queue.AllocateNodeMemory(sizeof(ProjectorRenderData) + sizeof(int32_t) * receivers.Size());
    if (memory == nullptr)
        return false;
    ProjectorRenderData* stored = new (memory) ProjectorRenderData(data);
    stored->receiverCount = static_cast<int32_t>(receivers.Size());
    // The array begins right after the struct, so this pointer is valid just as long as the block
    // is.
    stored->receivers = reinterpret_cast<int32_t*>(stored + 1);
    memcpy(stored->receivers, receivers.Data(), sizeof(int32_t) * receivers.Size());

    RenderNode& node = queue.GetNode(nodeIndex);
    // Clears whatever the slot held, so the assignments below must follow it.
    memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    node.nodeData.worldMatrix.SetIdentity();
    node.extraNode = 1;
    // For this extra node the layer field carries the render queue key, not a game object layer.
    node.layer = renderQueueKey;
    node.draw = &Projector::DrawRenderNode;
    node.cleanup = &Projector::ReleaseRenderNodeData;
    node.customData = stored;
    node.proxyVolumeIndex = -1;
    node.reflectionAnchorProbe = -1;
    return true;
}

void Projector::DrawRenderNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t, void*)
{
    const auto* data = static_cast<const ProjectorRenderData*>(queue.GetNode(nodeIndex).customData);
    GfxDevice* device = GetGfxDevice();
    if (data == nullptr || device == nullptr)
        return;
    // Copied by value, since the loop overwrites the device's world matrix and the old one must be
    // put back afterwards.
    const Matrix4x4f savedWorld = *device->GetWorldMatrix();
    for (int32_t r = 0; r < data->receiverCount; ++r)
    {
        const RenderNode& receiver = queue.GetNode(data->receivers[r]);
        // The material's passes draw the receiver's sub-meshes once shaders apply them.
        SetDeviceWorldMatrix(receiver, receiver.nodeData.transformType);
    }
    device->SetWorldMatrix(&savedWorld);
}

// With the pointer cleared, a later DrawRenderNode on this node returns at its null check instead
// of reading the stored data.
void Projector::ReleaseRenderNodeData(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    // The material reference goes with the node; the memory with the queue's pages.
    node.customData = nullptr;
}
