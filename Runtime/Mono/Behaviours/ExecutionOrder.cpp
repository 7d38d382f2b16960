/*
 * Orders components by execution order, taken from the behaviour itself for scripts and from the
 * type for other components; anything else, null included, counts as 0.
 */
#include "Runtime/Mono/Behaviours/ExecutionOrder.h"

#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ModuleRegistration.h"

int32_t GetComponentExecutionOrder(const Object* component)
{
    if (const MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(component))
        return behaviour->GetExecutionOrder();
    if (component != nullptr && component->Is<Component>())
        return GetTypeExecutionOrder(component->GetType());
    return 0;
}

bool CompareExecutionOrder(const Object* a, const Object* b)
{
    // Strictly less, so equal orders compare false both ways, as standard sorting requires.
    return GetComponentExecutionOrder(a) < GetComponentExecutionOrder(b);
}
