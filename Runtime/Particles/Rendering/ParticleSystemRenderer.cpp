// The particle renderer component: its stored settings, its meshes, its
// vertex layout and its class set-up.
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <xxhash.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Particles/Rendering/ParticleGeometryJobs.h"
#include "Runtime/Particles/Rendering/ParticleRendererFieldsTransfer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Rendering/Mesh/MeshIndexUtility.h"
#include "Runtime/Rendering/Mesh/VertexData.h"

namespace
{
// The end marker is part of the array, so copying sizeof(kDefaultStreams) bytes also terminates
// the list.
constexpr uint8_t kDefaultStreams[] = {kVertexStreamPosition, kVertexStreamNormal, kVertexStreamColor, kVertexStreamUV0,
                                       kVertexStreamEnd};
} // namespace

namespace
{
// Searches only the part before the end marker.
bool ListNames(const uint8_t* streams, uint8_t kind)
{
    const int n = VertexStreamListLength(streams);
    return std::find(streams, streams + n, kind) != streams + n;
}

// A mesh the particle generators can read: one submesh, 16-bit indices
// addressable from one batch, float positions.
bool IsUsableParticleMesh(const Mesh& mesh)
{
    if (mesh.GetSubMeshCount() != 1 || mesh.GetVertexCount() >= kMaxMeshVertexCount)
        return false;
    const ChannelInfo& position = mesh.GetVertexData().GetChannel(kShaderChannelPosition);
    return position.IsValid() && position.format == kChannelFormatFloat && position.dimension >= 3;
}

void OnMeshChangedHandler(Object* receiver, int, MessagePayload& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshChanged(data.GetPointer<Mesh>());
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : ParticleSystemRendererBase(label, mode), m_ConvertedTriangles{DynamicArray<uint16_t>(kMemDynamicArray),
                                                                    DynamicArray<uint16_t>(kMemDynamicArray),
                                                                    DynamicArray<uint16_t>(kMemDynamicArray),
                                                                    DynamicArray<uint16_t>(kMemDynamicArray)}
{
    ResetRendererSettings();
    // The nodes get their owner before UpdateMeshes can hook them into a mesh's user list.
    for (MeshUserNode& node : m_MeshUsers)
        node.owner = this;
    m_DrawData.simulationToWorld.SetIdentity();
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // The nodes are members of this object, so one left in a mesh's list would dangle once the
    // renderer is gone.
    for (MeshUserNode& node : m_MeshUsers)
        node.RemoveFromList();
}

void ParticleSystemRenderer::ResetRendererSettings()
{
    // Assigns only the settings base of this object; the rest of the component keeps its values.
    static_cast<ParticleRendererSettings&>(*this) = ParticleRendererSettings();
    std::memcpy(m_VertexStreams, kDefaultStreams, sizeof(kDefaultStreams));
    std::memset(m_VertexStreams + sizeof(kDefaultStreams), kVertexStreamEnd,
                kVertexStreamListBytes - sizeof(kDefaultStreams));
    std::memset(activeStreams, kVertexStreamEnd, kVertexStreamListBytes);
    // Together with the cleared activeStreams this makes the next UpdateVertexFormat build the
    // layout: standard mode sees 1 against its 0, and custom mode sees a list that differs from
    // the cleared one as soon as it names a stream.
    builtWithCustomStreams = 1;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_ParticleBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Must precede the fields, whose transfer asks for the version to handle older data.
    transfer.SetVersion(kClassVersion);
    TransferParticleRendererFields(*this, m_Mesh, transfer);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

void ParticleSystemRenderer::BeforeDestroy()
{
    for (MeshUserNode& node : m_MeshUsers)
        node.RemoveFromList();
    Super::BeforeDestroy();
}

void ParticleSystemRenderer::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (GetMaterialCount() < 2)
        SetMaterialCount(2);
    // The mesh references have just been loaded, so the resolved pointers and converted indices
    // are derived from them here.
    UpdateMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a comparison so that NaN, like a negative value, ends up as 0. The minimum is
    // settled first because the maximum is then raised to it: 0.5 and 0.2 become 0.5 and 0.5.
    m_MinParticleSize = m_MinParticleSize > 0.0f ? m_MinParticleSize : 0.0f;
    m_MaxParticleSize = std::max(m_MaxParticleSize, m_MinParticleSize);
    // Clamps to the range 0 to 1; NaN fails both comparisons and becomes 0.
    m_NormalDirection = m_NormalDirection > 1.0f ? 1.0f : (m_NormalDirection > 0.0f ? m_NormalDirection : 0.0f);
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    ResetRendererSettings();
}

// Seen again: the system on the same object catches up on the time it was
// culled.
void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (GameObject* gameObject = GetGameObject())
        if (ParticleSystem* system = gameObject->FindComponent<ParticleSystem>())
            system->RendererBecameVisible();
}

// No longer seen by any camera: a system that qualifies stops simulating
// until it is seen again. A renderer leaving the renderer set culls nothing.
void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !IsInScene())
        return;
    if (ParticleSystem* system = gameObject->FindComponent<ParticleSystem>())
        system->RendererBecameInvisible();
}

