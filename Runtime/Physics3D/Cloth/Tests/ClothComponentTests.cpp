/*
 * Drives Cloth components against a live cloth scene: how they are built from a mesh, which
 * settings reach the kit cloth, how skinned vertices go in and simulated ones come out, and when
 * the scene goes away. The fixture makes game objects and grid meshes and takes them down again in
 * dependency order. Tests that need skinned input hand a FakeSkinnedOutput buffer to OnSkinned; a
 * later WriteBack takes no buffer and writes into that same memory. Tethers are settled at
 * creation, so tests that pin particles set the coefficients first and then call Release and
 * Create.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Physics3D/Cloth/Cloth.h"
#include "Runtime/Physics3D/Cloth/ClothKit.h"
#include "Runtime/Physics3D/Cloth/ClothModule.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"

namespace
{
// The largest finite float, which the tests expect as the default of both distances and read as
// "no limit".
constexpr float kFree = 3.4028235e38f;

// Cloth components on game objects of the test's own, over grid meshes.
class ClothTest : public PhysicsManagerTest
{
protected:
    // The module goes in only when the slot is empty, so one that is already installed is left in
    // place.
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        m_PreviousModule = GetClothInterface();
        if (m_PreviousModule == nullptr)
            InstallClothModule();
    }
    // Objects go before the meshes their renderers point to, and the module goes last because the
    // checks and the base tear-down still run with it installed.
    void TearDown() override
    {
        // Newest first, so an object made later never outlives one it may refer to.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyTestObject(*it);
        m_Meshes.Destroy();
        PhysicsManagerTest::TearDown();
        // Asked only after the base tear-down: by then no cloth scene may be left over for the
        // next test.
        EXPECT_EQ(GetExistingClothScene(), nullptr);
        if (m_PreviousModule == nullptr)
            RemoveClothModule();
    }
    // Null means this fixture installed the module and has to remove it again.
    ClothInterface* m_PreviousModule = nullptr;
    GameObject& Make(const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject* gameObject = CreateGameObject("ClothObject", "Transform", nullptr);
        m_Objects.push_back(gameObject);
        gameObject->FindComponent<Transform>()->SetLocalScale(scale);
        return *gameObject;
    }
    // The error text is dropped, so a caller that cares has to test the returned pointer for null.
    template <class T> T* Add(GameObject& gameObject)
    {
        String error;
        return static_cast<T*>(AddComponent(gameObject, TypeOf<T>(), nullptr, &error));
    }
    // An n x n grid 0.1 apart hanging down from y = 0 in the x-y plane; the
    // centre vertex appears twice (welded into one particle) and one
    // degenerate triangle repeats a corner.
    Mesh& Grid(int n)
    {
        std::vector<Vector3f> v;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                v.emplace_back(c * 0.1f, -r * 0.1f, 0.0f);
        std::vector<uint16_t> idx;
        for (int r = 0; r + 1 < n; ++r)
            for (int c = 0; c + 1 < n; ++c)
            {
                // For n = 3 the first cell has a = 0, b = 3, d = 1 and gives the triangles 0, 3, 1
                // and 1, 3, 4.
                const uint16_t a = uint16_t(r * n + c), b = uint16_t(a + n), d = uint16_t(a + 1);
                idx.insert(idx.end(), {a, b, d, d, b, uint16_t(b + 1)});
            }
        // For n = 3 this copies vertex 4 to index 9, so the mesh has ten vertices but only nine
        // distinct positions.
        v.push_back(v[size_t(n * n / 2)]);
        // The first triangle, 0, 0, 1, has no area. The second uses the copied vertex, so the weld
        // has to redirect a real triangle and not just drop an unused vertex.
        idx.insert(idx.end(), {0, 0, 1, uint16_t(n * n), 1, 0});
        return m_Meshes.Make(v, idx, kPrimitiveTriangles);
    }
    // The renderer gets its mesh before the Cloth is added, because adding the component already
    // creates the kit cloth from that mesh. A zero scale makes that creation fail, which one test
    // relies on.
    Cloth* MakeCloth(int n, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject& go = Make(scale);
        SkinnedMeshRenderer* renderer = Add<SkinnedMeshRenderer>(go);
        EXPECT_NE(renderer, nullptr);
        renderer->SetMesh(&Grid(n));
        return Add<Cloth>(go);
    }

    TestMeshes m_Meshes;
    std::vector<GameObject*> m_Objects;
};

// A renderer's skinned output as the cloth module sees it: positions and
// normals interleaved 24 bytes apart.
struct FakeSkinnedOutput
{
    explicit FakeSkinnedOutput(const std::vector<Vector3f>& positions) : bytes(positions.size() * 6)
    {
        for (size_t i = 0; i < positions.size(); ++i)
        {
            SetPosition(i, positions[i]);
            // Only z needs writing: the vector starts out zeroed, so the normal's x and y are
            // already 0.
            bytes[i * 6 + 5] = -1; // normal (0, 0, -1)
        }
    }
    void SetPosition(size_t i, const Vector3f& p)
    {
        bytes[i * 6] = p.x, bytes[i * 6 + 1] = p.y, bytes[i * 6 + 2] = p.z;
    }
    Vector3f Position(size_t i) const { return {bytes[i * 6], bytes[i * 6 + 1], bytes[i * 6 + 2]}; }
    uint8_t* Positions() { return reinterpret_cast<uint8_t*>(bytes.data()); }
    uint8_t* Normals() { return reinterpret_cast<uint8_t*>(bytes.data() + 3); }
    // The division rounds down, so one extra guard float does not count as a vertex: 25 / 6 is 4.
    uint32_t Count() const { return uint32_t(bytes.size() / 6); }
    // Six floats per vertex, so vertex i starts at element i * 6, which is byte i * 24, and its
    // normal three floats later. Growing the vector can move its storage, so pointers have to be
    // taken after the last push_back.
    std::vector<float> bytes;
};

// These are the mesh's own vertices, before welding: ten for a 3 x 3 grid whose cloth has nine
// particles. Skinned buffers have to be sized by this count.
std::vector<Vector3f> MeshPositions(const Cloth& cloth)
{
    DynamicArray<Vector3f> v;
    cloth.GetRenderer()->GetSharedMesh()->ExtractPositions(v);
    return std::vector<Vector3f>(v.begin(), v.end());
}
} // namespace

TEST_F(ClothTest, CreationWeldsVerticesDropsDegenerateTrianglesAndLeavesEveryParticleFree)
{
    Cloth* cloth = MakeCloth(3);
    ASSERT_NE(cloth, nullptr);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetVertices().Size(), 9u); // ten vertices, one welded away
    ASSERT_EQ(cloth->GetCoefficients().size(), 9u);
    for (const ClothConstrainCoefficients& c : cloth->GetCoefficients())
    {
        EXPECT_EQ(c.maxDistance, kFree);
        EXPECT_EQ(c.collisionSphereDistance, kFree);
    }
    // Nothing fixed: no tethers; the degenerate triangle left no virtual particle.
    EXPECT_EQ(cloth->GetKitCloth()->getTetherConfig().stiffness, 0.0f);
    // Eight grid triangles and the one through the copied vertex make nine.
    EXPECT_EQ(cloth->GetKitCloth()->getNbVirtualParticles(), 9u);
    // The switch acts on the live kit cloth; no new creation is needed.
    cloth->SetUseVirtualParticles(false);
    EXPECT_EQ(cloth->GetKitCloth()->getNbVirtualParticles(), 0u);
    EXPECT_EQ(cloth->GetKitCloth()->getScene(), GetExistingClothScene());
    EXPECT_EQ(cloth->GetRenderer()->GetCloth(), &cloth->GetLink());
    // Grid normals face +z or -z alike; each is of unit length.
    for (const Vector3f& n : cloth->GetNormals())
        EXPECT_NEAR(Magnitude(n), 1.0f, 1e-5f);
}

TEST_F(ClothTest, CreationFailuresLeaveNoKitCloth)
{
    // One capture spans the whole test, so each message's count includes every attempt made up to
    // that point.
    LogCapture log;
    // The renderer goes: the cloth lets go of it and cannot be made again.
    Cloth* orphan = MakeCloth(3);
    GameObject& owner = *orphan->GetGameObject();
    for (size_t i = 0; i < owner.GetComponentCount(); ++i)
        if (Component* c = owner.GetComponentAtIndex(i); c != nullptr && ObjectCast<SkinnedMeshRenderer>(c))
        {
            // Detached before it is destroyed, so the game object holds no pointer to a dead
            // component. The loop ends right after, since detaching changes the list it walks.
            owner.DetachComponentAt(i);
            DestroyObjectInstance(c);
            break;
        }
    EXPECT_EQ(orphan->GetRenderer(), nullptr);
    orphan->Release();
    orphan->Create();
    EXPECT_EQ(log.Count("Cannot initialize Cloth: Missing SkinnedMeshRenderer component"), 1u);
    EXPECT_EQ(orphan->GetKitCloth(), nullptr);

    Cloth* flat = MakeCloth(3, Vector3f(0, 0, 0));
    // At least once, not exactly once: the message may come from more than one attempt while the
    // component is being added.
    EXPECT_GE(log.Count("Cannot initialise Cloth: scale is zero!"), 1u);
    EXPECT_EQ(flat->GetKitCloth(), nullptr);

    Cloth* fixedCloth = MakeCloth(3);
    ASSERT_NE(fixedCloth->GetKitCloth(), nullptr);
    // A maxDistance of 0 fixes a particle. With all nine fixed there is nothing to simulate, so
    // the next Create has to refuse.
    std::vector<ClothConstrainCoefficients> pinned(9, {0.0f, kFree});
    fixedCloth->SetCoefficients(pinned.data(), pinned.size());
    // The coefficients outlive Release, and the Create that follows reads them.
    fixedCloth->Release();
    fixedCloth->Create();
    EXPECT_EQ(log.Count("All cloth particles are fixed so the Cloth component is not initialized"), 1u);
    EXPECT_EQ(fixedCloth->GetKitCloth(), nullptr);
}

// Each row names a setter, its getter, a value out of range, the value it has to be clamped to and
// the message it logs. The rows run in order on one cloth, so the last row for a property decides
// what the kit checks below see.
TEST_F(ClothTest, SettersClampWithTheirMessages)
{
    Cloth* cloth = MakeCloth(3);
    struct Case
    {
        void (Cloth::*set)(float);
        float (Cloth::*get)() const;
        float value, stored;
        const char* message;
    };
    const Case cases[] = {
        {&Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 0, 0, "value must be greater than 0"},
        {&Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 1.5f, 1,
         "value must be smaller than or equal to 1"},
        {&Cloth::SetBendingStiffness, &Cloth::GetBendingStiffness, -1, 0, "value must be greater than or equal to 0"},
        {&Cloth::SetDamping, &Cloth::GetDamping, 2, 1, "value must be smaller than or equal to 1"},
        {&Cloth::SetFriction, &Cloth::GetFriction, -0.5f, 0, "value must be greater than or equal to 0"},
        {&Cloth::SetCollisionMassScale, &Cloth::GetCollisionMassScale, -2, 0,
         "value must be greater than or equal to 0"},
        {&Cloth::SetSolverFrequency, &Cloth::GetSolverFrequency, 0.5f, 1, "value must be greater than or equal to 1"},
        {&Cloth::SetSleepThreshold, &Cloth::GetSleepThreshold, -1, 0, "value must be greater than or equal to 0"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture per row, since several rows share a message and a running count would
        // pass 1.
        LogCapture log;
        (cloth->*c.set)(c.value);
        EXPECT_EQ((cloth->*c.get)(), c.stored) << c.message;
        EXPECT_EQ(log.Count(c.message), 1u) << c.message;
    }
    // The clamped values reach the kit.
    EXPECT_EQ(cloth->GetKitCloth()->getSolverFrequency(), 1.0f);
    // The second stretching row left its stiffness at 1, after the first had set it to 0.
    EXPECT_EQ(cloth->GetKitCloth()->getStretchConfig(PxClothFabricPhaseType::eVERTICAL).stiffness, 1.0f);

    // A NaN is stored but the kit keeps its last valid value.
    cloth->SetWorldAccelerationScale(0.25f);
    // The component and the kit part ways here: the getter returns the NaN while the kit stays at
    // 0.25, as a NaN in the solver would spread to the particles.
    cloth->SetWorldAccelerationScale(std::nanf(""));
    EXPECT_TRUE(std::isnan(cloth->GetWorldAccelerationScale()));
    EXPECT_EQ(cloth->GetKitCloth()->getInertiaScale(), 0.25f);
    cloth->SetSolverFrequency(std::nanf(""));
    // Still the 1 that the table's 0.5 was clamped to.
    EXPECT_EQ(cloth->GetKitCloth()->getSolverFrequency(), 1.0f);
}

TEST_F(ClothTest, CoefficientsMustMatchAndAreClearedWhenTheMeshChanges)
{
    Cloth* cloth = MakeCloth(3);
    // Each particle may stray 0.5 from its skinned position, apart from particle 0, which the next
    // line fixes.
    std::vector<ClothConstrainCoefficients> values(9, {0.5f, 0.1f});
    values[0].maxDistance = 0;
    cloth->SetCoefficients(values.data(), values.size());
    {
        LogCapture log;
        // Four values for nine particles: the whole call is refused, and the earlier coefficients
        // stay as they were.
        cloth->SetCoefficients(values.data(), 4);
        EXPECT_EQ(log.Count("Number of coefficients must match number of vertices!"), 1u);
    }
    EXPECT_EQ(cloth->GetCoefficients()[1].maxDistance, 0.5f);

    // A fixed particle turns tethers on at the next creation.
    cloth->Release();
    cloth->Create();
    EXPECT_EQ(cloth->GetKitCloth()->getTetherConfig().stiffness, 1.0f);
    // An inverse weight of 0 stands for infinite mass, so the solver cannot move this particle.
    EXPECT_EQ(cloth->GetKitCloth()->getParticles()[0].invWeight, 0.0f);

    // Another mesh (another vertex count): the renderer's next preparation re-creates.
    SkinnedMeshRenderer* renderer = cloth->GetRenderer();
    // With the same mesh the check reports no change and leaves the cloth alone.
    EXPECT_FALSE(GetClothInterface()->CheckMeshChanged(*cloth, *renderer));
    renderer->SetMesh(&Grid(4));
    EXPECT_TRUE(GetClothInterface()->CheckMeshChanged(*cloth, *renderer));
    // The 4 x 4 grid has 17 vertices and welds to 16 particles. The nine old coefficients no
    // longer fit, so they are replaced by free ones, and with no particle fixed the tethers go off
    // again.
    ASSERT_EQ(cloth->GetCoefficients().size(), 16u);
    EXPECT_EQ(cloth->GetCoefficients()[0].maxDistance, kFree);
    EXPECT_EQ(cloth->GetKitCloth()->getTetherConfig().stiffness, 0.0f);
}

TEST_F(ClothTest, FramesStepByTheSmoothedDeltaTime)
{
    EXPECT_FLOAT_EQ(StepClothTime(0, 0.02f), 0.02f);
    // 0.3 x 0.02 + 0.7 x 0.03 = 0.006 + 0.021 = 0.027.
    EXPECT_FLOAT_EQ(StepClothTime(0.02f, 0.03f), 0.027f);
}

TEST_F(ClothTest, FirstSkinnedInputPlacesTheParticlesAndFadingBlendsTheOutput)
{
    Cloth* cloth = MakeCloth(3);
    std::vector<Vector3f> skinned = MeshPositions(*cloth);
    // Shifts the skinned pose off the mesh pose, so particles still at their mesh positions would
    // show up as z = 0.
    for (Vector3f& p : skinned)
        p.z += 0.5f;
    FakeSkinnedOutput out(skinned);
    ClothInterface& module = *GetClothInterface();
    // With copyBack true the output is written during this call, so no step or WriteBack is needed
    // before reading it.
    module.OnSkinned(*cloth, out.Positions(), out.Normals(), nullptr, out.Count(), 24, true);
    for (uint32_t i = 0; i < out.Count(); ++i)
        EXPECT_NEAR(out.Position(i).z, 0.5f, 1e-6f);
    EXPECT_NEAR(cloth->GetVertices()[0].z, 0.5f, 1e-6f);
    // Unconstrained and fully faded in: no motion constraints.
    EXPECT_EQ(cloth->GetKitCloth()->getNbMotionConstraints(), 0u);

    // Half faded: the average of simulated and skinned positions.
    cloth->SetEnabledFading(false, 1);
    cloth->UpdateFade(0.5f);
    EXPECT_FLOAT_EQ(cloth->GetFade(), 0.5f);
    // A partly faded cloth has to stay near its skinned pose, so each of the nine particles now
    // gets a motion constraint. copyBack is false here, which leaves the output to WriteBack.
    module.OnSkinned(*cloth, out.Positions(), nullptr, nullptr, out.Count(), 24, false);
    EXPECT_EQ(cloth->GetKitCloth()->getNbMotionConstraints(), 9u);
    // Copied whole, so that only z changes and each particle keeps its inverse weight.
    std::vector<PxClothParticle> moved(cloth->GetKitCloth()->getParticles(), cloth->GetKitCloth()->getParticles() + 9);
    for (PxClothParticle& p : moved)
        p.pos.z = 1.5f;
    cloth->GetKitCloth()->setParticles(moved.data(), nullptr);
    cloth->WriteBack();
    // Simulated 1.5 and skinned 0.5 at a fade of 0.5: 0.5 x 1.5 + 0.5 x 0.5 = 1.0.
    for (uint32_t i = 0; i < out.Count(); ++i)
        EXPECT_NEAR(out.Position(i).z, 1.0f, 1e-6f);

    // Faded out over the second second: the component switches itself off.
    cloth->UpdateFade(0.5f);
    EXPECT_EQ(cloth->GetFade(), 0.0f);
    EXPECT_FALSE(cloth->GetEnabled());
    EXPECT_EQ(cloth->GetKitCloth()->getScene(), nullptr); // kept, out of the scene
    EXPECT_TRUE(cloth->GetKitCloth()->isSleeping());      // and paused
    cloth->SetEnabledFading(true, 0);
    EXPECT_TRUE(cloth->GetEnabled());
    EXPECT_EQ(cloth->GetKitCloth()->getScene(), GetExistingClothScene());
    EXPECT_FALSE(cloth->GetKitCloth()->isSleeping());
    // With a fade time of 0 even an update of no length completes the fade, so the time must not
    // end up as a divisor.
    cloth->UpdateFade(0.0f);
    EXPECT_EQ(cloth->GetFade(), 1.0f);
}

TEST_F(ClothTest, ShortSkinnedBuffersAreNeitherReadNorWrittenPast)
{
    Cloth* cloth = MakeCloth(3);
    std::vector<Vector3f> skinned = MeshPositions(*cloth);
    // The cloth was built for ten mesh vertices but now gets only four, so its vertex mapping
    // points past the end of this buffer.
    skinned.resize(4); // the mesh changed behind the cloth's back
    FakeSkinnedOutput out(skinned);
    // Added before the pointers are taken, and element 24 is the first float that a write for a
    // fifth vertex would hit.
    out.bytes.push_back(42.0f); // a guard just past the buffer
    GetClothInterface()->OnSkinned(*cloth, out.Positions(), out.Normals(), nullptr, 4, 24, true);
    EXPECT_EQ(out.bytes.back(), 42.0f);
    EXPECT_EQ(out.bytes.size(), 4u * 6 + 1);
}

TEST_F(ClothTest, TheJobReleasesTheSceneOnceTheLastClothIsGone)
{
    Cloth* cloth = MakeCloth(3);
    ASSERT_NE(GetExistingClothScene(), nullptr);
    // A frame with a cloth still in the scene has to leave the scene standing.
    StartClothFrame();
    GetClothInterface()->FinishFrame();
    EXPECT_NE(GetExistingClothScene(), nullptr);

    GameObject* owner = cloth->GetGameObject();
    DestroyTestObject(owner);
    // The object is already destroyed, so it has to leave the list or TearDown would destroy it a
    // second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), owner));
    StartClothFrame();
    // The job started above does the release, so the scene can be relied on to be gone only after
    // FinishFrame.
    GetClothInterface()->FinishFrame();
    EXPECT_EQ(GetExistingClothScene(), nullptr);

    Cloth* again = MakeCloth(3);
    EXPECT_NE(GetExistingClothScene(), nullptr);
    EXPECT_EQ(again->GetKitCloth()->getScene(), GetExistingClothScene());
}

TEST_F(ClothTest, SphereCollidersAndCapsulesBecomeKitSpheres)
{
    Cloth* cloth = MakeCloth(3);
    GameObject& ball = Make();
    ball.FindComponent<Transform>()->SetPosition(Vector3f(0, -1, 0));
    SphereCollider* sphere = Add<SphereCollider>(ball);
    GameObject& other = Make();
    other.FindComponent<Transform>()->SetPosition(Vector3f(1, -1, 0));
    SphereCollider* second = Add<SphereCollider>(other);
    GameObject& stick = Make();
    CapsuleCollider* capsule = Add<CapsuleCollider>(stick);
    ASSERT_TRUE(sphere && second && capsule);

    LogCapture log;
    // A null array is reported, not followed; an empty one would be a valid way to clear the
    // colliders.
    cloth->SetSphereColliders(nullptr);
    cloth->SetCapsuleColliders(nullptr);
    EXPECT_EQ(log.Count("sphereColliders array is null"), 1u);
    EXPECT_EQ(log.Count("capsuleColliders array is null"), 1u);

    std::vector<ClothSphereColliderPair> pairs(2);
    pairs[0].first = PPtr<SphereCollider>(sphere);
    pairs[0].second = PPtr<SphereCollider>(second);
    // The second half of this pair stays empty, so it stands for a lone sphere and adds no
    // capsule.
    pairs[1].first = PPtr<SphereCollider>(sphere); // already listed: no new sphere
    cloth->SetSphereColliders(&pairs);
    std::vector<PPtr<CapsuleCollider>> capsules{PPtr<CapsuleCollider>(capsule)};
    cloth->SetCapsuleColliders(&capsules);
    // Two sphere colliders and the two ends of the capsule collider make four spheres. The pair
    // with both halves set and the capsule collider make the two capsules.
    EXPECT_EQ(cloth->GetKitCloth()->getNbCollisionSpheres(), 4u);
    EXPECT_EQ(cloth->GetKitCloth()->getNbCollisionCapsules(), 2u);
}

// The whole exchange of a frame, 300 times: skinned input, a step of the
// cloth scene, write-back into the renderer's output. The object is turned
// so that the grid starts flat; pinned along one edge it swings down and
// hangs (gravity reaches the cloth in its own frame, along local +z).
TEST_F(ClothTest, PinnedEdgeHangsThroughTheSkinningExchange)
{
    Cloth* cloth = MakeCloth(11);
    // sin 45° = cos 45°, so this is a quarter turn about x. It takes local -y, along which the
    // grid hangs, to world -z, and local +z to world down.
    const float half = std::sqrt(0.5f);
    cloth->GetGameObject()->FindComponent<Transform>()->SetRotation(Quaternionf(half, 0, 0, half));
    std::vector<ClothConstrainCoefficients> coefficients(cloth->GetCoefficients().begin(),
                                                         cloth->GetCoefficients().end());
    for (size_t p = 0; p < coefficients.size(); ++p)
        if (cloth->GetVertices()[p].y == 0.0f)
            coefficients[p].maxDistance = 0;
    cloth->SetCoefficients(coefficients.data(), coefficients.size());
    // Made again so that the cloth is built with its top row fixed and its tethers on.
    cloth->Release();
    cloth->Create();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    cloth->SetDamping(0.2f);
    const std::vector<Vector3f> rest = MeshPositions(*cloth);
    FakeSkinnedOutput out(rest);
    PxClothScene* scene = GetExistingClothScene();
    for (int frame = 0; frame < 300; ++frame)
    {
        // The order matters: the pose goes in, the scene steps, fetchResults(true) waits for the
        // step to end, and only then may WriteBack read the particles.
        GetClothInterface()->OnSkinned(*cloth, out.Positions(), out.Normals(), nullptr, out.Count(), 24, false);
        scene->simulate(1.0f / 60.0f);
        scene->fetchResults(true);
        cloth->WriteBack();
        // Leaves the last simulated result in the buffer; the loop below would overwrite it with
        // the rest pose.
        if (frame == 299)
            break;
        for (size_t v = 0; v < rest.size(); ++v) // the skinning writes the pose afresh each frame
            out.SetPosition(v, rest[v]);
    }
    float worst = 0;
    // Stops at the 121 grid vertices. Index 121 is the copied centre vertex, which has no grid
    // neighbours by index.
    for (uint32_t v = 0; v < 121; ++v)
    {
        const Vector3f p = out.Position(v);
        // The last column has no right neighbour; v + 1 would be the first vertex of the next row.
        if (v % 11 != 10)
            worst = std::max(worst, Magnitude(out.Position(v + 1) - p) / 0.1f);
        if (v + 11 < 121)
            worst = std::max(worst, Magnitude(out.Position(v + 11) - p) / 0.1f);
        if (v < 11)
        {
            EXPECT_FLOAT_EQ(p.z, 0.0f);
        }
        if (v >= 110)
        {
            EXPECT_NEAR(p.z, 1.0f, 0.05f) << v; // 1 m below the pinned edge in the world
        }
    }
    // No edge may end up more than a tenth longer than its rest length.
    EXPECT_LE(worst, 1.1f);
    // The output is local and hangs along +z, yet the bounds reach down in y, so they are in world
    // space.
    EXPECT_LT(cloth->GetBounds().GetMin().y, -0.95f);
}
