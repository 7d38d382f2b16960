/*
 * Gives each test a physics manager of its own and a short way to build objects with components.
 * SetUp remembers what the manager slot held before replacing it, and TearDown undoes the steps
 * backwards. Make records its objects for that cleanup, while components made by Add belong to
 * their object and go with it.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

// The 3D physics started with a manager of the test's own in its slot, and
// the game objects a test makes; all destroyed, the physics stopped and the
// slot put back afterwards.
class PhysicsModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        PhysicsManager::InitializeClass();
        m_Previous = GlobalManagerSlots::GetManager(kPhysicsManagerSlot);
        m_Manager = Object::Produce<PhysicsManager>();
        GlobalManagerSlots::SetManager(kPhysicsManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        // Newest first, and while the test's manager is still in its slot, so components can reach
        // it as they are destroyed.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectHierarchy(**it);
        // The slot is put back before the manager is destroyed, so it never points to a dead
        // object.
        GlobalManagerSlots::SetManager(kPhysicsManagerSlot, m_Previous);
        DestroyObjectInstance(m_Manager);
        PhysicsManager::CleanupClass();
    }
    GameObject& Make(const Vector3f& scale)
    {
        GameObject* gameObject = CreateGameObject("Shape", "Transform", nullptr);
        m_Objects.push_back(gameObject);
        gameObject->FindComponent<Transform>()->SetLocalScale(scale);
        return *gameObject;
    }
    template <class T> T& Add(GameObject& gameObject)
    {
        String error;
        T* component = static_cast<T*>(AddComponent(gameObject, TypeOf<T>(), nullptr, &error));
        // Does not stop the test; it only reports the error text.
        EXPECT_NE(component, nullptr) << error.CStr();
        return *component;
    }

private:
    PhysicsManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
    std::vector<GameObject*> m_Objects;
};
