// The legacy particle renderer: bounds that follow the emitter's particle
// box, and one render node per camera drawing a snapshot of the particles
// as quads in the device's dynamic geometry buffer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/VertexData.h"

namespace
{
// Position, normal, colour and the first texture coordinate.
constexpr uint32_t kLegacyParticleChannels = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3);
// More tiles than this leave no rectangles: the whole texture is used.
constexpr int64_t kMaxUVTiles = 65536;

// The byte offsets must follow the members of LegacyParticleVertex: three floats of position,
// three of normal, four colour bytes at 24 and two floats of texture coordinate at 28. A change to
// that struct has to be repeated here.
const DynamicVertexLayout& LegacyParticleVertexLayout()
{
    // Built once, on the first call; the value initialisation leaves the channels that are not set
    // below at zero.
    static const DynamicVertexLayout layout = []
    {
        DynamicVertexLayout l{};
        const uint8_t position[4] = {0, 0, kChannelFormatFloat, 3};
        const uint8_t normal[4] = {0, 12, kChannelFormatFloat, 3};
        const uint8_t color[4] = {0, 24, kChannelFormatColor, 4};
        const uint8_t uv[4] = {0, 28, kChannelFormatFloat, 2};
        std::copy(position, position + 4, l.channels[kShaderChannelPosition]);
        std::copy(normal, normal + 4, l.channels[kShaderChannelNormal]);
        std::copy(color, color + 4, l.channels[kShaderChannelColor]);
        std::copy(uv, uv + 4, l.channels[kShaderChannelTexCoord0]);
        l.stride = int32_t(sizeof(LegacyParticleVertex));
        return l;
    }();
    return layout;
}

// The emitter is looked up on the component's own game object. Null means no game object or no
// emitter, and both callers treat it like an emitter without particles.
ParticleEmitter* FindEmitter(const Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? gameObject->FindComponent<ParticleEmitter>() : nullptr;
}

// Draws from the node's snapshot alone and never touches the emitter, whose particles may have
// changed since the node was added.
void RenderParticles(RenderNodeQueue& queue, int32_t nodeIndex, int32_t, void* passArgs)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const LegacyParticleDrawData*>(node.customData);
    GfxDevice* device = GetGfxDevice();
    DynamicGeometryBuffer* buffer = device != nullptr ? device->GetDynamicGeometryBuffer() : nullptr;
    if (data == nullptr || data->particleCount <= 0 || buffer == nullptr)
        return;
    // Each particle is one quad of four vertices and no indices are requested, so 100 particles
    // ask for 400 vertices.
    const int32_t vertexCount = data->particleCount * 4;
    DynamicGeometryChunkHandle chunk;
    if (!buffer->GetChunk(int32_t(sizeof(LegacyParticleVertex)), vertexCount, 0, kTopologyQuads, &chunk) ||
        chunk.vertexData == nullptr)
        return;
    const int written =
        ParticleRenderer::GenerateParticleQuads(static_cast<LegacyParticleVertex*>(chunk.vertexData), *data,
                                                data->particles, data->uvTileCount > 0 ? data->uvTiles : nullptr);
    // The chunk is released with the count really written, before the zero test, so that it is
    // given back even when nothing is drawn.
    buffer->ReleaseChunk(chunk, written, 0);
    if (written == 0)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    // The world matrix is the identity, so the vertices are drawn as generated; the particles' own
    // localToWorld went to GenerateParticleQuads with the draw data.
    device->SetWorldMatrixAndType(&identity, 0);
    if (node.nodeData.propertyBlock != nullptr)
        device->ApplyShaderProperties(node.nodeData.propertyBlock);
    // The pass argument is an optional pointer to a channel mask; without one, every channel is
    // asked for.
    const uint32_t channels = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
    VertexDeclaration* declaration = GetDynamicVertexDeclaration(*device, LegacyParticleVertexLayout(), channels);
    buffer->DrawChunk(chunk, channels, kLegacyParticleChannels, declaration, nullptr, 0);
}

// Frees only the particle array, which AddAsRenderNode takes from the heap. The draw data and its
// rectangles lie in the queue's node memory and must not be deleted here. Clearing the pointer
// makes a second call harmless.
void FreeParticleDrawData(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (auto* data = static_cast<LegacyParticleDrawData*>(node.customData))
    {
        delete[] data->particles;
        data->particles = nullptr;
        data->particleCount = 0;
    }
}
} // namespace

ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererLegacyParticles)
{
}

template <class TransferFunction> void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    TransferFields(transfer);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