// ---- meshes ----

void ParticleSystemRenderer::UpdateMeshes()
{
    // Packs the usable meshes to the front: with A in slot 0, B in slot 2 and the others empty,
    // resolvedMeshes becomes A, B, null, null. Entry k of the resolved meshes, converted triangles
    // and user nodes belong together, whatever slot the mesh came from.
    maxMeshExtent = 0.0f;
    int k = 0;
    for (int i = 0; i < 4; ++i)
    {
        // As k never exceeds i, and entries filled so far lie below k, this clears no mesh found
        // earlier in the loop.
        resolvedMeshes[i] = nullptr;
        Mesh* mesh = m_Mesh[i].Resolve();
        if (mesh == nullptr || !IsUsableParticleMesh(*mesh))
        {
            m_MeshUsers[i].RemoveFromList();
            m_ConvertedTriangles[i].Resize(0);
            continue;
        }
        resolvedMeshes[k] = mesh;
        const SubMesh& sub = mesh->GetSubMesh(0);
        const MeshSharedState& shared = mesh->GetSharedState();
        m_ConvertedTriangles[k].Resize(0);
        // Only strips are converted; for other topologies the array stays empty. The range is
        // computed in size_t so that a large offset and count cannot wrap around before the
        // comparison with the buffer's size.
        if (sub.topology == kPrimitiveTriangleStrip &&
            size_t(sub.firstByte) + size_t(sub.indexCount) * 2 <= shared.indexBuffer.Size())
        {
            const uint16_t* strip = reinterpret_cast<const uint16_t*>(shared.indexBuffer.Data() + sub.firstByte);
            // Counting first gives the room the conversion needs, three indices a triangle: a
            // strip of 6 distinct indices makes 4 triangles, so 12 indices.
            m_ConvertedTriangles[k].Resize(size_t(CountTrianglesInStrip(strip, sub.indexCount)) * 3);
            ConvertStripToTriangles(strip, sub.indexCount, m_ConvertedTriangles[k].Data());
        }
        // Node i may still be hooked from an earlier call when packing moves its mesh to k, and
        // node k must leave its old list before it joins this mesh's.
        m_MeshUsers[i].RemoveFromList();
        m_MeshUsers[k].RemoveFromList();
        mesh->AddUser(m_MeshUsers[k]);
        // Uses the length of the extent vector, so an extent of (3, 4, 0) counts as 5.
        maxMeshExtent = std::max(maxMeshExtent, Magnitude(mesh->GetBounds().m_Extent));
        ++k;
    }
}

// Counts references that resolve, including meshes UpdateMeshes rejects, so the result can exceed
// the number of resolved meshes.
int ParticleSystemRenderer::GetMeshCount() const
{
    int count = 0;
    for (const PPtr<Mesh>& mesh : m_Mesh)
        count += mesh.Resolve() != nullptr ? 1 : 0;
    return count;
}

