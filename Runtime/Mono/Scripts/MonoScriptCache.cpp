/*
 * Builds and shares the per-class record of which managed methods the engine may call on a script.
 * GetOrCreateScriptCache asks the manager's map first and otherwise builds a record: it classifies
 * the class, gathers its instance methods by name, and fills the built-in slots and then the
 * message slots with those whose signatures pass. Methods that fail leave their slot unfilled,
 * mostly with a logged error. Records are reference counted together with the manager's map. A
 * separate by-name cache serves single method lookups, and a last helper runs an object's
 * parameterless constructor.
 */
#include "Runtime/Mono/Scripts/MonoScriptCache.h"

#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <xxhash.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedAttributeManager.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Scripts/ScriptCacheHooks.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
constexpr char kSourceFile[] = "Runtime/Mono/MonoScriptCache";

// What a built-in slot accepts after its method was found by name.
enum SlotRule
{
    kRuleNoCoroutine,    // no parameters, no enumerator result
    kRuleStartSkipsEnum, // no parameters, an enumerator leaves the slot empty
    kRuleCoroutineStart, // no parameters, an enumerator is allowed
    kRuleParameters,     // the slot's own parameter check
    kRuleModule,         // a module's validator
};

// The name is null for module slots, whose method name is asked from the module registration when
// a cache is built.
struct BuiltinSlot
{
    const char* name;
    SlotRule rule;
};

// The position in the table is the slot number, so the order must agree with the kSlot constants.
// "Start" and "Main" appear twice: a plain Start() fills slots 5 and 11, while one returning
// IEnumerator fills slot 11 alone. A caller can thus tell from slot 5 whether the method is a
// coroutine.
const BuiltinSlot kBuiltinSlots[kBuiltinScriptSlotCount] = {
    {"Update", kRuleNoCoroutine},
    {"LateUpdate", kRuleNoCoroutine},
    {"FixedUpdate", kRuleNoCoroutine},
    {"Awake", kRuleNoCoroutine},
    {"__internalAwake", kRuleNoCoroutine},
    {"Start", kRuleStartSkipsEnum},
    {"Main", kRuleStartSkipsEnum},
    {"OnRenderObject", kRuleNoCoroutine},
    {"OnEnable", kRuleNoCoroutine},
    {"OnDisable", kRuleNoCoroutine},
    {"OnDisableINTERNAL", kRuleNoCoroutine},
    {"Start", kRuleCoroutineStart},
    {"Main", kRuleCoroutineStart},
    {"OnRenderImage", kRuleParameters},
    {"OnDrawGizmos", kRuleNoCoroutine},
    {"OnGUI", kRuleNoCoroutine},
    {"OnValidate", kRuleNoCoroutine},
    {"OnSerializeNetworkView", kRuleParameters},
    {"OnNetworkInstantiate", kRuleParameters},
    {"OnDestroy", kRuleNoCoroutine},
    {"OnAudioFilterRead", kRuleParameters},
    {"OnDidApplyAnimationProperties", kRuleNoCoroutine},
    {nullptr, kRuleModule},
    {nullptr, kRuleModule},
    {nullptr, kRuleModule},
    {nullptr, kRuleModule},
    {nullptr, kRuleModule},
    {nullptr, kRuleModule},
    {nullptr, kRuleModule},
};

// Only the exact IEnumerator class counts; a method declared to return another type that
// implements it is treated as a plain method. Without the core library classes the answer is
// false.
bool ReturnsEnumerator(ScriptingMethodHandle method)
{
    const ScriptingClassCache* corlib = GetScriptingClassCache();
    ScriptingTypePtr returnType = ScriptingMethodGetReturnType(method);
    return corlib != nullptr && returnType != nullptr && corlib->IEnumerator != nullptr &&
           ScriptingClassFromType(returnType) == corlib->IEnumerator;
}

ScriptingClassPtr ParameterClass(ScriptingMethodHandle method, int index)
{
    ScriptingTypePtr type = ScriptingMethodGetParamType(method, index);
    return type != nullptr ? ScriptingClassFromType(type) : nullptr;
}

