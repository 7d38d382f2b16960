/*
 * Delivers a state machine message to the behaviours attached to a state. The sender finds the
 * state's range in the description, maps its entries through the index list to instance ids, and
 * hands the callable ones to the table's invoker. The script invoker searches the behaviour's
 * class for a method whose name and parameters fit the message, packs the arguments to match and
 * calls it. Behaviours are passed by instance id and resolved again at each step, so no object
 * pointer is held from one script call to the next.
 */
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorControllerPlayable.h"
#include "Runtime/AnimationData/AnimationScriptingClasses.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"

const char* GetStateMachineBehaviourMessageName(uint32_t message)
{
    switch (message)
    {
    case kOnStateEnter:
        return "OnStateEnter";
    case kOnStateExit:
        return "OnStateExit";
    case kOnStateUpdate:
        return "OnStateUpdate";
    case kOnStateMove:
        return "OnStateMove";
    case kOnStateIK:
        return "OnStateIK";
    case kOnStateMachineEnter:
        return "OnStateMachineEnter";
    case kOnStateMachineExit:
        return "OnStateMachineExit";
    // A null name marks an unknown message: the sender warns about it and the script invoker
    // refuses it.
    default:
        return nullptr;
    }
}

bool IsStateMachineMessage(uint32_t message)
{
    return message == kOnStateMachineEnter || message == kOnStateMachineExit;
}

bool SendStateBehaviourMessage(const StateBehaviourTable& table, uint32_t stateID, StateBehaviourCall call)
{
    if (table.description == nullptr || table.instances == nullptr || table.invoker == nullptr)
        return false;
    const StateRange* range = table.description->Find(stateID, call.layerIndex);
    if (range == nullptr)
        return false;
    const DynamicArray<uint32_t>& indices = table.description->m_StateMachineBehaviourIndices;
    call.methodName = GetStateMachineBehaviourMessageName(call.message);
    bool ran = false;
    // With m_StartIndex 4 and m_Count 2 this reads indices[4] and indices[5]; if those hold 0 and
    // 3, instances 0 and 3 are called in that order.
    for (uint32_t k = 0; k < range->m_Count; ++k)
    {
        // Asked again before each behaviour, since the script just run may have destroyed the
        // owner. The remaining behaviours are then skipped, while the result still reports those
        // that ran.
        if (table.isAlive != nullptr && !table.isAlive(table.owner))
            break;
        // Added as size_t, so on 64-bit targets the sum cannot wrap round to a small slot that
        // would pass the bounds check. A bad entry skips only itself.
        const size_t slot = size_t(range->m_StartIndex) + k;
        if (slot >= indices.Size() || indices[slot] >= table.instances->Size())
            continue;
        const int32_t instance = (*table.instances)[indices[slot]];
        if (instance == 0 || !table.invoker->IsCallable(instance))
            continue;
        // Tested inside the loop, so the warning appears only when a callable behaviour exists,
        // once for each.
        if (call.methodName == nullptr)
        {
            WarningStringObject(FormatString("Unknow Message ID: %x", call.message), table.logContext);
            continue;
        }
        if (table.invoker->Invoke(instance, call))
            ran = true;
    }
    return ran;
}

// --- script objects -------------------------------------------------------------