void ParticleSystemRenderer::SetMesh(int slot, PPtr<Mesh> mesh)
{
    if (slot < 0 || slot >= 4)
        return;
    m_Mesh[slot] = mesh;
    // All four slots are gone through again, since a change in one can shift the packed position
    // of those after it.
    UpdateMeshes();
}

void ParticleSystemRenderer::SetMeshes(const PPtr<Mesh> (&meshes)[4])
{
    std::copy(meshes, meshes + 4, m_Mesh);
    UpdateMeshes();
}

// Drops the raw pointer when the mesh is changed or deleted; the reference in m_Mesh stays, and
// the entry remains null until UpdateMeshes runs again. The loop does not stop at the first match
// because one mesh may fill several slots.
void ParticleSystemRenderer::OnMeshChanged(Mesh* mesh)
{
    for (int k = 0; k < 4; ++k)
        if (mesh != nullptr && resolvedMeshes[k] == mesh)
        {
            resolvedMeshes[k] = nullptr;
            m_MeshUsers[k].RemoveFromList();
        }
}

// ---- vertex streams ----

int ParticleSystemRenderer::GetActiveVertexStreamsCount() const
{
    // A list that does not name the position counts one more: colour and UV0 alone give 3.
    const int n = VertexStreamListLength(m_VertexStreams);
    return n + (ListNames(m_VertexStreams, kVertexStreamPosition) ? 0 : 1);
}

void ParticleSystemRenderer::SetActiveVertexStreams(const int32_t* values, int n)
{
    // The unused tail must hold end markers, not just the first byte after the list:
    // UpdateVertexFormat compares and hashes the full fixed-size array, so stray bytes there would
    // make equal lists look different.
    std::memset(m_VertexStreams, kVertexStreamEnd, kVertexStreamListBytes);
    if (n <= 0 || values == nullptr)
        m_VertexStreams[0] = kVertexStreamPosition;
    else
        for (int i = 0; i < std::min(n, kMaxVertexStreamKinds); ++i)
            m_VertexStreams[i] = uint8_t(values[i]);
    // Any call switches to custom streams, even one with an empty list, which stands for position
    // alone. The layout itself follows in UpdateVertexFormat, which notices the changed list.
    m_UseCustomVertexStreams = 1;
}

int ParticleSystemRenderer::GetActiveVertexStreams(int32_t* values, int capacity) const
{
    // A negative capacity counts as 0 and copies nothing; a small one cuts the list short.
    const int n = std::min(GetActiveVertexStreamsCount(), std::max(capacity, 0));
    for (int i = 0; i < n; ++i)
        values[i] = m_VertexStreams[i];
    return n;
}

