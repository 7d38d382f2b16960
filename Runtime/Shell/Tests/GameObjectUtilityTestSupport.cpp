#include "Runtime/Shell/Tests/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"

using namespace gameobjecttest;

void HookComponent::Deactivate(DeactivateMode mode)
{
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

struct ClassToRegister
{
    int32_t persistentId;
    void (*registerClass)(TypeRegistry& registry);
    // The class's initialise callback, or null.
    void (*initialize)();
};

// The classes beyond the shell tests' common set. The program's other
// environment may set its type system up before or after this one: the
// classes are added to the registry either way, and the runtime indices and
// the message table are built again when that one ran first (no object
// exists yet at that time).
class GameObjectUtilityTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        CreateTypeSystem();
        TypeRegistry& registry = *GetTypeRegistry();
        const bool alreadyIndexed = TypeOf<Object>()->runtimeIndex != kRuntimeTypeIndexUnassigned;
        const ClassToRegister classes[] = {
            {8, &Behaviour::RegisterType, &CreateBehaviourManagers},
            {20, &Camera::RegisterClass, nullptr},
            {78, &TagManager::RegisterClass, nullptr},
            {114, &MonoBehaviour::RegisterClass, nullptr},
            {142, &AssetBundle::RegisterClass, nullptr},
            {224, &RectTransform::RegisterClass, &RectTransform::InitializeClass},
            {94101,
             [](TypeRegistry& r)
             {
                 ObjectClassInfo info{94101, "HookComponent"};
                 info.initCallback = &InitializeHookComponentClass;
                 RegisterObjectClass<HookComponent>(r, info);
             },
             &InitializeHookComponentClass},
            {94102,
             [](TypeRegistry& r) {
                 RegisterObjectClass<HookBehaviour>(r, {94102, "HookBehaviour"});
             },
             nullptr},
        };
        std::vector<void (*)()> added;
        for (const ClassToRegister& entry : classes)
        {
            if (registry.FindByPersistentTypeID(entry.persistentId) != nullptr)
                continue;
            entry.registerClass(registry);
            if (entry.initialize != nullptr)
                added.push_back(entry.initialize);
        }
        if (!alreadyIndexed)
            return;
        registry.InitializeRuntimeTypeIndices();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.Clear();
        table.Init(&registry, TypeOf<Object>());
        // The class callbacks of the classes added here; the others ran.
        for (void (*initialize)() : added)
            initialize();
        table.Build();
    }
};

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new GameObjectUtilityTestEnvironment());
} // namespace

GameObject* gameobjecttest::MakeGameObject(const char* name, GameObject* parent, bool active)
{
    GameObject* gameObject = Object::Produce<GameObject>();
    gameObject->SetName(name);
    gameObject->AttachComponent(*Object::Produce<Transform>());
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform(), false);
    if (active)
        gameObject->Activate();
    return gameObject;
}

bool gameobjecttest::IsAlive(int32_t instanceID)
{
    return FindInstanceIDInMap(instanceID) != nullptr;
}
