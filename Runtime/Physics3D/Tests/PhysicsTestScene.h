#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Physics3D/Components/PhysicsModuleInterface.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

// The fixtures of the 3D physics tests.

// Destroys the game object's components, last first, then the game object.
inline void DestroyTestObject(GameObject* gameObject)
{
    while (gameObject->GetComponentCount() != 0)
    {
        const size_t last = gameObject->GetComponentCount() - 1;
        Component* component = gameObject->GetComponentAtIndex(last);
        gameObject->DetachComponentAt(last);
        if (component != nullptr)
            DestroyObjectInstance(component);
    }
    DestroyObjectInstance(gameObject);
}
// The physics module started for each test, with a manager of the test's own
// in slot 9; the module is stopped and the slot put back afterwards.
class PhysicsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The player's start-up builds the module objects before the module
        // starts (the vehicle registry keeps its arrays there).
        RunDeferredCreates();
        PhysicsManager::InitializeClass();
        ASSERT_NE(GetPhysicsScene(), nullptr);
        m_Previous = GlobalManagerSlots::GetManager(kPhysicsManagerSlot);
        m_Manager = Object::Produce<PhysicsManager>();
        GlobalManagerSlots::SetManager(kPhysicsManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        GlobalManagerSlots::SetManager(kPhysicsManagerSlot, m_Previous);
        DestroyObjectInstance(m_Manager);
        PhysicsManager::CleanupClass();
        EXPECT_EQ(GetPhysicsObject(), nullptr);
        EXPECT_EQ(GetPhysicsFoundation(), nullptr);
    }

    // Reads the settings from type-tree data: the tree and the bytes that match it.
    void Read(TypeTreeBuilder& tree, const ByteWriter& data)
    {
        const TypeTree& stored = tree.Finish();
        BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, data.Size());
        m_Manager->TransferTypeTreeRead(reader);
        ASSERT_FALSE(reader.IsCorrupt());
    }

    PxRigidDynamic* AddBody(const PxVec3& position, uint32_t layer)
    {
        PxRigidDynamic* body = GetPhysicsObject()->createRigidDynamic(PxTransform(position));
        PxMaterial* material = nullptr;
        GetPhysicsObject()->getMaterials(&material, 1);
        PxShape* shape = body->createShape(PxSphereGeometry(0.5f), *material);
        PxFilterData data;
        data.word0 = layer;
        shape->setSimulationFilterData(data);
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        GetPhysicsScene()->addActor(*body);
        return body;
    }
    PxRigidStatic* AddGround(uint32_t layer)
    {
        PxRigidStatic* ground = GetPhysicsObject()->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        PxMaterial* material = nullptr;
        GetPhysicsObject()->getMaterials(&material, 1);
        PxShape* shape = ground->createShape(PxBoxGeometry(PxVec3(10, 0.5f, 10)), *material);
        PxFilterData data;
        data.word0 = layer;
        shape->setSimulationFilterData(data);
        GetPhysicsScene()->addActor(*ground);
        return ground;
    }
    static void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            GetPhysicsScene()->simulate(0.02f);
            GetPhysicsScene()->fetchResults(true);
            WaitForPhysicsTasks();
        }
    }

    PhysicsManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
};

// A ball with a rigidbody falls onto a static box and rests on it; the fixed
// step writes its pose back to its transform.
class FallingBodyTest : public PhysicsManagerTest
{
protected:
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyTestObject(*it);
        EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC |
                                                 PxActorTypeSelectionFlag::eRIGID_STATIC),
                  0u);
        PhysicsManagerTest::TearDown();
    }
    GameObject& Make(const Vector3f& position, const Vector3f& scale)
    {
        GameObject* gameObject = CreateGameObject("Body", "Transform", nullptr);
        m_Objects.push_back(gameObject);
        Transform* transform = gameObject->FindComponent<Transform>();
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        return *gameObject;
    }
    template <class T> T& Add(GameObject& gameObject)
    {
        String error;
        T* component = static_cast<T*>(AddComponent(gameObject, TypeOf<T>(), nullptr, &error));
        EXPECT_NE(component, nullptr) << error.CStr();
        return *component;
    }
    std::vector<GameObject*> m_Objects;
};

// Meshes a test makes, with the module's interface object (which cooks their
// collision meshes) installed meanwhile; Destroy before the module stops.
class TestMeshes
{
public:
    TestMeshes() : m_Previous(GetPhysicsInterface()) { SetPhysicsInterface(&m_Interface); }
    ~TestMeshes() { Destroy(); }
    TestMeshes(const TestMeshes&) = delete;
    TestMeshes& operator=(const TestMeshes&) = delete;

    void Destroy()
    {
        for (Mesh* mesh : m_Meshes)
            DestroyObjectInstance(mesh);
        m_Meshes.clear();
        if (GetPhysicsInterface() == &m_Interface)
            SetPhysicsInterface(m_Previous);
    }
    Mesh& Make(const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& indices, int topology)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Meshes.push_back(mesh);
        mesh->SetName("M");
        EXPECT_TRUE(mesh->SetVertices(vertices.data(), vertices.size()));
        mesh->SetSubMeshCount(1, false);
        EXPECT_TRUE(mesh->SetIndices16(indices.data(), indices.size(), 0, topology, false));
        return *mesh;
    }
    // The corners of a cube and its twelve triangles.
    Mesh& Cube(float half = 0.5f)
    {
        std::vector<Vector3f> v;
        for (int i = 0; i < 8; ++i)
            v.emplace_back(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
        return Make(v, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5},
                    kPrimitiveTriangles);
    }
    // A 2 x 2 square at y = 0 whose two triangles face up.
    Mesh& Floor()
    {
        return Make({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2}, kPrimitiveTriangles);
    }

private:
    std::vector<Mesh*> m_Meshes;
    PhysicsModuleInterface m_Interface;
    PhysicsInterface* m_Previous;
};
