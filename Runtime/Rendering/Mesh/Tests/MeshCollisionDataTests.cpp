/*
 * Checks when a mesh's collision handles are made, kept, marked stale and released, by reading the
 * log of calls that a recording physics interface received. The fixture installs that interface
 * before each test body and removes it afterwards, so the expected strings are the full ordered
 * list of physics calls. Handles are pointers into the recorder's own array, which lets the log
 * name each one by its creation index. The last test stands outside the fixture and covers the
 * case where no physics interface is set.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tools/Testing/IdlePhysicsInterface.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
void RegisterMesh(TypeRegistry& registry)
{
    // The lookup lets this callback run on a registry that already holds the type without
    // registering it twice.
    if (registry.FindByPersistentTypeID(43) == nullptr)
        Mesh::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterMesh);

// Records the physics module's calls and hands out distinct handles.
class RecordingPhysics : public IdlePhysicsInterface
{
public:
    // The kind in the log tells the two handle types apart: in the tests below a convex mesh is
    // asked for as kind 1 and a triangle mesh as kind 0.
    PhysicsMeshHandle CreatePhysicsMesh(Mesh&, int kind) override
    {
        calls.push_back("create " + std::to_string(kind));
        return &handles[next++];
    }
    PhysicsMeshHandle CreatePhysicsMeshFromBaked(int kind, const void* data, size_t size) override
    {
        // Logs kind, size and first byte, so the data must hold at least one byte. Three bytes 9,
        // 8, 7 for kind 1 give "baked 1 3 9".
        calls.push_back("baked " + std::to_string(kind) + " " + std::to_string(size) + " " +
                        std::to_string(static_cast<const uint8_t*>(data)[0]));
        return &handles[next++];
    }
    void ReleasePhysicsMeshKind0(PhysicsMeshHandle handle) override { calls.push_back("release0 " + Index(handle)); }
    void ReleasePhysicsMeshKind1(PhysicsMeshHandle handle) override { calls.push_back("release1 " + Index(handle)); }

    // The distance from the start of the array is the creation index, so this is valid only for
    // handles this recorder gave out.
    std::string Index(PhysicsMeshHandle handle) { return std::to_string(static_cast<int*>(handle) - handles); }

    // One fixture can give out at most eight handles, because clearing the log does not move next
    // back.
    int handles[8] = {};
    int next = 0;
    std::vector<std::string> calls;
};

struct MeshDeleter
{
    void operator()(Mesh* mesh) const { DestroyObjectInstance(mesh); }
};
using MeshPtr = std::unique_ptr<Mesh, MeshDeleter>;

MeshPtr NewMesh()
{
    return MeshPtr(Object::Produce<Mesh>());
}

class MeshCollisionDataTest : public ::testing::Test
{
protected:
    void SetUp() override { SetPhysicsInterface(&physics); }
    void TearDown() override { SetPhysicsInterface(nullptr); }

    RecordingPhysics physics;
    // Declared after the recorder and so destroyed before it. By then TearDown has already removed
    // the interface.
    MeshPtr owner = NewMesh();
    Mesh& mesh = *owner;
};

TEST_F(MeshCollisionDataTest, HandlesAreMadeOnceOnDemandAndReleasedInKindOrder)
{
    MeshCollisionData cache;
    PhysicsMeshHandle convex = cache.GetConvexMesh(mesh);
    // The convex handle took slot 0, so this one takes slot 1. That is why the log below reads
    // "release0 1" for the triangle mesh and "release1 0" for the convex one.
    PhysicsMeshHandle triangles = cache.GetTriangleMesh(mesh);
    EXPECT_EQ(cache.GetConvexMesh(mesh), convex);
    EXPECT_EQ(cache.GetTriangleMesh(mesh), triangles);
    EXPECT_NE(convex, triangles);
    cache.Release();
    // The kind-1 handle was made first, but kind 0 is released first.
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"create 1", "create 0", "release0 1", "release1 0"}));
    // Released handles are gone: the next request makes a new one.
    physics.calls.clear();
    cache.GetTriangleMesh(mesh);
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"create 0"}));
}

TEST_F(MeshCollisionDataTest, UsageFlagsChooseWhichHandlesAreMade)
{
    // Flag 2 asks for the convex mesh (kind 1) and flag 4 for the triangle mesh (kind 0). With 6
    // both are made, kind 0 first, while 1 | 8 has neither bit and makes nothing.
    const struct
    {
        int flags;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {}}, {2, {"create 1"}}, {4, {"create 0"}}, {6, {"create 0", "create 1"}}, {1 | 8, {}},
    };
    for (const auto& c : cases)
    {
        physics.calls.clear();
        MeshCollisionData cache;
        cache.PrepareForUsage(mesh, c.flags);
        // A second request finds them present.
        cache.PrepareForUsage(mesh, c.flags);
        EXPECT_EQ(physics.calls, c.calls) << c.flags;
        cache.Reset();
    }
}

TEST_F(MeshCollisionDataTest, ChangeIsRecordedOnlyWhileAHandleExists)
{
    MeshCollisionData cache;
    // With no handle made yet there is nothing to rebuild, so the mark is dropped and not
    // remembered for later.
    cache.MarkDirty();
    EXPECT_FALSE(cache.NeedsRebuild());
    cache.GetConvexMesh(mesh);
    cache.MarkDirty();
    EXPECT_TRUE(cache.NeedsRebuild());
    // Reset clears the mark without a release call, so the log still holds just the one create.
    cache.Reset();
    EXPECT_FALSE(cache.NeedsRebuild());
    EXPECT_EQ(physics.calls.size(), 1u);
}

TEST_F(MeshCollisionDataTest, MeshReleasesItsHandlesWhenItGoes)
{
    MeshPtr other = NewMesh();
    other->SetMeshUsageFlags(6);
    other->GetCollisionData().PrepareForUsage(*other, other->GetMeshUsageFlags());
    other.reset();
    // Here slots and kinds agree, because preparing for flags 6 makes kind 0 first.
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"create 0", "create 1", "release0 0", "release1 1"}));
}

TEST_F(MeshCollisionDataTest, LoadingCooksWhatTheFlagsAskAndInstallsBakedBytes)
{
    mesh.SetMeshUsageFlags(6);
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToBuffer(buffer, mesh, 0);
    // Written meshes carry no baked bytes: the last two fields are empty arrays.
    ASSERT_GE(buffer.Size(), 8u);
    const uint8_t emptyTail[8] = {};
    EXPECT_EQ(memcmp(buffer.Data() + buffer.Size() - 8, emptyTail, 8), 0);

    MeshPtr loaded = NewMesh();
    ASSERT_TRUE(ReadObjectFromBuffer(*loaded, buffer, 0));
    EXPECT_EQ(loaded->GetMeshUsageFlags(), 6);
    // Reading alone cooks nothing when there are no baked bytes; the handles appear in
    // OnCreatedOrLoaded, which follows the read.
    EXPECT_TRUE(physics.calls.empty());
    loaded->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"create 0", "create 1"}));

    // Baked convex bytes become the convex mesh without cooking.
    physics.calls.clear();
    // Cuts off the two empty arrays, four zero count bytes each, to make room for filled ones.
    buffer.Resize(buffer.Size() - 8);
    // A little-endian count of 3, the bytes 9, 8, 7, one padding byte up to a multiple of four,
    // then a zero count for the second array: 4 + 3 + 1 + 4 = 12 bytes.
    const uint8_t baked[12] = {3, 0, 0, 0, 9, 8, 7, 0, 0, 0, 0, 0};
    buffer.Append(baked, sizeof(baked));
    MeshPtr withBaked = NewMesh();
    ASSERT_TRUE(ReadObjectFromBuffer(*withBaked, buffer, 0));
    // The handle is installed during the read itself, before any OnCreatedOrLoaded call.
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"baked 1 3 9"}));
    EXPECT_NE(withBaked->GetCollisionData().GetConvexHandle(), nullptr);

    // A geometry change marks existing handles for rebuild.
    const Vector3f point;
    withBaked->SetVertices(&point, 1);
    EXPECT_TRUE(withBaked->GetCollisionData().NeedsRebuild());
}

// A plain TEST without the fixture, so no interface is set. The getters give null, preparing makes
// nothing, a change finds no handle to mark, and releasing the empty cache must still be accepted.
TEST(MeshCollisionDataWithoutPhysicsTest, NothingIsMadeWithoutThePhysicsModule)
{
    MeshPtr mesh = NewMesh();
    MeshCollisionData cache;
    EXPECT_EQ(cache.GetTriangleMesh(*mesh), nullptr);
    cache.PrepareForUsage(*mesh, 6);
    EXPECT_EQ(cache.GetConvexMesh(*mesh), nullptr);
    cache.MarkDirty();
    EXPECT_FALSE(cache.NeedsRebuild());
    cache.Release();
}
} // namespace