// Exactly the expected classes (or System.Object, or a class the expected
// one derives from); logs and answers false otherwise.
bool CheckParameters(ScriptingMethodHandle method, const char* className,
                     const std::vector<ScriptingClassPtr>& expected, Object* context)
{
    const char* methodName = ScriptingMethodGetName(method);
    const int count = ScriptingMethodGetParamCount(method);
    // The count is compared first because the loop below indexes the expected list by the method's
    // parameter number.
    if (count != static_cast<int>(expected.size()))
    {
        String text = FormatString("Script error (%s): %s.\n", className, methodName);
        text = FormatString("%sThe function must have exactly %i parameters.\n%s", text.CStr(),
                            static_cast<int>(expected.size()), "The function will be ignored.");
        LogMessage(text.CStr(), 0, kSourceFile, 0, kLogModeErrorEntry, context);
        return false;
    }
    const ScriptingClassCache* corlib = GetScriptingClassCache();
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = ParameterClass(method, i);
        // The test runs from the expected class up to the parameter: where RenderTexture is
        // expected, a parameter of one of its base classes passes and one of a class derived from
        // it does not. An expected class that was not found is null, and then only System.Object
        // is accepted.
        if (parameter != nullptr && ((corlib != nullptr && parameter == corlib->Object) ||
                                     (expected[i] != nullptr && ScriptingClassIsSubclassOf(expected[i], parameter))))
            continue;
        String text = FormatString("Script error(%s): %s.\n", className, methodName);
        text.Append("The function parameters have to be of type: ");
        for (size_t j = 0; j < expected.size(); ++j)
        {
            if (j > 0)
                text.Append(" and ");
            text.Append(expected[j] != nullptr ? ScriptingClassGetName(expected[j]) : "");
        }
        text.Append(".\nThe function will be ignored.");
        LogMessage(text.CStr(), 0, kSourceFile, 0, kLogModeErrorEntry, context);
        // The first wrong parameter ends the check, so a method logs one error that lists the full
        // expected signature.
        return false;
    }
    return true;
}

bool CheckSlotParameters(int slot, ScriptingMethodHandle method, const char* className, Object* context)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const ScriptingClassCache* corlib = GetScriptingClassCache();
    switch (slot)
    {
    case kSlotRenderImageFilter:
        return CheckParameters(method, className, {common.RenderTexture, common.RenderTexture}, context);
    case kSlotSerializeNetView:
        // This method has two accepted forms, with the stream alone or with the stream and the
        // message info. Other counts fall through to the two-parameter check, which logs the
        // error.
        if (ScriptingMethodGetParamCount(method) == 1)
            return CheckParameters(method, className, {common.BitStream}, context);
        return CheckParameters(method, className, {common.BitStream, common.NetworkMessageInfo}, context);
    case kSlotNetworkInstantiate:
        return CheckParameters(method, className, {common.NetworkMessageInfo}, context);
    case kSlotAudioFilterRead:
        return CheckParameters(
            method, className,
            {corlib != nullptr ? corlib->SingleArray : nullptr, corlib != nullptr ? corlib->Int32 : nullptr}, context);
    // A slot given kRuleParameters without a case here would take a method of any signature.
    default:
        return true;
    }
}

// The middle part has to end with its own line break, since the closing sentence is appended
// directly to it.
void LogMessageError(const ScriptMessageID& message, const char* middle, Object* context)
{
    String text("Script error: ");
    text.Append(message.GetName());
    text.Append("\n");
    text.Append(middle);
    text.Append("The message will be ignored.");
    LogMessage(text.CStr(), 0, kSourceFile, 0, kLogModeErrorEntry, context);
}