void ParticleRenderer::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    // The base class goes first; the rectangles are then rebuilt because they derive from xTile
    // and yTile, which loading may have changed.
    Renderer::OnCreatedOrLoaded(awakeMode);
    UpdateUVTiles();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // The negated comparison also turns a value that is not a number into 0, which a plain test
    // for less than zero would let through. The test of cycles below works the same way.
    if (!(maxParticleSize > 0.0f))
        maxParticleSize = 0.0f;
    xTile = std::max(xTile, 1);
    yTile = std::max(yTile, 1);
    if (!(cycles > 0.0f))
        cycles = 0.0f;
}

void ParticleRenderer::Reset()
{
    Renderer::Reset();
    // Assigning a fresh LegacyRendererFields to the base part puts all the fields it declares back
    // to their defaults, so a field added there needs no line here.
    static_cast<LegacyRendererFields&>(*this) = LegacyRendererFields();
}

// Replaces the whole list, including rectangles given through SetUVTiles. An empty list stands for
// the whole texture, which is also the result for a single tile.
void ParticleRenderer::UpdateUVTiles()
{
    xTile = std::max(xTile, 1);
    yTile = std::max(yTile, 1);
    // The product is taken in 64 bits, since two large int tile counts could overflow before the
    // limit is tested.
    const int64_t count = int64_t(xTile) * int64_t(yTile);
    m_UVTiles.clear();
    if (count <= 1 || count > kMaxUVTiles)
        return;
    m_UVTiles.resize(size_t(count));
    const float w = 1.0f / float(xTile), h = 1.0f / float(yTile);
    // Tiles run left to right from the top row, while v grows upwards. With 4 × 2 tiles, i = 5 is
    // column 1 of row 1: x = 0.25 and y = 1 − 0.5 − 0.5 = 0.
    for (int64_t i = 0; i < count; ++i)
        m_UVTiles[size_t(i)] = Rectf(float(i % xTile) * w, 1.0f - h - float(i / xTile) * h, w, h);
}

// A count of zero or less empties the list. The rectangles last until the next UpdateUVTiles, so a
// later change of the tile counts discards them.
void ParticleRenderer::SetUVTiles(const Rectf* rectangles, int count)
{
    m_UVTiles.assign(rectangles, rectangles + std::max(count, 0));
}

void ParticleRenderer::SetXTile(int value)
{
    // Clamped before the comparison, so setting 0 while xTile is 1 changes nothing and keeps
    // rectangles set by hand.
    value = std::max(value, 1);
    if (value == xTile)
        return;
    xTile = value;
    UpdateUVTiles();
}

void ParticleRenderer::SetYTile(int value)
{
    value = std::max(value, 1);
    if (value == yTile)
        return;
    yTile = value;
    UpdateUVTiles();
}

// Adds the tail point of each stretched particle, which lies behind it along its velocity at
// lengthScale × size + velocityScale × speed. With size 1, speed 2, lengthScale 2 and
// velocityScale 0.5 that is 2 + 1 = 3 units.
void ParticleRenderer::ExtendBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& box) const
{
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        // Nearly still particles have no usable direction; skipping them also avoids a division by
        // zero.
        const float squared = SqrMagnitude(p.velocity);
        if (squared > 1e-5f)
            box.Encapsulate(p.position - p.velocity * (lengthScale * p.size / std::sqrt(squared) + velocityScale));
    }
}

AABB ParticleRenderer::ComputeLocalAABB() const
{
    const ParticleEmitter* emitter = FindEmitter(*this);
    if (emitter == nullptr || emitter->GetParticles().empty())
        return AABB();
    const LegacyParticleInfo& info = emitter->GetInfo();
    // Works on a copy, so the emitter's own box is not widened by the stretch and the margin
    // below.
    MinMaxAABB box = info.aabb;
    if (renderMode == kLegacyStretched)
        ExtendBoundsForStretch(*emitter, box);
    // Half the diagonal of a unit square: a quad of size 2 turned by 45 degrees reaches 1.41 from
    // its centre. The box holds only centres, so this margin is needed on every side.
    const float m = info.maxParticleSize * 0.70710677f;
    box.m_Min -= Vector3f(m, m, m);
    box.m_Max += Vector3f(m, m, m);
    const AABB bounds = box.ToAABB();
    if (!info.useWorldSpace)
        return bounds;
    // World-space particles: the bounds in the rendering transform's space.
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return bounds;
    AABB local;
    TransformAABB(bounds, transform->GetWorldToLocalMatrix(), local);
    return local;
}

