#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Rendering/Mesh/BlendShapes.h"
#include "Runtime/Rendering/Mesh/MeshCollisionData.h"
#include "Runtime/Rendering/Mesh/VertexData.h"

class TypeRegistry;
class ScriptMessageID;
struct MeshVertexFormat;
class GfxBuffer;
struct MeshDrawBuffers;

enum MeshTopology
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Most vertices a mesh may have (16-bit indices).
constexpr uint32_t kMaxMeshVertexCount = 65535;

struct SubMesh
{
    uint32_t triangleListFirstByte = 0;
    uint32_t triangleListIndexCount = 0;
    AABB localAABB;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Primitives of a submesh of this topology and index count (statistics).
uint32_t GetPrimitiveCount(int topology, uint32_t indexCount);

// Up to four bone influences of one vertex; unused slots hold 0 and 0.
struct BoneInfluence
{
    float weight[4] = {0, 0, 0, 0};
    int32_t boneIndex[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};

// The two-bone reduction of one vertex.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};

// The bulk data of a mesh, shared copy-on-write with render jobs.
class MeshSharedState : public RefCounted
{
public:
    MeshSharedState(MemoryLabel blockLabel, MemoryLabel arrayLabel);
    MeshSharedState(MemoryLabel blockLabel, const MeshSharedState& other);
    ~MeshSharedState() override;

    // Per-vertex skin data of the quality (4 full, 2 two-bone, 1 one-bone),
    // building the caches on first use; null for an empty skin or another quality.
    const void* GetSkinWeights(int quality);
    void ClearSkinCaches();

    VertexData vertexData;
    DynamicArray<uint8_t> indexBuffer{kMemVertexData};
    DynamicArray<SubMesh> subMeshes{kMemGeometry};
    DynamicArray<Matrix4x4f> bindPoses;
    DynamicArray<BoneInfluence> skin;
    DynamicArray<BoneInfluence2> twoBoneCache;
    DynamicArray<int32_t> oneBoneCache;
};

// A mesh's device buffers; their contents belong to the upload.
class MeshBuffers : public RefCounted
{
public:
    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };
    explicit MeshBuffers(MemoryLabel label) : RefCounted(label) {}
    MeshBuffers(MemoryLabel label, const MeshBuffers& other);

    GfxBuffer* indexBuffer = nullptr;
    Stream streams[kMaxVertexStreams];
    MeshVertexFormat* vertexFormat = nullptr;
};

// Told when a mesh goes and when its bounds change.
class MeshListener
{
public:
    virtual ~MeshListener() = default;
    virtual void OnMeshDestroyed(Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;
};

// A node an object embeds to be in one mesh's user list.
struct MeshUserNode : ListNode
{
    Object* owner = nullptr;
};
struct MeshListenerNode : ListNode
{
    MeshListener* listener = nullptr;
};

// A typed walk over one channel: the first vertex's component and the byte
// step to the next. {null, 0} when the channel is absent or of another
// format, {null, 1} when the mesh keeps no vertex bytes.
template <class T> struct ChannelCursor
{
    uint8_t* pointer = nullptr;
    uint32_t stride = 0;

    T& operator[](size_t vertex) const { return *reinterpret_cast<T*>(pointer + vertex * stride); }
};

// Mesh flag bits.
enum MeshFlags : uint32_t
{
    kMeshVertexDataDirty = 1,
    kMeshIndexDataDirty = 2,
    kMeshDynamic = 4,
    kMeshSecondUsageBit = 8,
    kMeshColorsSwizzled = 16,
};

// Flags of SetIndices.
enum SetIndicesFlags : uint32_t
{
    kSetIndices16Bit = 1,
    kSetIndicesMarkCollision = 4,
    kSetIndicesOnlyResize = 8,
    kSetIndicesSpanAllVertices = 16,
    kSetIndicesNoBounds = 32,
};

// Geometry asset: vertices, 16-bit indices in submeshes, skin, blend shapes
// and bounds. Registered as "Mesh", 43.
class Mesh : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kSerializedVersion = 8;

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;
    static void RegisterClass(TypeRegistry& registry);

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode mode) override;

    // Copy-on-write: a shared block is copied before any write.
    void UnshareData();
    MeshSharedState& GetSharedState() { return *m_Shared; }
    const MeshSharedState& GetSharedState() const { return *m_Shared; }
    // A counted reference for a job (released with Release()).
    MeshSharedState* AcquireSharedState() const
    {
        m_Shared->Retain();
        return m_Shared;
    }
    MeshBuffers& GetMeshBuffers() { return *m_Buffers; }

    // Users and listeners.
    void AddUser(MeshUserNode& node);
    void AddListener(MeshListenerNode& node);
    void NotifyUsers(const ScriptMessageID& message);
    void NotifyBoundsChanged();

