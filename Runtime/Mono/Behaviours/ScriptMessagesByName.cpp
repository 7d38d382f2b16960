/*
 * Runs script methods known by name, either later through the delayed call manager or at once on a
 * game object, its ancestors or its descendants. Delayed calls are queued under the behaviour's
 * instance id and one shared callback, with a heap copy of the method name as their data, and
 * cancelling or querying matches on the same keys. Immediate messages pass through one delivery
 * loop that looks the method up on each script behaviour. A called script may destroy objects, so
 * the code checks by instance id that an object still exists before going on with it.
 */
#include "Runtime/Mono/Behaviours/ScriptMessagesByName.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Behaviours/Coroutine.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
constexpr uint32_t kInvokeMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;

// Returns a buffer the caller owns. A queued call outlives both the local text and this function,
// so it needs its own copy of the name.
char* CopyName(ScriptingStringPtr name)
{
    const String text = ScriptingStringToUTF8(name);
    // The extra byte is for the terminator, which the copy takes along: a name of 5 bytes needs 6.
    char* copy = new char[text.Length() + 1];
    memcpy(copy, text.CStr(), text.Length() + 1);
    return copy;
}

// Goes to the manager with each queued name. It restores the char type because the buffer came
// from new char[] and must be freed the same way.
void FreeInvokeName(void* name)
{
    delete[] static_cast<char*>(name);
}

// Compares the text, since each CopyName call makes a new buffer and the addresses of two equal
// names differ.
bool SameName(void* recordName, void* name)
{
    return strcmp(static_cast<const char*>(recordName), static_cast<const char*>(name)) == 0;
}

// The address of this function is part of the key of a queued invoke, so queuing, cancelling and
// querying must all pass this one.
int InvokeCallback(Object* object, void* name)
{
    return InvokeBehaviourMethodByName(ObjectCast<MonoBehaviour>(object), static_cast<const char*>(name));
}

int32_t IDOf(const MonoBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetInstanceID() : 0;
}

void WarnWhenAwakening()
{
    // This only warns; the callers deliver the message all the same.
    if ((GetObjectActivityFlags() & 2) != 0)
        LogMessage("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", 0, "", 0,
                   kLogModeWarningEntry);
}

// Calls the method on each script behaviour of the object. False in *gone
// when a receiver destroyed the object.
bool DeliverToBehaviours(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument, bool* gone)
{
    *gone = false;
    // Read before any script runs, because the reference may be dangling after a call.
    const int32_t id = gameObject.GetInstanceID();
    bool received = false;
    // The size is read again on each pass, as a receiver may add or remove components.
    for (size_t i = 0; i < gameObject.GetComponentList().Size(); ++i)
    {
        Component* component = gameObject.GetComponentList()[i].component;
        if (component == nullptr || component->GetType() != TypeOf<MonoBehaviour>())
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        if (behaviour->GetInstance() == nullptr)
            continue;
        const ScriptingMethod method = FindMethodCached(behaviour->GetClass(), methodName);
        if (method.IsNull())
            continue;
        behaviour->InvokeMethodOrCoroutineChecked(method, argument);
        received = true;
        // Looking the id up tells whether the object survived the call. If not, the loop must end
        // at once, since its condition would read the destroyed object; *gone is then true.
        if (ResolveOrLoadInstanceID(id) == nullptr)
        {
            *gone = true;
            return true;
        }
    }
    return received;
}
} // namespace

int InvokeBehaviourMethodByName(MonoBehaviour* behaviour, const char* methodName)
{
    if (behaviour == nullptr || methodName == nullptr || behaviour->GetInstance() == nullptr)
        return 1;
    // The method is looked up when the call is due, not when it is queued, so an unknown name goes
    // unreported and the call does nothing.
    const ScriptingMethod method =
        FindScriptingMethod(behaviour->GetClass(), methodName, 0, kScriptingMethodInstanceOnly);
    if (!method.IsNull())
        behaviour->CallMethodInactive(method);
    return 1;
}