// Derives activeStreams, the strides, the channel layout and the list's hash from the settings,
// and returns early when a custom list matches the one last built.
void ParticleSystemRenderer::UpdateVertexFormat()
{
    const Mesh* mesh0 = resolvedMeshes[0];
    // In this case mesh 0 decides the channels, and it can change without any setting changing, so
    // the layout is rebuilt on every call.
    const bool meshDefault = !m_UseCustomVertexStreams && m_RenderMode == kParticleRenderMesh;
    if (m_UseCustomVertexStreams)
    {
        if (std::memcmp(m_VertexStreams, activeStreams, kVertexStreamListBytes) == 0 &&
            builtWithCustomStreams == m_UseCustomVertexStreams)
            return;
    }
    else if (builtWithCustomStreams == m_UseCustomVertexStreams && !meshDefault)
        return;
    // In custom mode this copy is what the next call compares against. The standard cases below
    // overwrite it with their own list, which is why a switch of mode is detected through
    // builtWithCustomStreams instead.
    std::memcpy(activeStreams, m_VertexStreams, kVertexStreamListBytes);
    builtWithCustomStreams = m_UseCustomVertexStreams;
    uint32_t stride = 0, custom = 0, uvStreams = 0, mask = 0;
    VertexFormatPair formats[kShaderChannelCount] = {};
    if (!m_UseCustomVertexStreams)
    {
        if (m_RenderMode == kParticleRenderMesh && mesh0 != nullptr)
        {
            // Only the channels mesh 0 has.
            uint8_t* out = activeStreams;
            *out++ = kVertexStreamPosition;
            if (mesh0->GetVertexData().HasChannel(kShaderChannelNormal))
                *out++ = kVertexStreamNormal;
            *out++ = kVertexStreamColor;
            if (mesh0->GetVertexData().HasChannel(kShaderChannelTangent))
                *out++ = kVertexStreamTangent;
            std::memset(out, kVertexStreamEnd, size_t(activeStreams + kVertexStreamListBytes - out));
        }
        else if (m_RenderMode != kParticleRenderMesh)
        {
            std::memcpy(activeStreams, kDefaultStreams, sizeof(kDefaultStreams));
            std::memset(activeStreams + sizeof(kDefaultStreams), kVertexStreamEnd,
                        kVertexStreamListBytes - sizeof(kDefaultStreams));
        }
    }
    // Streams other than position, normal, tangent and colour are packed end to end into texture
    // coordinates of four floats. A 2-float stream followed by a 3-float one makes 5: the first
    // coordinate is declared with 4, and the remaining 1 is declared after the loop.
    int channel = 0, floats = 0;
    auto declare = [&](int count)
    {
        const int texCoord = kShaderChannelTexCoord0 + std::min(channel, 3);
        formats[texCoord] = {kChannelFormatFloat, uint8_t(count)};
        mask |= 1u << texCoord;
    };
    for (int e = 0; e < kMaxVertexStreamKinds && activeStreams[e] != kVertexStreamEnd; ++e)
    {
        const int kind = activeStreams[e];
        if (kind == kVertexStreamPosition || kind == kVertexStreamNormal)
        {
            const int c = kind == kVertexStreamPosition ? kShaderChannelPosition : kShaderChannelNormal;
            stride += 12;
            formats[c] = {kChannelFormatFloat, 3};
            mask |= 1u << c;
        }
        else if (kind == kVertexStreamTangent)
        {
            stride += 16;
            formats[kShaderChannelTangent] = {kChannelFormatFloat, 4};
            mask |= 1u << kShaderChannelTangent;
        }
        else if (kind == kVertexStreamColor)
        {
            stride += 4;
            formats[kShaderChannelColor] = {kChannelFormatColor, 4};
            mask |= 1u << kShaderChannelColor;
        }
        else if (kind < kMaxVertexStreamKinds)
        {
            custom += 4 * uint32_t(GetVertexStreamComponents(kind));
            floats += GetVertexStreamComponents(kind);
            while (floats >= 4)
            {
                declare(4);
                floats -= 4;
                ++channel;
            }
            // Position, normal, tangent and colour were taken by the branches above, so this
            // counts UV streams only.
            if (kind <= kVertexStreamUV3)
                ++uvStreams;
        }
        else
            ErrorString(FormatString("Unexpected Particle System vertex stream (%d)", kind));
    }
    if (floats > 0)
        declare(floats);
    stride += custom;
    if (meshDefault && mesh0 != nullptr)
    {
        // The highest channel present sets the count, so gaps get room too. A mesh with
        // coordinates 0 and 2 counts 3 and adds 8 * 3 + 8 = 32 bytes, which matches the 2, 4 and 2
        // floats declared below.
        for (int c = 0; c < 4; ++c)
            if (mesh0->GetVertexData().HasChannel(kShaderChannelTexCoord0 + c))
                uvStreams = std::max(uvStreams, uint32_t(c + 1));
        stride += 8 * uvStreams + (uvStreams >= 2 ? 8 : 0);
        for (uint32_t c = 0; c < uvStreams; ++c)
        {
            formats[kShaderChannelTexCoord0 + c] = {kChannelFormatFloat, uint8_t(c == 1 ? 4 : 2)};
            mask |= 1u << (kShaderChannelTexCoord0 + c);
        }
    }
    vertexStride = uint16_t(stride);
    customBlockStride = uint16_t(custom);
    uvStreamCount = uint16_t(uvStreams);
    ChannelInfo channels[kShaderChannelCount] = {};
    // Turns the channel mask and formats into offsets; the returned size becomes the layout's
    // stride.
    const uint32_t laidOut = ComputeInterleavedChannelLayout(mask, formats, channels);
    m_VertexLayout = ParticleVertexLayout();
    m_VertexLayout.channelMask = mask;
    m_VertexLayout.layout.stride = int32_t(laidOut);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        m_VertexLayout.layout.channels[c][0] = channels[c].stream;
        m_VertexLayout.layout.channels[c][1] = channels[c].offset;
        m_VertexLayout.layout.channels[c][2] = channels[c].format;
        m_VertexLayout.layout.channels[c][3] = channels[c].dimension;
    }
    // Hashes the whole fixed-size list, so equal lists give equal hashes; layouts without custom
    // streams have 0.
    streamListHash = m_UseCustomVertexStreams ? XXH32(activeStreams, kVertexStreamListBytes, 0x8f37154bu) : 0;
}

