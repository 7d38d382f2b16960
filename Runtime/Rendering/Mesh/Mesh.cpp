/*
 * Runs a mesh's life from creation to teardown and keeps its bulk data apart from the jobs that
 * read it. Edits to the shared block call UnshareData first, so a job that holds a reference goes
 * on reading the old block, and then set dirty flags. UploadAndFreeCpuData acts on those flags and
 * may drop the CPU copy. Users hear of changes by message and listeners by virtual call, both
 * through intrusive lists that BeforeDestroy empties.
 */
#include "Runtime/Rendering/Mesh/Mesh.h"

#include <new>

#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Mesh/UniqueIDGenerator.h"

uint32_t GetPrimitiveCount(int topology, uint32_t indexCount)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return indexCount / 3;
    case kPrimitiveTriangleStrip:
        // The subtraction is unsigned, so a count below 2 would wrap to a huge number without the
        // test.
        return indexCount >= 2 ? indexCount - 2 : 0;
    case kPrimitiveQuads:
        // Dividing first drops an unfinished quad, and each whole one counts as two triangles: 10
        // indices give 10 / 4 * 2 = 4.
        return indexCount / 4 * 2;
    case kPrimitiveLines:
        return indexCount / 2;
    case kPrimitiveLineStrip:
        return indexCount >= 1 ? indexCount - 1 : 0;
    case kPrimitivePoints:
        return indexCount;
    default:
        return 0;
    }
}

MeshSharedState::MeshSharedState(MemoryLabel blockLabel, MemoryLabel arrayLabel)
    : RefCounted(blockLabel), bindPoses(arrayLabel), skin(arrayLabel), twoBoneCache(arrayLabel),
      oneBoneCache(arrayLabel)
{
}

MeshSharedState::MeshSharedState(MemoryLabel blockLabel, const MeshSharedState& other)
    : RefCounted(blockLabel), vertexData(other.vertexData), indexBuffer(other.indexBuffer), subMeshes(other.subMeshes),
      bindPoses(other.bindPoses), skin(other.skin), twoBoneCache(other.twoBoneCache), oneBoneCache(other.oneBoneCache)
{
}

MeshSharedState::~MeshSharedState()
{
    oneBoneCache.ClearDealloc();
    twoBoneCache.ClearDealloc();
    skin.ClearDealloc();
    bindPoses.ClearDealloc();
    subMeshes.ClearDealloc();
    indexBuffer.ClearDealloc();
}

MeshBuffers::MeshBuffers(MemoryLabel label, const MeshBuffers& other)
    : RefCounted(label), indexBuffer(other.indexBuffer), vertexFormat(other.vertexFormat)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        streams[s] = other.streams[s];
}

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Shared(NewRefCounted<MeshSharedState>(kMemVertexData, label)),
      m_Buffers(NewRefCounted<MeshBuffers>(kMemVertexData)), m_BoneNameHashes(label), m_BonesBounds(label)
{
    m_Users.InitSentinel();
    m_Listeners.InitSentinel();
    if (m_Shared != nullptr)
        m_Shared->subMeshes.PushBack(SubMesh());
}

Mesh::~Mesh()
{
    m_CollisionData.Release();
    m_BonesBounds.ClearDealloc();
    m_BoneNameHashes.ClearDealloc();
    if (m_Shared != nullptr)
        m_Shared->Release();
    if (m_Buffers != nullptr)
        m_Buffers->Release();
}

// Take references into the shared block only after this call, because it may replace m_Shared.
void Mesh::UnshareData()
{
    if (m_Shared->GetRefCount() == 1)
        return;
    MeshSharedState* copy = NewRefCounted<MeshSharedState>(kMemVertexData, *m_Shared);
    if (copy == nullptr)
        return;
    // Dropped only after the copy has been read from it; jobs that still hold the old block keep
    // it alive.
    m_Shared->Release();
    m_Shared = copy;
}

void Mesh::AddUser(MeshUserNode& node)
{
    // A node sits in one list at a time, so it leaves its old one first. Nodes go in at the front,
    // so the newest user is told first.
    node.RemoveFromList();
    node.InsertBefore(*m_Users.next);
}

void Mesh::AddListener(MeshListenerNode& node)
{
    node.RemoveFromList();
    node.InsertBefore(*m_Listeners.next);
}

void Mesh::NotifyUsers(const ScriptMessageID& message)
{
    for (ListNode* node = m_Users.next; node != &m_Users;)
    {
        // Read before delivery, since the receiver may unlink its own node while handling the
        // message.
        ListNode* next = node->next;
        MessagePayload payload = MessagePayload::WithObject(this);
        GetMessageDispatchTable().DeliverToObject(static_cast<MeshUserNode*>(node)->owner, message, payload);
        node = next;
    }
}