void ParticleRenderer::FillDrawData(LegacyParticleDrawData& data, const ParticleEmitter& emitter,
                                    const Matrix4x4f& worldToCamera, const Quaternionf& cameraRotation,
                                    const Vector3f& cameraVelocity, bool orthographic, float farPlaneWidth,
                                    float farClip) const
{
    Transform* transform = GetTransform();
    const bool world = emitter.GetInfo().useWorldSpace;
    if (transform != nullptr)
        data.localToWorld = transform->GetLocalToWorldMatrixNoScale();
    else
        data.localToWorld.SetIdentity();
    data.worldToCamera = worldToCamera;
    // The camera velocity is brought into the space of the particles' velocities, which is local
    // unless the emitter simulates in world space.
    data.cameraVelocity =
        !world && transform != nullptr ? transform->InverseTransformDirection(cameraVelocity) : cameraVelocity;
    data.cameraRotation = cameraRotation;
    data.cameraVelocityScale = cameraVelocityScale;
    data.velocityScale = velocityScale;
    data.lengthScale = lengthScale;
    data.renderMode = renderMode;
    data.uvTileCount = int(m_UVTiles.size());
    // Computed in double and capped, because a large cycles value times the tile count could
    // exceed int. With 2.5 cycles of 8 tiles there are 20 frames; without tiles there are none.
    const double frames = double(cycles) * double(data.uvTileCount);
    data.uvFrameCount =
        frames < double(std::numeric_limits<int>::max()) ? int(frames) : std::numeric_limits<int>::max();
    data.useWorldSpace = world;
    // An orthographic view gets one fixed size limit, a perspective view one in proportion to
    // depth. With a far width of 100, maxParticleSize 0.25 and far plane 50 the factor is −0.5,
    // which at a view depth of −10 makes a limit of 5.
    if (orthographic)
    {
        data.maxSizePerDepth = 0.0f;
        data.maxSizeConstant = farPlaneWidth * maxParticleSize;
    }
    else
    {
        data.maxSizePerDepth = farClip != 0.0f ? -farPlaneWidth * maxParticleSize / farClip : 0.0f;
        data.maxSizeConstant = 0.0f;
    }
}

// Returns the node's index, or a negative value when there is nothing to draw or the queue cannot
// supply a node or its memory.
int32_t ParticleRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    const ParticleEmitter* emitter = FindEmitter(*this);
    if (emitter == nullptr || emitter->GetParticles().empty())
        return -1;
    const int32_t index = queue.FillRenderNode(request);
    if (index < 0)
        return index;
    void* memory = queue.AllocateNodeMemory(sizeof(LegacyParticleDrawData));
    if (memory == nullptr)
        return -1;
    // Constructed in place in memory the queue owns, so it is never passed to delete.
    auto* data = new (memory) LegacyParticleDrawData();
    // These defaults stand when there is no current camera; the zero far plane then makes
    // FillDrawData set the perspective limit to 0.
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    Quaternionf cameraRotation = Quaternionf::Identity();
    Vector3f cameraVelocity(0, 0, 0);
    bool orthographic = false;
    float farWidth = 0.0f, farClip = 0.0f;
    CameraRegistry* registry = GetCameraRegistry();
    if (Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr)
    {
        worldToCamera = camera->GetWorldToCameraMatrix();
        if (Transform* cameraTransform = camera->GetTransform())
            cameraRotation = cameraTransform->GetRotation();
        cameraVelocity = camera->GetVelocity();
        orthographic = camera->GetOrthographic();
        farWidth = camera->GetFarPlaneWorldWidth();
        farClip = camera->GetFar();
    }
    FillDrawData(*data, *emitter, worldToCamera, cameraRotation, cameraVelocity, orthographic, farWidth, farClip);
    const LegacyParticleArray& particles = emitter->GetParticles();
    data->particleCount = int(particles.size());
    // A heap array owned by the node until FreeParticleDrawData runs. The byte copy requires
    // LegacyParticle to stay trivially copyable.
    data->particles = new LegacyParticle[particles.size()];
    std::memcpy(data->particles, particles.data(), particles.size() * sizeof(LegacyParticle));
    if (!m_UVTiles.empty())
        if (void* tiles = queue.AllocateNodeMemory(m_UVTiles.size() * sizeof(Rectf)))
        {
            data->uvTiles = static_cast<Rectf*>(tiles);
            std::memcpy(data->uvTiles, m_UVTiles.data(), m_UVTiles.size() * sizeof(Rectf));
        }
    // If no rectangles were copied the count must be 0 as well, or the draw data would announce
    // tiles behind a null pointer.
    if (data->uvTiles == nullptr)
        data->uvTileCount = 0;
    RenderNode& node = queue.GetNode(index);
    node.customData = data;
    node.draw = &RenderParticles;
    // Must be set along with customData, since nothing else here frees the particle array.
    node.cleanup = &FreeParticleDrawData;
    node.batchDraw = nullptr;
    node.batchFlags = 0;
    return index;
}
