/*
 * Checks when the physics handles of a mesh are created, reused, dropped and released. The fixture
 * installs a recording physics module that logs calls as text and numbers its handles in creation
 * order, so comparing one list of strings shows both the order of calls and the handles involved.
 * Outside the fixture no module is installed, which the last test relies on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
void RegisterMesh(TypeRegistry& registry)
{
    // Another test file in the same program may have registered the mesh type already, so it is
    // looked up first to avoid a second registration.
    if (registry.FindByPersistentTypeID(43) == nullptr)
        Mesh::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterMesh);

// Records the physics module's calls and hands out distinct handles.
class RecordingPhysics : public PhysicsInterface
{
public:
    // A handle is the address of a slot in handles, which lets Index turn it back into its number.
    // There are eight slots and next never goes back, so one test can create at most eight
    // handles.
    PhysicsMeshHandle CreatePhysicsMesh(Mesh&, int kind) override
    {
        calls.push_back("create " + std::to_string(kind));
        return &handles[next++];
    }
    void ReleasePhysicsMeshKind0(PhysicsMeshHandle handle) override { calls.push_back("release0 " + Index(handle)); }
    void ReleasePhysicsMeshKind1(PhysicsMeshHandle handle) override { calls.push_back("release1 " + Index(handle)); }

    std::string Index(PhysicsMeshHandle handle) { return std::to_string(static_cast<int*>(handle) - handles); }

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

// TearDown runs before the members are destroyed, so the fixture's own mesh goes while no module
// is installed.
class MeshPhysicsCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { SetPhysicsInterface(&physics); }
    void TearDown() override { SetPhysicsInterface(nullptr); }

    RecordingPhysics physics;
    MeshPtr owner = NewMesh();
    Mesh& mesh = *owner;
};

TEST_F(MeshPhysicsCacheTest, HandlesAreMadeOnceOnDemandAndReleasedInKindOrder)
{
    MeshPhysicsCache cache;
    PhysicsMeshHandle convex = cache.GetKind1(mesh);
    PhysicsMeshHandle triangles = cache.GetKind0(mesh);
    EXPECT_EQ(cache.GetKind1(mesh), convex);
    EXPECT_EQ(cache.GetKind0(mesh), triangles);
    EXPECT_NE(convex, triangles);
    // convex was created first and is handle 0, triangles is handle 1. The releases therefore read
    // release0 1, then release1 0.
    cache.Release();
    // The kind-1 handle was made first, but kind 0 is released first.
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"create 1", "create 0", "release0 1", "release1 0"}));
    // Released handles are gone: the next request makes a new one.
    physics.calls.clear();
    cache.GetKind0(mesh);
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"create 0"}));
}

// Flag 2 asks for kind 1 and flag 4 for kind 0, while 1 and 8 ask for neither. With 6, kind 0 is
// created first.
TEST_F(MeshPhysicsCacheTest, UsageFlagsChooseWhichHandlesAreMade)
{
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
        MeshPhysicsCache cache;
        cache.CreateRequested(mesh, c.flags);
        // A second request finds them present.
        cache.CreateRequested(mesh, c.flags);
        EXPECT_EQ(physics.calls, c.calls) << c.flags;
        cache.Reset();
    }
}

TEST_F(MeshPhysicsCacheTest, ChangeIsRecordedOnlyWhileAHandleExists)
{
    MeshPhysicsCache cache;
    cache.MarkChanged();
    EXPECT_FALSE(cache.HasChanged());
    cache.GetKind1(mesh);
    cache.MarkChanged();
    EXPECT_TRUE(cache.HasChanged());
    // Reset drops the handle and the change mark without telling the physics module, so the one
    // create call stays the only entry.
    cache.Reset();
    EXPECT_FALSE(cache.HasChanged());
    EXPECT_EQ(physics.calls.size(), 1u);
}

TEST_F(MeshPhysicsCacheTest, MeshReleasesItsHandlesWhenItGoes)
{
    MeshPtr other = NewMesh();
    other->SetMeshUsageFlags(6);
    other->GetPhysicsCache().CreateRequested(*other, other->GetMeshUsageFlags());
    other.reset();
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"create 0", "create 1", "release0 0", "release1 1"}));
}

TEST(MeshPhysicsCacheWithoutPhysicsTest, NothingIsMadeWithoutThePhysicsModule)
{
    MeshPtr mesh = NewMesh();
    MeshPhysicsCache cache;
    EXPECT_EQ(cache.GetKind0(*mesh), nullptr);
    cache.CreateRequested(*mesh, 6);
    EXPECT_EQ(cache.GetKind1(*mesh), nullptr);
    cache.MarkChanged();
    EXPECT_FALSE(cache.HasChanged());
    cache.Release();
}
} // namespace