    void Clear(bool keepVertexLayout);
    void UploadAndFreeCpuData(bool markNoLongerReadable);

    // Vertex data.
    const VertexData& GetVertexData() const { return m_Shared->vertexData; }
    VertexData& GetVertexDataForWriting()
    {
        UnshareData();
        return m_Shared->vertexData;
    }
    uint32_t GetVertexCount() const { return m_Shared->vertexData.GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_Shared->vertexData.GetChannelMask(); }
    bool HasVertexData() const { return m_Shared->vertexData.GetDataPtr() != nullptr; }
    // Stream masks the mesh lays its channels out with.
    void GetStreamsLayout(uint32_t* streamMasks) const;

    // Editing (log and leave the mesh unchanged on failure).
    bool SetVertices(const Vector3f* positions, size_t count);
    bool SetNormals(const Vector3f* normals, size_t count);
    bool SetTangents(const Vector4f* tangents, size_t count);
    bool SetUV(int uvIndex, const float* data, int dimension, size_t count);
    bool SetColors(const ColorRGBA* colors, size_t count);
    bool SetColors32(const ColorRGBA32* colors, size_t count);
    void RemoveChannel(int channel);
    bool ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                        const VertexFormatPair* formats, const uint32_t* streamMasks);
    // False (the mesh unchanged) when the count cannot be allocated.
    bool SetSubMeshCount(size_t count, bool recalculateBounds);
    size_t GetSubMeshCount() const { return m_Shared->subMeshes.Size(); }
    const SubMesh& GetSubMesh(size_t index) const { return m_Shared->subMeshes[index]; }
    SubMesh& GetSubMeshForWriting(size_t index)
    {
        UnshareData();
        return m_Shared->subMeshes[index];
    }
    bool SetIndicesData(size_t submesh, size_t count, const void* source, int topology, uint32_t flags);
    void RecalculateSubMeshVertexRange(size_t submesh);
    bool SetIndices(const void* indices, size_t count, int submesh, int topology, uint32_t flags);
    bool SetIndices32(const uint32_t* indices, size_t count, int submesh, int topology, bool calculateBounds)
    {
        return SetIndices(indices, count, submesh, topology,
                          calculateBounds ? kSetIndicesMarkCollision : kSetIndicesMarkCollision | kSetIndicesNoBounds);
    }
    bool SetIndices16(const uint16_t* indices, size_t count, int submesh, int topology, bool calculateBounds)
    {
        return SetIndices(indices, count, submesh, topology,
                          kSetIndices16Bit | (calculateBounds ? kSetIndicesMarkCollision
                                                              : kSetIndicesMarkCollision | kSetIndicesNoBounds));
    }
    // Script forms: submesh -1 replaces all submeshes.
    bool SetTrianglesImpl(const uint32_t* indices, size_t count, int submesh, bool calculateBounds);
    bool SetIndicesImpl(const uint32_t* indices, size_t count, int submesh, int topology, bool calculateBounds);

    bool GetTriangles(DynamicArray<uint32_t>& output, size_t submesh) const;
    bool GetIndices(DynamicArray<uint32_t>& output, size_t submesh) const;
    void GetAllTriangles(DynamicArray<uint32_t>& output) const;
    void GetSubMeshTriangles(DynamicArray<uint32_t>& output, size_t submesh) const;
    bool GetTriangle(uint32_t triangleIndex, uint32_t out[3]) const;
    const uint16_t* GetSubMeshIndexPointer(size_t submesh) const;
    // {topology, first byte, index count, first vertex, vertex count}, with
    // the triangle-list copy for quads (no tessellation) or strips (tessellation).
    struct SubMeshRange
    {
        int32_t topology;
        uint32_t firstByte;
        uint32_t indexCount;
        uint32_t firstVertex;
        uint32_t vertexCount;
    };
    SubMeshRange GetSubMeshRange(size_t submesh, bool tessellationActive) const
    {
        return RangeOf(GetSubMesh(submesh), tessellationActive);
    }
    static SubMeshRange RangeOf(const SubMesh& subMesh, bool tessellationActive);
    uint32_t GetTotalPrimitiveCount() const;

    void RecalculateNormals();
    void RecalculateBounds();
    void RecalculateSubMeshBounds(size_t submesh);
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }

    // Positions and normals (float, 3 or more), tangents and float colours
    // (float, 4 or more), byte colours (format 2, 4).
    ChannelCursor<Vector3f> GetPositionCursor() { return GetCursor<Vector3f>(kShaderChannelPosition, 0, 3); }
    ChannelCursor<Vector3f> GetNormalCursor() { return GetCursor<Vector3f>(kShaderChannelNormal, 0, 3); }
    ChannelCursor<Vector4f> GetTangentCursor() { return GetCursor<Vector4f>(kShaderChannelTangent, 0, 4); }
    // The first texture-coordinate set (float, 2 or more).
    ChannelCursor<Vector2f> GetUVCursor() { return GetCursor<Vector2f>(kShaderChannelTexCoord0, 0, 2); }

    void GetColors32(DynamicArray<ColorRGBA32>& output) const;
    void GetColors(DynamicArray<ColorRGBA>& output) const;
    void ExtractPositions(DynamicArray<Vector3f>& output) const;
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void FormatVerticesForDevice();
    void SwizzleColorsForDevice(bool swizzle);
    void SetChannelsDirty(bool vertices, bool indices);
    void MarkDynamic();

    // Skin.
    const DynamicArray<BoneInfluence>& GetSkin() const { return m_Shared->skin; }
    const DynamicArray<Matrix4x4f>& GetBindPoses() const { return m_Shared->bindPoses; }
    bool SetBoneWeights(const BoneInfluence* weights, size_t count);
    void SetBindPoses(const Matrix4x4f* matrices, size_t count);
    bool ValidateBoneIndices(int boneCount);
    const DynamicArray<MinMaxAABB>& GetBonesBounds();
    // The per-bone boxes when GetBonesBounds built them for the current bind
    // poses, else null; never builds (safe from jobs while nothing edits the mesh).
    const DynamicArray<MinMaxAABB>* GetCachedBonesBounds() const
    {
        return m_BonesBounds.Size() == m_Shared->bindPoses.Size() && m_MaxBoneIndex >= 0 ? &m_BonesBounds : nullptr;
    }
    // The highest bone index of the skin once validated, -1 before, -2 when invalid.
    int32_t GetMaxBoneIndex() const { return m_MaxBoneIndex; }
    void ClearSkinCaches();
    DynamicArray<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }

    // Blend shapes.
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    BlendShapeData& GetBlendShapeDataForWriting() { return m_Shapes; }
    int GetBlendShapeChannelCount() const { return static_cast<int>(m_Shapes.channels.size()); }
    void ClearBlendShapes();

    // Storage flags.
    uint32_t GetMeshFlags() const { return m_MeshFlags; }
    void SetMeshFlags(uint32_t flags) { m_MeshFlags = flags; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    MeshCollisionData& GetCollisionData() { return m_CollisionData; }
    uint32_t GetUniqueID() const { return m_UniqueID; }
    int32_t GetInstanceOwner() const { return m_InstanceOwner; }
    void SetInstanceOwner(int32_t owner) { m_InstanceOwner = owner; }

    // Device buffers (upload and draw preparation).
    void UploadMeshData();
    // Dynamic meshes: a buffer the device lost marks its data for upload.
    void RebuildIfLost();
    void DeleteDeviceBuffers();
    void DeleteSkinBuffers();
    // The skin array of the quality (4, 2 or 1) as a static vertex buffer, made once.
    GfxBuffer* GetSkinBuffer(int quality);
    // The draw buffers straight from the mesh (uploading first when readable).
    bool GetMeshBuffers(MeshDrawBuffers& output, uint32_t requestedChannels, Mesh* additionalStreams, bool appendOnly);

private:
    template <class T> ChannelCursor<T> GetCursor(int channel, int format, int dimension, bool exact = false)
    {
        const VertexData& data = m_Shared->vertexData;
        if (data.GetDataPtr() == nullptr)
            return {nullptr, 1};
        const ChannelInfo& info = data.GetChannel(channel);
        if (!info.IsValid() || info.format != format || info.dimension < dimension ||
            (exact && info.dimension != dimension))
            return {};
        UnshareData();
        return {m_Shared->vertexData.GetChannelPointer(channel), m_Shared->vertexData.GetChannelStride(channel)};
    }
    template <class TransferFunction> void TransferMeshFields(TransferFunction& transfer, bool oldVertexArrays);
    template <class TransferFunction> void TransferOldVertexArrays(TransferFunction& transfer);
    void ValidateSubMeshes();
    void SwapColorsRedBlue();
    void ComputeSubMeshBounds(SubMesh& subMesh) const;
    bool IndicesInRange(const void* indices, size_t count, bool sixteenBit) const;

    MeshSharedState* m_Shared;
    MeshBuffers* m_Buffers;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint32_t m_MeshFlags = kMeshVertexDataDirty | kMeshIndexDataDirty;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    DynamicArray<uint32_t> m_BoneNameHashes;
    DynamicArray<MinMaxAABB> m_BonesBounds;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    GfxBuffer* m_SkinBuffers[3] = {nullptr, nullptr, nullptr};
    MeshCollisionData m_CollisionData;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_UniqueID = 0;
    ListNode m_Users;
    ListNode m_Listeners;
    int32_t m_InstanceOwner = 0;
};

// The built-in mesh of that name from the built-in resources, or null.
Mesh* GetBuiltinMesh(const char* name);