namespace
{
bool ParameterIs(ScriptingMethodHandle method, int index, ScriptingClassPtr klass)
{
    // A class the cache could not find is not checked.
    return klass == nullptr || ScriptingTypeGetClass(ScriptingMethodGetParamType(method, index)) == klass;
}

bool ParameterIsInt(ScriptingMethodHandle method, int index)
{
    return ScriptingTypeGetName(ScriptingMethodGetParamType(method, index)) == "System.Int32";
}

// The accepted shapes: (Animator, AnimatorStateInfo, int[, AnimatorControllerPlayable]) for state
// messages, (Animator, int[, AnimatorControllerPlayable]) for state machine messages.
bool HasMessageShape(ScriptingMethodHandle method, bool stateMachine, int count)
{
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    if (!ParameterIs(method, 0, classes.animator))
        return false;
    // The int comes last in the short form: position 2 for state messages, 1 for state machine
    // messages. The longer form has the playable right after it, at position shortCount.
    const int shortCount = stateMachine ? 2 : 3;
    if (!stateMachine && !ParameterIs(method, 1, classes.animatorStateInfo))
        return false;
    if (!ParameterIsInt(method, shortCount - 1))
        return false;
    return count == shortCount || ParameterIs(method, shortCount, classes.animatorControllerPlayable);
}

// The method of the message in the class or its bases below
// StateMachineBehaviour; its parameter count in *count.
ScriptingMethod FindMessageMethod(ScriptingClassPtr klass, const StateBehaviourCall& call, int* count)
{
    const bool stateMachine = IsStateMachineMessage(call.message);
    const ScriptingClassPtr root = GetAnimationScriptingClasses().stateMachineBehaviour;
    // Goes from the most derived class upwards and tries the short form before the long one in
    // each. The nearest class with a fitting method wins, even if a base has the other form. The
    // root is not searched, so a class that defines no handler gives a null method and no call.
    for (ScriptingClassPtr k = klass; k != nullptr && k != root; k = ScriptingClassGetParent(k))
        for (int n : {stateMachine ? 2 : 3, stateMachine ? 3 : 4})
        {
            const ScriptingMethod method = FindScriptingMethod(
                k, call.methodName, n, kScriptingMethodInstanceOnly | kScriptingMethodNoBaseClasses);
            if (!method.IsNull() && HasMessageShape(method.method, stateMachine, n))
            {
                *count = n;
                return method;
            }
        }
    return ScriptingMethod();
}

class ScriptBehaviourInvoker final : public StateMachineBehaviourInvoker
{
public:
    bool IsCallable(int32_t instanceID) const override
    {
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>::FromInstanceID(instanceID).Resolve();
        return behaviour != nullptr && behaviour->GetInstance() != nullptr && behaviour->GetEnabled();
    }

    bool Invoke(int32_t instanceID, const StateBehaviourCall& call) override
    {
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>::FromInstanceID(instanceID).Resolve();
        ScriptingObjectPtr target = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (target == nullptr || call.methodName == nullptr)
            return false;
        int count = 0;
        ScriptingMethod method = FindMessageMethod(behaviour->GetClass(), call, &count);
        if (method.IsNull())
            return false;
        // Picks the implementation that the target's own class would run; a null result keeps the
        // method already found.
        const ScriptingMethod dispatched = ScriptingObjectGetVirtualMethod(target, method.method);
        if (!dispatched.IsNull())
            method = dispatched;
        // Value arguments are passed by address and script objects as the pointer itself, so these
        // locals must live until the invoke returns.
        AnimatorStateInfo info = call.stateInfo;
        int32_t layer = call.layerIndex;
        int32_t path = call.pathID;
        ScriptingObjectPtr animator = GetScriptingWrapper(call.animator);
        ScriptingObjectPtr playable = call.playable != nullptr ? call.playable->GetScriptInstance() : nullptr;
        void* arguments[4];
        int n = 0;
        arguments[n++] = animator;
        if (IsStateMachineMessage(call.message))
            arguments[n++] = &path;
        else
        {
            arguments[n++] = &info;
            arguments[n++] = &layer;
        }
        // The count comes from the signature found, so the playable is passed only to a method
        // that declares it, and is null when the call has none. A state message with count 4 fills
        // all four slots; a state machine message with count 2 stops at the path.
        if (n < count)
            arguments[n++] = playable;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(method.method, target, arguments, &exception);
        if (exception != nullptr)
        {
            // A throwing script is logged and counts as not run; the sender's loop still goes on
            // to the next behaviour.
            LogScriptingException(exception, instanceID, nullptr);
            return false;
        }
        return true;
    }
};
} // namespace

StateMachineBehaviourInvoker& GetScriptStateMachineBehaviourInvoker()
{
    static ScriptBehaviourInvoker invoker;
    return invoker;
}