// Decides whether a script method can receive the message's data. No parameter is fine for every
// message; a single one is tried against the accepted matches in turn, and the error is logged
// only when none fits. For a message carrying an int, a method taking int or System.Object passes.
bool CheckMessageMethod(const ScriptMessageID& message, ScriptingMethodHandle method, Object* context)
{
    const int count = ScriptingMethodGetParamCount(method);
    if (count > 1)
    {
        LogMessageError(message, "The message must have 0 or 1 parameters.\n", context);
        return false;
    }
    if (count == 0)
        return true;
    const TypeDescriptor* dataType = message.GetParameterType();
    // A message without a data type has nothing to hand over, so a method that asks for a
    // parameter is refused.
    if (dataType == nullptr)
    {
        LogMessageError(message, "The message may not have any parameters.\n", context);
        return false;
    }
    ScriptingClassPtr parameter = ParameterClass(method, 0);
    const ScriptingClassCache* corlib = GetScriptingClassCache();
    const MonoManager* manager = GetMonoManager();
    if (message.GetScriptParameterTypeName() != nullptr && manager != nullptr &&
        manager->GetScriptingClass("SorviEngine.dll", "SorviEngine", message.GetScriptParameterTypeName()) == parameter)
        return true;
    if (corlib != nullptr && parameter == corlib->Object)
        return true;
    // The values the engine hands over as plain numbers and switches.
    if (corlib != nullptr && parameter != nullptr &&
        ((dataType == TypeOf<int>() && parameter == corlib->Int32) ||
         (dataType == TypeOf<float>() && parameter == corlib->Single) ||
         (dataType == TypeOf<bool>() && parameter == corlib->Boolean)))
        return true;
    // A value the engine hands over as a managed object of its own (the
    // physics Collision) has the managed class of the type's name.
    if (manager != nullptr && dataType->className != nullptr && !dataType->IsDerivedFrom(TypeOf<Object>()) &&
        parameter != nullptr &&
        manager->GetScriptingClass("SorviEngine.dll", "SorviEngine", dataType->className) == parameter)
        return true;
    // For engine types the managed parameter class is mapped back to its native type, which may be
    // the data's own type or one it derives from.
    const TypeDescriptor* parameterType =
        manager != nullptr && parameter != nullptr ? manager->FindEngineTypeForScriptingClass(parameter) : nullptr;
    if (parameterType != nullptr && parameterType == dataType)
        return true;
    if (parameterType != nullptr && TypeDescriptor::IsRuntimeIndexKindOf(dataType->runtimeIndex, parameterType))
        return true;
    // Data declared as "MonoObject" has no more precise engine type to compare with, so the
    // parameter's class is not restricted.
    if (dataType->className != nullptr && strcmp(dataType->className, "MonoObject") == 0)
        return true;
    String middle("This message parameter has to be of type: ");
    middle.Append(message.GetScriptParameterTypeName() != nullptr ? message.GetScriptParameterTypeName()
                                                                  : dataType->className);
    middle.Append("\n");
    LogMessageError(message, middle.CStr(), context);
    return false;
}

// Instance methods of the class and its bases up to SorviEngine.Object by
// name; the most derived class's first method of a name wins.
std::map<std::string, ScriptingMethod> CollectMethods(ScriptingClassPtr klass)
{
    // Filled from the derived class towards the base, so earlier entries belong to more derived
    // classes.
    std::vector<ScriptingMethod> all;
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().Object;
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        GetClassMethods(current, all);
        // The break comes after the methods were gathered, so those of SorviEngine.Object itself
        // are included. If that class is not known, the walk goes on to the root.
        if (current == engineObject)
            break;
    }
    std::map<std::string, ScriptingMethod> byName;
    // Runs backwards so that later writes win: with Enemy.Update at index 0 and Base.Update at
    // index 1, the base method is entered first and then overwritten. Static methods are skipped,
    // so a static method does not hide an instance method of a base class.
    for (size_t i = all.size(); i-- > 0;)
        if (all[i].isInstance)
            byName[ScriptingMethodGetName(all[i].method)] = all[i];
    return byName;
}

void StoreMethod(MonoScriptCache& cache, int slot, const ScriptingMethod& method)
{
    cache.methods[slot].method = method.method;
    cache.methods[slot].isInstance = method.isInstance;
}