// ---- bounds ----

AABB ParticleSystemRenderer::ComputeLocalAABB() const
{
    // The particle bounds are in world space: taken into the transform's.
    const Transform* transform = GetRenderingTransform();
    GameObject* gameObject = GetGameObject();
    // Without a transform or a particle system on the object there is nothing to bound, so the box
    // is empty at the origin.
    if (transform == nullptr || gameObject == nullptr || gameObject->FindComponent<ParticleSystem>() == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    const Matrix4x4f world = transform->GetLocalToWorldMatrix();
    Matrix4x4f inverse;
    // A transform that flattens space, such as one with a zero scale, has no usable inverse; the
    // identity then leaves the box in world space.
    if (std::fabs(world.GetDeterminant()) <= 1e-30f || !InvertMatrix4x4Full(world, inverse))
        inverse.SetIdentity();
    const Vector3f center = inverse.MultiplyPoint3(m_ParticleBounds.m_Center);
    const Vector3f extent = m_ParticleBounds.m_Extent;
    Vector3f localExtent;
    // Taking absolute values gives the box that encloses the transformed one, since signed terms
    // could cancel and shrink it. Under a quarter turn about z, an extent of (1, 2, 3) becomes (2,
    // 1, 3).
    for (int r = 0; r < 3; ++r)
        localExtent[r] = std::fabs(inverse.Get(r, 0)) * extent.x + std::fabs(inverse.Get(r, 1)) * extent.y +
                         std::fabs(inverse.Get(r, 2)) * extent.z;
    return AABB(center, localExtent);
}

// ---- class ----

void ParticleSystemRenderer::InitializeClass()
{
    MessageDispatchTable& messages = GetMessageDispatchTable();
    // Deletion and modification share one handler: either way the resolved pointer and the indices
    // converted from the mesh can no longer be relied on.
    messages.SetMessageHandler(TypeOf<ParticleSystemRenderer>(), kOnDidModifyMeshDelete, &OnMeshChangedHandler,
                               nullptr);
    messages.SetMessageHandler(TypeOf<ParticleSystemRenderer>(), kOnDidModifyMesh, &OnMeshChangedHandler, nullptr);
    InstallParticleRenderCallbacks();
}

void ParticleSystemRenderer::CleanupClass()
{
    // Undoes the callback installation of InitializeClass, so the two must stay paired.
    RemoveParticleRenderCallbacks();
}

void ParticleSystemRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{199, "ParticleSystemRenderer"};
    // ComputeLocalAABB takes the world bounds into this component's space.
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &ParticleSystemRenderer::InitializeClass;
    info.cleanupCallback = &ParticleSystemRenderer::CleanupClass;
    RegisterObjectClass<ParticleSystemRenderer>(registry, info);
}
