/*
 * Registers the manager and behaviour classes that the object tests need and implements a test
 * behaviour that joins the update lists and logs its calls. Registration runs through the static
 * object below. Calls from all test behaviours go into one shared list, so a test that compares it
 * has to clear it first.
 */
#include "Runtime/Objects/Tests/ServicesTestSupport.h"

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
void FillSlotTypesOnce()
{
    GlobalManagerSlots::FillSlotTypes();
}

void RegisterServicesTestClasses(TypeRegistry& registry)
{
    GameManager::RegisterClass(registry);
    TagManager::RegisterClass(registry);
    DelayedCallManager::RegisterType(registry);
    TimeManager::RegisterClass(registry);
    BuildSettings::RegisterClass(registry);
    Behaviour::RegisterType(registry);
    ObjectClassInfo info{93101, "TestBehaviour"};
    // The slot classes are known once every class is registered and indexed.
    info.initCallback = &FillSlotTypesOnce;
    RegisterObjectClass<TestBehaviour>(registry, info);
}

const ObjectTestClassRegistration s_Registration(&RegisterServicesTestClasses);
} // namespace

std::vector<std::string>& CalledBehaviours()
{
    static std::vector<std::string> calls;
    return calls;
}

void TestBehaviour::Called(const char* operation)
{
    // The call is recorded before m_OnCall runs, so the log keeps its order even when the callback
    // triggers further calls.
    CalledBehaviours().push_back(std::string(operation) + ":" + m_Label);
    if (m_OnCall)
        m_OnCall(*this);
}

void TestBehaviour::AddToManager()
{
    ++m_AddCount;
    if (m_Lists & kJoinUpdate)
        GetUpdateBehaviourManager()->AddBehaviour(m_UpdateNode, m_SortKey);
    if (m_Lists & kJoinFixedUpdate)
        GetFixedBehaviourManager()->AddBehaviour(m_FixedNode, m_SortKey);
    if (m_Lists & kJoinLateUpdate)
        GetLateBehaviourManager()->AddBehaviour(m_LateNode, m_SortKey);
}

void TestBehaviour::RemoveFromManager()
{
    ++m_RemoveCount;
    // Removes the nodes from all three managers whatever m_Lists says, so changing m_Lists after
    // joining cannot leave a node behind.
    GetUpdateBehaviourManager()->RemoveBehaviour(m_UpdateNode);
    GetFixedBehaviourManager()->RemoveBehaviour(m_FixedNode);
    GetLateBehaviourManager()->RemoveBehaviour(m_LateNode);
}