// A slot is written only after its rule is met; a name the class does not have is passed over
// silently.
void BuildBuiltinSlots(MonoScriptCache& cache, const std::map<std::string, ScriptingMethod>& byName,
                       const char* className, Object* context)
{
    for (int slot = 0; slot < kBuiltinScriptSlotCount; ++slot)
    {
        const BuiltinSlot& entry = kBuiltinSlots[slot];
        const ScriptCacheMessageSlot module =
            entry.rule == kRuleModule ? GetScriptCacheMessageSlot(slot) : ScriptCacheMessageSlot();
        const char* name = entry.rule == kRuleModule ? module.methodName : entry.name;
        if (name == nullptr)
            continue;
        auto found = byName.find(name);
        if (found == byName.end())
            continue;
        const ScriptingMethod method = found->second;
        if (entry.rule == kRuleModule)
        {
            // The validator's result is stored rather than the method found, so the module has the
            // last word. A module slot without a validator stays unfilled.
            if (module.validate != nullptr)
                StoreMethod(cache, slot, module.validate(method, cache.klass, ObjectCast<MonoScript>(context)));
            continue;
        }
        if (entry.rule == kRuleParameters)
        {
            if (CheckSlotParameters(slot, method.method, className, context))
                StoreMethod(cache, slot, method);
            continue;
        }
        // Parameters are checked before the return type, so a coroutine with parameters gets this
        // error and not the coroutine one.
        if (ScriptingMethodGetParamCount(method.method) > 0)
        {
            LogMessage(FormatString("Script error (%s): %s() can not take parameters.", className, name).CStr(), 0,
                       kSourceFile, 0, kLogModeErrorEntry, context);
            continue;
        }
        if (ReturnsEnumerator(method.method))
        {
            // Slots with kRuleStartSkipsEnum log nothing here, because the second table entry of
            // the same name takes the coroutine.
            if (entry.rule == kRuleCoroutineStart)
                StoreMethod(cache, slot, method);
            else if (entry.rule == kRuleNoCoroutine)
                LogMessage(FormatString("Script error (%s): %s() can not be a coroutine.", className, name).CStr(), 0,
                           kSourceFile, 0, kLogModeErrorEntry, context);
            continue;
        }
        StoreMethod(cache, slot, method);
    }
}

void BuildMessageSlots(MonoScriptCache& cache, const std::map<std::string, ScriptingMethod>& byName,
                       const char* className, Object* context)
{
    const DynamicArray<ScriptMessageID*>& messages = GetMessageList();
    for (size_t i = 0; i < messages.Size(); ++i)
    {
        const ScriptMessageID& message = *messages[i];
        if (!message.HasOption(ScriptMessageID::kSendToScripts))
            continue;
        auto found = byName.find(message.GetName());
        if (found == byName.end())
            continue;
        // This is a warning only; the method is still checked and stored below.
        if (strcmp(message.GetName(), "OnLevelWasLoaded") == 0)
            LogMessage(FormatString("%s was found on %s\n%s", message.GetName(), className,
                                    "This message has been deprecated and will be removed in a later version of "
                                    "Sorvi.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications "
                                    "after scene loading has completed")
                           .CStr(),
                       0, "", 0, kLogModeWarningEntry, context);
        if (CheckMessageMethod(message, found->second.method, context))
            StoreMethod(cache, kBuiltinScriptSlotCount + static_cast<int>(i), found->second);
    }
}

// Unlike CollectMethods this looks at each level by itself, so an attribute on a base method
// counts even when an override lacks it. A name marked on two levels is handed over twice.
void RegisterRPCNames(ScriptingClassPtr klass)
{
    RPCNameInterface* names = RPCNameSeam().Installed();
    ScriptingClassPtr rpc = GetCommonScriptingClasses().RPC;
    if (names == nullptr || rpc == nullptr)
        return;
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().Object;
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        std::vector<ScriptingMethod> methods;
        GetClassMethods(current, methods);
        for (const ScriptingMethod& method : methods)
            if (method.isInstance && ScriptingMethodHasAttribute(method.method, rpc))
                names->AddRPCName(ScriptingMethodGetName(method.method));
        if (current == engineObject)
            break;
    }
}

