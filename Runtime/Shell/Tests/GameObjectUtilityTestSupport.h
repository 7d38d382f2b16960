#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

// What the destruction and query tests share: the classes they need in the
// test program's type system and components with hooks.
namespace GameObjectTestSupport
{
// A component that runs a hook when it is deactivated or told of its
// removal, and counts the layer-change messages it receives.
class HookComponent : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(HookComponent, Component)

    HookComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void Deactivate(DeactivateMode mode) override;
    void OnGameObjectWillBeDestroyed() override;
    void BeforeDestroy() override
    {
        if (onDestroy)
            onDestroy(*this);
    }

    std::function<void(HookComponent&)> onDestroy;
    std::function<void(HookComponent&)> onDeactivate;
    std::function<void(HookComponent&)> onRemove;
    std::function<void(HookComponent&)> onLayers;
    std::vector<DeactivateMode> deactivations;
    int removeNotices = 0;
    int layerMessages = 0;
};

// A script behaviour class whose removal notice runs a hook.
class HookBehaviour : public MonoBehaviour
{
    SORVI_DECLARE_OBJECT_CLASS(HookBehaviour, MonoBehaviour)

    HookBehaviour(MemoryLabel label, ObjectCreationMode mode) : MonoBehaviour(label, mode) {}
    void OnGameObjectWillBeDestroyed() override;

    std::function<void(HookBehaviour&)> onRemove;
    int removeNotices = 0;
};

// A game object named name with a Transform, under the parent when given,
// activated when active is set.
GameObject* MakeGameObject(const char* name, GameObject* parent = nullptr, bool active = true);
template <class T> T* AttachNew(GameObject& gameObject)
{
    T* component = Object::Produce<T>();
    gameObject.AttachComponent(*component);
    return component;
}
bool IsAlive(int32_t instanceID);
} // namespace GameObjectTestSupport
