/*
 * Gives the 2D physics tests a world, a settings object and helpers that build game objects with
 * components. SetUp replaces the world and puts the test's settings into the global slot, and
 * TearDown undoes this in an order that leaves no slot pointing at a destroyed object. Make
 * records each object it creates, and MakeBody goes through Make and Add, so tests need no cleanup
 * of their own.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Physics2DClasses.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

// A fresh 2D world for every test and the game objects it makes, destroyed
// afterwards; the settings slot holds a settings object of the test's own.
class Physics2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetPhysics2DWorld(), nullptr);
        ASSERT_NE(GetPhysics2DManager(), nullptr);
        GetPhysics2DWorld()->CreateWorld(Vector2f(0.0f, -9.81f));
        m_Settings = Object::Produce<Physics2DSettings>();
        m_PreviousSettings = GlobalManagerSlots::GetManager(kPhysics2DSettingsSlot);
        // Code that looks the settings up through the slot now sees the same object that the test
        // changes through m_Settings.
        GlobalManagerSlots::SetManager(kPhysics2DSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // Going backwards destroys objects made later first, so a child made under a parent goes
        // before that parent.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            Destroy(*it);
        // The slot gets its earlier object back before m_Settings is destroyed; the other way
        // round it would briefly hold a dangling pointer.
        GlobalManagerSlots::SetManager(kPhysics2DSettingsSlot, m_PreviousSettings);
        DestroyObjectInstance(m_Settings);
        GetPhysics2DWorld()->CreateWorld(Vector2f(0.0f, -9.81f));
    }

    static void Destroy(GameObject* gameObject)
    {
        if (Object::FindByInstanceID(gameObject->GetInstanceID()) != gameObject)
            return;
        // Components go from last to first, so the Transform, created with the object, outlives
        // those added later. Each is detached before it is destroyed, so the object never lists a
        // dead component, and an empty entry is detached too, which lets the loop end.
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

    // An active game object with a Transform at the position.
    GameObject& Make(const char* name, const Vector3f& position = Vector3f(), Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject);
        Transform* transform = gameObject->FindComponent<Transform>();
        if (parent != nullptr)
            transform->SetParent(parent, false);
        // The position is set after the parent, so parenting cannot shift it afterwards.
        transform->SetPosition(position);
        return *gameObject;
    }
    template <class T> T& Add(GameObject& gameObject)
    {
        String error;
        T* component = static_cast<T*>(AddComponent(gameObject, TypeOf<T>(), nullptr, &error));
        EXPECT_NE(component, nullptr) << error.CStr();
        return *component;
    }
    Rigidbody2D& MakeBody(const char* name, const Vector3f& position = Vector3f(), int type = Rigidbody2D::kDynamic)
    {
        Rigidbody2D& body = Add<Rigidbody2D>(Make(name, position));
        // The type is set before the caller can add colliders to the body.
        body.SetBodyType(type, false);
        return body;
    }
    // Each count is one FixedUpdate of the manager, so a test advances the simulation only by
    // calling this.
    static void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            GetPhysics2DManager()->FixedUpdate();
    }
    static b2World* World() { return GetPhysics2DWorld()->GetWorld(); }

    Physics2DSettings* m_Settings = nullptr;
    // Held only to be put back into the slot; the fixture does not destroy it.
    Object* m_PreviousSettings = nullptr;
    std::vector<GameObject*> m_Objects;
};
