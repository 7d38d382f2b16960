/*
 * Implements the hook classes and game object helpers that the tests share. A static registration
 * object hands both classes to the test type system, and the class initializer of HookComponent
 * installs its layer message handler. Overrides update their counters before they run a hook, so
 * the hook sees the current event already counted.
 */
#include "Runtime/Shell/Tests/GameObjectUtilityTestSupport.h"

#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"

using namespace GameObjectTestSupport;

void HookComponent::Deactivate(DeactivateMode mode)
{
    // The base class goes first, so a hook runs after the component's own deactivation work.
    Super::Deactivate(mode);
    deactivations.push_back(mode);
    if (onDeactivate)
        onDeactivate(*this);
}

void HookComponent::OnGameObjectWillBeDestroyed()
{
    ++removeNotices;
    if (onRemove)
        onRemove(*this);
}

void HookBehaviour::OnGameObjectWillBeDestroyed()
{
    ++removeNotices;
    if (onRemove)
        onRemove(*this);
}

namespace
{
void OnLayersChanged(Object* receiver, int, MessagePayload&)
{
    HookComponent* hook = static_cast<HookComponent*>(receiver);
    ++hook->layerMessages;
    if (hook->onLayers)
        hook->onLayers(*hook);
}

void InitializeHookComponentClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<HookComponent>(), kOnLayersChanged, &OnLayersChanged, nullptr);
}

void RegisterGameObjectUtilityTestClasses(TypeRegistry& registry)
{
    ObjectClassInfo hookComponent{94101, "HookComponent"};
    hookComponent.initCallback = &InitializeHookComponentClass;
    RegisterObjectClass<HookComponent>(registry, hookComponent);
    RegisterObjectClass<HookBehaviour>(registry, {94102, "HookBehaviour"});
}

const RegisterTestClass s_Registration(&RegisterGameObjectUtilityTestClasses);
} // namespace

GameObject* GameObjectTestSupport::MakeGameObject(const char* name, GameObject* parent, bool active)
{
    GameObject* gameObject = Object::Produce<GameObject>();
    gameObject->SetName(name);
    // The Transform must be attached before parenting, which goes through it. Activation comes
    // last, so the game object becomes active in its final place in the hierarchy.
    gameObject->AttachComponent(*Object::Produce<Transform>());
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform(), false);
    if (active)
        gameObject->Activate();
    return gameObject;
}

bool GameObjectTestSupport::IsAlive(int32_t instanceID)
{
    return FindInstanceIDInMap(instanceID) != nullptr;
}
