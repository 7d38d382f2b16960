#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"

// Events the recording components saw, in order, as "event:object name[:value]".
std::vector<std::string>& RecordedEvents();

// A component that records its awakening, deactivation and the messages it
// handles. Hooks let a test act from inside a callback.
class RecorderComponent : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(RecorderComponent, Component)

    RecorderComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    void OnCreatedOrLoaded(AwakeMode mode) override;
    void Deactivate(DeactivateMode mode) override;
    uint32_t QueryHandledMessages() const override { return m_Handled; }
    void HandledMessagesChanged(uint32_t mask) override { m_ToldMasks.push_back(mask); }
    void OnGameObjectWillBeDestroyed() override { RecordedEvents().push_back(std::string("destroying:") + GetName()); }

    uint32_t m_Handled = 0;
    std::vector<uint32_t> m_ToldMasks;
    std::function<void(RecorderComponent&)> m_OnDeactivate;
    // Called after the layers-changed message was recorded.
    std::function<void(RecorderComponent&)> m_OnLayersChanged;
};

// Derives from the recorder, for exact-type searches.
class DerivedRecorderComponent : public RecorderComponent
{
    SORVI_DECLARE_OBJECT_CLASS(DerivedRecorderComponent, RecorderComponent)

    DerivedRecorderComponent(MemoryLabel label, ObjectCreationMode mode) : RecorderComponent(label, mode) {}
};

// A scene as far as transforms use it: a list of root transforms. Engine
// code sees it as the opaque Scene of the scene manager.
class TestScene
{
public:
    TestScene() { m_Roots.InitSentinel(); }
    ~TestScene();
    Scene* AsScene() { return reinterpret_cast<Scene*>(this); }
    static TestScene* From(Scene* scene) { return reinterpret_cast<TestScene*>(scene); }
    std::vector<Transform*> Roots() const;
    ListNode m_Roots;
};

// Installs scene services over test scenes while it lives; the last scene
// made is the most recently added one and the active one.
class TestSceneManager
{
public:
    TestSceneManager();
    ~TestSceneManager();
    TestScene& AddScene();

private:
    // The transforms' scenes: the scenes of this manager, the last one active.
    struct TestTransformScenes final : TransformSceneInterface
    {
        void AddRootTransform(Scene* scene, Transform& transform) override;
        void RemoveRootTransform(Transform& transform) override;
        Scene* GetActiveScene() override;
        Scene* GetMostRecentlyAddedScene() override { return GetActiveScene(); }
    };

    std::vector<TestScene*> m_Scenes;
    TestTransformScenes m_TransformScenes;
    TransformSceneInterface* m_PreviousScenes = nullptr;
};

// A game object with a Transform (and, when asked, a recorder), optionally
// under a parent, activated when active is set.
GameObject* MakeGameObject(const char* name, GameObject* parent = nullptr, bool active = true,
                           bool withRecorder = true);
RecorderComponent* RecorderOf(GameObject& gameObject);
// Destroys a game object's hierarchy: children first, then components, then itself.
void DestroyGameObjectTree(GameObject* gameObject);

// Game objects a test made as roots, destroyed afterwards (those moved below
// another one go with it).
class GameObjectTestBase : public ::testing::Test
{
protected:
    void SetUp() override { RecordedEvents().clear(); }
    void TearDown() override;
    GameObject* Root(const char* name, bool active = true, bool withRecorder = true);

    std::vector<GameObject*> m_Roots;
};