// The order of the tests decides the answer: an abstract class derived from MonoBehaviour is
// reported as abstract, and a generic one as generic. When the common classes are not loaded, a
// class that passes the first tests counts as not derived.
int32_t ComputeKind(ScriptingClassPtr klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (klass == nullptr)
        return kScriptKindNoClass;
    if (ScriptingClassIsAbstract(klass))
        return kScriptKindAbstract;
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
        return kScriptKindGeneric;
    if (common.MonoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, common.MonoBehaviour))
        return kScriptKindBehaviour;
    if (common.ScriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, common.ScriptableObject))
        return kScriptKindScriptableObject;
    return kScriptKindNotDerived;
}

MonoScriptCache* CreateScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    MonoScriptCache* cache = new MonoScriptCache();
    cache->klass = klass;
    cache->key = ~reinterpret_cast<uintptr_t>(klass);
    cache->executionOrder = executionOrder;
    cache->kind = ComputeKind(klass);
    // Kinds that cannot be used as scripts keep an empty method table; the cache still records why
    // through its kind.
    if (!IsValidScriptKind(cache->kind))
        return cache;
    // Sized before the build steps, which write by slot index. A message added to the list later
    // has no slot in this cache.
    cache->methods.Resize(kBuiltinScriptSlotCount + GetMessageList().Size());
    const std::map<std::string, ScriptingMethod> byName = CollectMethods(klass);
    const char* className = ScriptingClassGetName(klass);
    BuildBuiltinSlots(*cache, byName, className, context);
    BuildMessageSlots(*cache, byName, className, context);
    RegisterRPCNames(klass);
    // Zero means that no order was given, so the class's attribute is asked. A stored order of 100
    // is kept without looking.
    if (cache->executionOrder == 0)
        if (const ManagedAttributeManager* attributes = GetManagedAttributeManager())
            cache->executionOrder = attributes->GetDefaultExecutionOrderFor(klass);
    return cache;
}

// ---- The by-name method cache ----------------------------------------------

struct MethodCacheEntry
{
    ScriptingClassPtr klass;
    // An owned copy, since the caller's string need not outlive the lookup.
    std::string name;
    ScriptingMethod method;
};
std::unordered_multimap<uint64_t, MethodCacheEntry>* s_MethodCache = nullptr;
// Lets the clear callback be registered once, however many lookups follow.
bool s_MethodCacheHooked = false;

// The low half of the class pointer fills the upper 32 bits, and its high half is mixed with the
// name hash in the lower 32. For a class at 0x00007F1200345678 the upper half is 0x00345678 and
// the lower half is 0x00007F12 xor the hash. Different pairs can still share a key.
uint64_t MethodCacheKey(ScriptingClassPtr klass, const char* name)
{
    const uint32_t hash = XXH32(name, strlen(name), 0x8F37154Bu);
    return (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(klass)) << 32) ^
           (reinterpret_cast<uintptr_t>(klass) >> 32) ^ hash;
}

} // namespace

// Registering again puts the cache back under its key if the map has dropped the entry. Relaxed
// order is enough for the count because the caller must already hold a reference.
void MonoScriptCache::AddRef()
{
    refCount.fetch_add(1, std::memory_order_relaxed);
    if (MonoManager* manager = GetMonoManager())
        manager->RegisterScriptCache(this);
}

MonoScriptCache::~MonoScriptCache()
{
    // The exchange takes the pointer out in one step, so the command set is destroyed by whoever
    // got it.
    if (CachedCommandSet* set = commandSet.exchange(nullptr))
        set->Destroy();
}

void MonoScriptCache::Release()
{
    // fetch_sub gives the count before the decrement, so 1 means this was the last reference. The
    // acquire and release order makes the other holders' writes visible before the delete.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        delete this;
        return;
    }
    // With a script and the map as holders the count goes from 2 to 1, and the manager then gives
    // up its own reference too. The object may be gone after this call, so no member may be used
    // below it.
    if (MonoManager* manager = GetMonoManager())
        manager->ReleaseUnusedScriptCache(key);
}

