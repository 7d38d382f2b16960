/*
 * Runs script behaviours in tests without a player loop. A BehaviourTestWorld builds scripts and
 * game objects, steps time by hand through Frame, and answers the delayed-call manager's clock
 * reads from its static clock. Managed test code reports back through GameCode.Calls::Record,
 * which appends to the one process-wide list that RecordedCalls returns. The constructor resets
 * both the clock and that list, so a test starts from zero, and two worlds alive at once would
 * share them. The destructor takes down what the world created, in an order that lets managed
 * coroutine records go last.
 */
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Behaviours/Coroutine.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
void RecordCall(ScriptingStringPtr call)
{
    RecordedCalls().push_back(ScriptingStringToUTF8(call).CStr());
}

} // namespace

// Copies the whole clock, so a change made by Frame is seen at the manager's next read.
void BehaviourTestWorld::WorldClock::ReadClock(DelayedCallClock& out)
{
    out = BehaviourTestWorld::clock;
}

DelayedCallClock BehaviourTestWorld::clock;

std::vector<std::string>& RecordedCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

BehaviourTestWorld::BehaviourTestWorld()
{
    EXPECT_NE(GetMonoTestRuntime().manager, nullptr);
    // A function-local static runs its initializer once per process, so later worlds do not
    // register the internal call again.
    static const bool s_Bound = []
    {
        ScriptingAddInternalCall("GameCode.Calls::Record", reinterpret_cast<const void*>(&RecordCall));
        return true;
    }();
    (void)s_Bound;
    // Made only when the slot is empty. The destructor clears the manager's calls but leaves it in
    // the slot, so the next world finds it there.
    if (GetDelayedCallManager() == nullptr)
        GlobalManagerSlots::SetManager(kDelayedCallManagerSlot, Object::Produce<DelayedCallManager>());
    clock = DelayedCallClock{};
    RecordedCalls().clear();
}

BehaviourTestWorld::~BehaviourTestWorld()
{
    // By id: a test may have destroyed some of them.
    for (int32_t id : m_GameObjects)
        if (GameObject* gameObject = ObjectCast<GameObject>(Object::FindByInstanceID(id)))
            DestroyObjectHierarchy(*gameObject);
    // Scripts go after the game objects, so the behaviours on those objects are gone before the
    // scripts they were given.
    for (int32_t id : m_Scripts)
        if (Object* script = Object::FindByInstanceID(id))
            DestroyObjectInstance(script);
    GetDelayedCallManager()->ClearAll();
    // Coroutine records held by managed Coroutine objects go with them.
    ManagedCall collect(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "Collector"), "Run", 0));
    collect.Invoke(nullptr);
    // Has to follow the collection: before it, the managed objects holding the records have not
    // been finalized.
    ReleaseFinalizedCoroutines();
}

// Each call produces a new MonoScript, even for a class name used before. The names are set before
// OnCreatedOrLoaded, which needs them to find the class.
MonoScript* BehaviourTestWorld::Script(const char* className)
{
    MonoScript* script = Object::Produce<MonoScript>();
    script->SetName(className);
    script->SetScriptClassName(className, "GameCode");
    script->SetAssemblyName("Game.dll");
    script->OnCreatedOrLoaded(kAwakeModeDefault);
    m_Scripts.push_back(script->GetInstanceID());
    return script;
}

MonoBehaviour* BehaviourTestWorld::Add(const char* className, bool enabled, bool active)
{
    MonoScript* script = Script(className);
    GameObject* gameObject = CreateGameObjectWithTransform(className);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    // Kept inactive while the behaviour is put together, so that activation below meets the script
    // and the enabled flag already in place.
    gameObject->SetActive(false);
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*gameObject, TypeOf<MonoBehaviour>()));
    behaviour->SetEnabled(enabled);
    behaviour->SetScript(script);
    if (active)
        gameObject->SetActive(true);
    return behaviour;
}

void CallScript(MonoBehaviour* behaviour, const char* method)
{
    ManagedCall call(behaviour->GetInstance(), method);
    call.contextInstanceID = behaviour->GetInstanceID();
    call.Invoke(nullptr);
}

void CallScript(MonoBehaviour* behaviour, const char* method, float value)
{
    ManagedCall call(behaviour->GetInstance(), method);
    call.AddFloat(value);
    call.contextInstanceID = behaviour->GetInstanceID();
    call.Invoke(nullptr);
}

void CallScript(MonoBehaviour* behaviour, const char* method, const char* text)
{
    ManagedCall call(behaviour->GetInstance(), method);
    call.AddString(text);
    call.contextInstanceID = behaviour->GetInstanceID();
    call.Invoke(nullptr);
}

// Leaves the object's active state alone. The world records the new script but not the game
// object, which its creator must destroy.
MonoBehaviour* BehaviourTestWorld::AddTo(GameObject& gameObject, const char* className)
{
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(gameObject, TypeOf<MonoBehaviour>()));
    behaviour->SetScript(Script(className));
    return behaviour;
}

void BehaviourTestWorld::Frame(float dt)
{
    // Advances even at time scale 0, when frameTime stands still. With dt 0.1 and scale 0.5 a
    // frame adds 0.05 seconds of game time.
    clock.frameCount += 1;
    clock.frameTime += static_cast<double>(dt * timeScale);
    // Fixed time equals frame time, so a frame makes exactly one fixed pass whatever dt is.
    clock.fixedTime = clock.frameTime;
    clock.currentTime = clock.frameTime;
    DelayedCallManager& delayed = *GetDelayedCallManager();
    delayed.Update(DelayedCallManager::kRunFixedFrameRate);
    GetFixedBehaviourManager()->Update();
    GetUpdateBehaviourManager()->Update();
    delayed.Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager()->Update();
    delayed.Update(DelayedCallManager::kEndOfFrame);
}