void InvokeDelayed(MonoBehaviour* behaviour, ScriptingStringPtr methodName, float time, float repeatRate)
{
    char* name = CopyName(methodName);
    // Written as a negated comparison so that NaN is refused too. A rate of 0 or 0.5 passes, while
    // 0.000001 and -1 raise the exception.
    if (!(repeatRate > 0.00001f) && repeatRate != 0.0f)
    {
        delete[] name;
        RaiseSorviException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    // From here the manager owns the name and frees it through FreeInvokeName; without a manager
    // it is freed at once.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CallDelayed(&InvokeCallback, IDOf(behaviour), time, name, repeatRate, &FreeInvokeName, kInvokeMode);
    else
        delete[] name;
}

void CancelInvokeByName(MonoBehaviour* behaviour, ScriptingStringPtr methodName)
{
    char* name = CopyName(methodName);
    // The copy serves only as the search key, so it is still freed here afterwards.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCallDelayed(IDOf(behaviour), &InvokeCallback, &SameName, name);
    delete[] name;
}

void CancelInvokeAll(MonoBehaviour* behaviour)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCallDelayed(IDOf(behaviour), &InvokeCallback, nullptr, nullptr);
}

bool IsInvokingAll(MonoBehaviour* behaviour)
{
    const DelayedCallManager* manager = GetDelayedCallManager();
    return manager != nullptr && manager->HasDelayedCall(IDOf(behaviour), &InvokeCallback, nullptr, nullptr);
}

bool IsInvokingByName(MonoBehaviour* behaviour, ScriptingStringPtr methodName)
{
    char* name = CopyName(methodName);
    const DelayedCallManager* manager = GetDelayedCallManager();
    const bool found = manager != nullptr && manager->HasDelayedCall(IDOf(behaviour), &InvokeCallback, &SameName, name);
    delete[] name;
    return found;
}

bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActiveInHierarchy())
        return false;
    WarnWhenAwakening();
    bool gone = false;
    // The flag can be dropped because the game object is not used after delivery; callers that go
    // on with it must look it up again.
    return DeliverToBehaviours(gameObject, methodName, argument, &gone);
}

bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    const int32_t id = gameObject.GetInstanceID();
    // An inactive object gets nothing itself, but the walk to its ancestors still goes ahead.
    bool received = SendScriptMessage(gameObject, methodName, argument);
    GameObject* current = ObjectCast<GameObject>(ResolveOrLoadInstanceID(id));
    if (current == nullptr)
        return true;
    Transform* transform = current->GetTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;)
    {
        GameObject* ancestor = parent->GetGameObject();
        if (ancestor != nullptr && ancestor->IsActiveInHierarchy())
        {
            WarnWhenAwakening();
            bool gone = false;
            // The delivery stands left of the || so that it still runs once received is true; the
            // other way round, later ancestors would be skipped.
            received = DeliverToBehaviours(*ancestor, methodName, argument, &gone) || received;
            if (gone)
                return true;
        }
        parent = parent->GetParent();
    }
    return received;
}

namespace
{
// The instance ids of the game object's children as they are now (0 for a
// child without one): receivers may change the hierarchy.
std::vector<int32_t> ChildIDsOf(GameObject& gameObject)
{
    std::vector<int32_t> children;
    if (Transform* transform = gameObject.GetTransform())
        for (Transform* child : transform->GetChildren())
            children.push_back(
                child != nullptr && child->GetGameObject() != nullptr ? child->GetGameObject()->GetInstanceID() : 0);
    return children;
}
} // namespace

bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // A game object, then the whole hierarchy of each child in turn, on an
    // explicit stack of the children lists taken as each level was reached.
    struct Level
    {
        std::vector<int32_t> children;
        size_t next;
    };
    bool received = SendScriptMessage(gameObject, methodName, argument);
    std::vector<Level> levels;
    levels.push_back(Level{ChildIDsOf(gameObject), 0});
    // Visits depth first: with children A and B, and C below A, the order is A, C, B.
    while (!levels.empty())
    {
        // This reference is invalid after the push_back below, so next is advanced first and level
        // is not used again in the pass.
        Level& level = levels.back();
        if (level.next == level.children.size())
        {
            levels.pop_back();
            continue;
        }
        const int32_t id = level.children[level.next++];
        if (id == 0)
            continue;
        if (GameObject* child = ObjectCast<GameObject>(ResolveOrLoadInstanceID(id)))
        {
            received = SendScriptMessage(*child, methodName, argument) || received;
            // A receiver may have destroyed its own game object.
            if (GameObject* still = ObjectCast<GameObject>(ResolveOrLoadInstanceID(id)))
                levels.push_back(Level{ChildIDsOf(*still), 0});
        }
    }
    return received;
}