// The caller owns one reference in either case. A newly built cache is not in the map yet; the
// caller has to register it, as BindScriptClass does. The log context matters only when a cache is
// built, so signature errors are not repeated for each script sharing it.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* logContext, int32_t executionOrder)
{
    MonoManager* manager = GetMonoManager();
    if (manager != nullptr)
        if (MonoScriptCache* cache = manager->FindScriptCache(~reinterpret_cast<uintptr_t>(klass)))
        {
            // The cache is shared, so a nonzero order replaces the one for every holder, while
            // zero leaves it alone.
            if (executionOrder != 0)
                cache->executionOrder = executionOrder;
            // The caller's reference.
            cache->refCount.fetch_add(1, std::memory_order_relaxed);
            return cache;
        }
    return CreateScriptCache(klass, logContext, executionOrder);
}

// Kinds without a message give an empty string, which callers can read as nothing to report. A
// null or empty class name is shown as "Unknown".
String GetScriptKindMessage(int32_t kind, const char* className)
{
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    switch (kind)
    {
    case kScriptKindNotInitialized:
        return FormatString("The class named '%s' is not yet initialized!", name);
    case kScriptKindNotDerived:
        return FormatString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
    case kScriptKindClassMissing:
        return FormatString("The class named '%s' does not exist!", name);
    case kScriptKindAbstract:
        return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptKindInterface:
        return FormatString("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptKindGeneric:
        return FormatString("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
    case kScriptKindNoClass:
        return String("The referenced script on this Behaviour is missing!");
    default:
        return String();
    }
}

ScriptingMethod FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return ScriptingMethod();
    if (s_MethodCache == nullptr)
        s_MethodCache = new std::unordered_multimap<uint64_t, MethodCacheEntry>();
    if (!s_MethodCacheHooked)
    {
        s_MethodCacheHooked = true;
        // Entries hold raw class and method handles, so the cache has to be emptied together with
        // the class cache; the callback ties the two.
        RegisterScriptingClassCacheCallbacks(nullptr, &ClearMethodCache);
    }
    const uint64_t key = MethodCacheKey(klass, name);
    auto range = s_MethodCache->equal_range(key);
    // Equal hashes are told apart by the class and the stored name.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.klass == klass && it->second.name == name)
            return it->second.method;
    // A failed search is stored as well, so a name the class lacks is not searched for again until
    // the cache is cleared. Static methods are not found.
    const ScriptingMethod method = FindMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly);
    s_MethodCache->emplace(key, MethodCacheEntry{klass, name, method});
    return method;
}

// Empties the map but keeps it allocated for the next lookup; before the first lookup there is
// nothing to clear.
void ClearMethodCache()
{
    if (s_MethodCache != nullptr)
        s_MethodCache->clear();
}

// Runs the constructor on an object that already exists. A class without a parameterless
// constructor is left as it is, with no message.
void RunDefaultConstructor(ScriptingObjectPtr object, int32_t contextInstanceID)
{
    if (object == nullptr)
        return;
    std::vector<ScriptingMethod> methods;
    GetClassMethods(ScriptingObjectGetClass(object), methods);
    for (const ScriptingMethod& method : methods)
    {
        // ".ctor" is the runtime's name for instance constructors. Overloads share it, so the
        // parameter count picks the right one.
        if (strcmp(ScriptingMethodGetName(method.method), ".ctor") != 0 ||
            ScriptingMethodGetParamCount(method.method) != 0)
            continue;
        // Managed code can run only on an attached thread. The test sits inside the loop, so the
        // error is logged only when there is a constructor to call.
        if (ScriptingThreadCurrent() == nullptr)
        {
            LogMessage("Thread is not attached to scripting runtime", 0, "", 0,
                       kLogModeErrorEntry | kLogModeDontExtractStacktrace);
            return;
        }
        ManagedCall call;
        call.InitForObject(object, method);
        call.contextInstanceID = contextInstanceID;
        call.Invoke(nullptr);
        return;
    }
}