void Mesh::NotifyBoundsChanged()
{
    NotifyUsers(kOnDidModifyMeshBounds);
    for (ListNode* node = m_Listeners.next; node != &m_Listeners;)
    {
        ListNode* next = node->next;
        static_cast<MeshListenerNode*>(node)->listener->OnMeshBoundsChanged(*this);
        node = next;
    }
}

void Mesh::GetStreamsLayout(uint32_t* streamMasks) const
{
    if (!m_Shared->skin.Empty() || !m_Shapes.channels.empty())
    {
        for (int s = 0; s < kMaxVertexStreams; ++s)
            streamMasks[s] = GetSkinningStreamMasks()[s];
        return;
    }
    m_Shared->vertexData.GetStreamMasks(streamMasks);
    // Stream 0 takes whatever streams 1 to 3 leave, even channels the mesh lacks now, so a channel
    // added later has a place.
    streamMasks[0] = kAllChannelsMask & ~(streamMasks[1] | streamMasks[2] | streamMasks[3]);
}

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareData();
    MeshSharedState& shared = *m_Shared;
    shared.subMeshes.Clear();
    shared.subMeshes.PushBack(SubMesh());
    m_Shapes.Clear();
    shared.indexBuffer.Clear();
    // Taken before the vertex data is reset, because the dirty test further down needs the old
    // channels.
    const uint32_t oldChannels = shared.vertexData.GetChannelMask();
    if (shared.vertexData.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            uint32_t streams[kMaxVertexStreams];
            // The skin is still present here, so a skinned mesh keeps the skinning stream layout.
            GetStreamsLayout(streams);
            ResizeVertices(0, oldChannels, 0, GetDefaultChannelFormats(), streams);
        }
        else
        {
            shared.vertexData.Reset();
            m_MeshFlags |= kMeshVertexDataDirty;
        }
    }
    if (!shared.skin.Empty())
        shared.skin.ClearDealloc();
    m_MeshFlags &= ~kMeshColorsSwizzled;
    ClearSkinCaches();
    if (oldChannels != 0)
        m_MeshFlags |= kMeshVertexDataDirty;
    m_MeshFlags |= kMeshIndexDataDirty;
    m_CollisionData.MarkDirty();
    m_BonesBounds.ClearDealloc();
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    UploadAndFreeCpuData(!m_IsReadable);
    if (m_UniqueID == 0)
    {
        if (UniqueIDGenerator* generator = GetUniqueIDGenerator())
            m_UniqueID = generator->ids.AllocateIndex();
    }
    m_CollisionData.PrepareForUsage(*this, m_MeshUsageFlags);
}

void Mesh::UploadAndFreeCpuData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCaches();
    FormatVerticesForDevice();
    // May set dirty flags for lost buffers, so it has to come before they are tested.
    RebuildIfLost();
    if (m_MeshFlags & (kMeshVertexDataDirty | kMeshIndexDataDirty))
        UploadMeshData();
    if (m_IsReadable || !m_Shared->skin.Empty())
        return;
    // Gives the mesh a block of its own, so that freeing below leaves the bytes intact for jobs
    // that hold the old one.
    UnshareData();
    if (!m_KeepVertices)
        m_Shared->vertexData.FreeData();
    if (!m_KeepIndices)
        m_Shared->indexBuffer.ClearDealloc();
}

void Mesh::BeforeDestroy()
{
    // Sent while the users are still linked; once unlinked they would not hear it.
    NotifyUsers(kOnDidModifyMeshDelete);
    while (m_Users.next != &m_Users)
        m_Users.next->RemoveFromList();
    for (ListNode* node = m_Listeners.next; node != &m_Listeners;)
    {
        ListNode* next = node->next;
        static_cast<MeshListenerNode*>(node)->listener->OnMeshDestroyed(*this);
        node = next;
    }
    while (m_Listeners.next != &m_Listeners)
        m_Listeners.next->RemoveFromList();
    m_CollisionData.Release();
    DeleteDeviceBuffers();
    DeleteSkinBuffers();
    m_MeshFlags |= kMeshVertexDataDirty | kMeshIndexDataDirty;
    if (m_UniqueID != 0)
    {
        if (UniqueIDGenerator* generator = GetUniqueIDGenerator())
            generator->ids.Free(m_UniqueID);
        // Cleared so that a repeated call cannot free the id twice.
        m_UniqueID = 0;
    }
    Super::BeforeDestroy();
}

void Mesh::ClearBlendShapes()
{
    // Without shapes, GetStreamsLayout returns to the vertex data's own streams unless the mesh
    // has a skin.
    m_Shapes.Clear();
}
