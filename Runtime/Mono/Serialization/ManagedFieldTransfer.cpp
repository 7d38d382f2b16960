/*
 * Turns the fields of a managed class into a flat list of commands, then runs that list against an
 * object to transfer its data. BuildFieldCommands walks the class from its base down,
 * ShouldSerializeField filters each field, ClassifyManagedValue picks the value kind, and nested
 * classes recurse with their commands placed right behind an owning command. TransferManagedFields
 * takes the list from a set cached per script class, or builds a temporary one, and
 * RunFieldCommands steps a cursor that the handlers share and may move. Extensions add further
 * kinds, but only to sets built after they are registered.
 */
#include "Runtime/Mono/Serialization/ManagedFieldTransfer.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/ModuleSlots/IMGUIInterface.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Serialization/ManagedValueKind.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// ECMA-335 field attributes.
constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kFieldInitOnly = 0x20;
constexpr uint32_t kFieldNotSerialized = 0x80;
// The low three bits hold one access value rather than separate flags, so mask first and then
// compare. For example, 0x26 masked with 0x7 gives 6, a public field, while its 0x20 bit still
// marks it init-only.
constexpr uint32_t kFieldAccessMask = 0x7;
constexpr uint32_t kFieldPublic = 6;
// Tested against class flags, unlike the constants above it, which are tested against field flags.
constexpr uint32_t kTypeSerializable = 0x2000;

bool HasName(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr && std::strcmp(ScriptingClassGetName(klass), name) == 0;
}

bool IsCorlibClassNamed(ScriptingClassPtr klass, const char* name)
{
    // The image test keeps a script class that happens to have the same name from being taken for
    // the core library's own. The namespace is not compared.
    return HasName(klass, name) && ScriptingClassGetImage(klass) == ScriptingGetCorlibImage();
}

bool IsListClass(ScriptingClassPtr klass)
{
    return IsCorlibClassNamed(klass, "List`1");
}

bool IsDictionaryClass(ScriptingClassPtr klass)
{
    return IsCorlibClassNamed(klass, "Dictionary`2");
}

// The base classes where the walk ends. Their own fields never become commands, and the search for
// a dictionary ancestor stops here too.
bool IsWalkStop(ScriptingClassPtr klass, const CommonScriptingClasses& common)
{
    return klass == common.MonoBehaviour || klass == common.ScriptableObject || klass == common.Object;
}

bool DerivesFromEngineObject(ScriptingClassPtr klass, const CommonScriptingClasses& common)
{
    return klass != nullptr && common.Object != nullptr &&
           (klass == common.Object || ScriptingClassIsSubclassOfClass(klass, common.Object));
}

ScriptingClassPtr MulticastDelegateClass()
{
    return ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "MulticastDelegate");
}

// ---- The extension set: functions that add kinds to every new set ---------------

DynamicArray<FieldCommandExtension>* s_Extensions = nullptr;

void FreeExtensions()
{
    // Leaves the pointer null, so a second call does nothing and a later registration starts a new
    // array.
    if (s_Extensions == nullptr)
        return;
    // The array was made with placement new in labelled memory, so its destructor has to run by
    // hand before the memory goes back under the same label.
    s_Extensions->~DynamicArray<FieldCommandExtension>();
    LabelFree(s_Extensions, kMemMono);
    s_Extensions = nullptr;
}

DynamicArray<FieldCommandExtension>& Extensions()
{
    // Created on first use. Readers that must not create it, such as BuildScriptCommandSet, test
    // s_Extensions for null instead of calling this.
    if (s_Extensions == nullptr)
    {
        void* memory = LabelAlloc(sizeof(DynamicArray<FieldCommandExtension>),
                                  alignof(DynamicArray<FieldCommandExtension>), kMemMono, 0, __FILE__, __LINE__);
        s_Extensions = new (memory) DynamicArray<FieldCommandExtension>(kMemMono);
    }
    return *s_Extensions;
}

// ---- Depth warning -------------------------------------------------------------------

String QualifiedFieldName(const FieldBuildInfo& info)
{
    // The name uses the class that declares the field, which for an inherited field is a base of
    // the class being built. A field target of class Enemy in namespace Game gives
    // Game::Enemy.target, and without a namespace Enemy.target.
    ScriptingClassPtr declaring = ScriptingFieldGetParent(info.field);
    const char* nameSpace = ScriptingClassGetNamespace(declaring);
    const char* className = ScriptingClassGetName(declaring);
    char buffer[1024];
    if (nameSpace != nullptr && nameSpace[0] != 0)
        std::snprintf(buffer, sizeof(buffer), "%s::%s.%s", nameSpace, className, info.name);
    else
        std::snprintf(buffer, sizeof(buffer), "%s.%s", className, info.name);
    return String(buffer);
}

// Follows the parent links from the refused field outwards, so the innermost field is printed
// first and the levels count down. The first refused depth is one past the limit, hence the
// starting number. The records live on the stack of the running build, so this works only while
// that build is in progress.
void LogDepthWarning(const FieldBuildInfo& info)
{
    String hierarchy;
    int level = kSerializationDepthLimit + 1;
    for (const FieldBuildInfo* at = &info; at != nullptr; at = at->parent)
    {
        // Larger than the 1024 bytes of a qualified name, so that the level number, the separator
        // and the line break still fit behind the longest name.
        char line[1100];
        std::snprintf(line, sizeof(line), "%i: %s\n", level--, QualifiedFieldName(*at).CStr());
        hierarchy += line;
    }
    const String text = FormatString(
        "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or "
        "more of your serialized classes.\n\nSerialization hierarchy:\n%s",
        kSerializationDepthLimit, QualifiedFieldName(info).CStr(), hierarchy.CStr());
    // The script lookup is made only on the main thread. A warning from another thread is logged
    // without a context object.
    const Object* context =
        CurrentThread::IsMainThread() ? FindMonoScriptForClass(ScriptingFieldGetParent(info.field)) : nullptr;
    LogMessage(text.CStr(), 0, "", 0, kLogModeScriptingWarning, context);
}

// ---- Command building ------------------------------------------------------------------

void Append(FieldCommandList& out, FieldHandler handler, const FieldArguments& arguments)
{
    // Grows by doubling, with 1 as the first step because doubling a capacity of 0 would stay at
    // 0: 0, 1, 2, 4, 8.
    if (out.commands.Size() == out.commands.Capacity())
        out.commands.Reserve(out.commands.Capacity() * 2 > 0 ? out.commands.Capacity() * 2 : 1);
    out.commands.PushBack(FieldCommand{handler, arguments});
}

void AppendRange(FieldCommandList& out, const FieldCommandList& range)
{
    for (const FieldCommand& command : range.commands)
        Append(out, command.handler, command.arguments);
}

bool ReferencesOnly(const FieldBuildContext& context)
{
    // A kind with this bit cares only about values that can reach an object reference, so the
    // builders leave out commands for other values.
    return (context.kind->kind & kManagedReferencesOnly) != 0;
}

FieldArguments ArgumentsFromField(const FieldBuildInfo& info)
{
    FieldArguments arguments;
    arguments.field = info.field;
    arguments.name = info.name;
    arguments.klass = info.klass;
    arguments.typeName = info.klass != nullptr ? ScriptingClassGetName(info.klass) : "";
    arguments.elementType = info.elementType;
    // This offset counts from the start of a boxed object, header included, even when the field
    // belongs to a value type. FieldAddress and ResolveNestedTarget take the header off again for
    // inline values.
    arguments.offset = static_cast<int32_t>(ScriptingFieldGetOffset(info.field));
    arguments.metaFlags = info.metaFlags;
    arguments.isValueType = info.klass != nullptr && ScriptingClassIsValueType(info.klass);
    // For an array or list, the element class is the target while klass remains the container. For
    // other fields both are the same class.
    arguments.targetClass = info.elementClass != nullptr ? info.elementClass : info.klass;
    arguments.targetElementType = info.elementElementType;
    return arguments;
}

// The commands of a nested class into a temporary list, then one owning
// command and the list (none when the class cannot be nested).
bool AppendNested(const FieldBuildContext& context, FieldCommandList& out, const FieldBuildInfo& info,
                  ScriptingClassPtr nestedClass, FieldHandler owner, FieldArguments arguments)
{
    // False means that no command was added, and the callers then simply leave the field out.
    if (!IsSerializableNestedClass(nestedClass))
        return false;
    FieldBuildContext inner = context;
    inner.klass = nestedClass;
    inner.scriptClass = nestedClass;
    // Depth grows by one for each nested class, not for each base class, and ends the recursion
    // when classes contain each other through lists or arrays.
    inner.depth = context.depth + 1;
    FieldCommandList nested;
    // The warning flag is carried into the temporary list and back out, so that one build logs the
    // depth warning at most once however many branches reach the limit.
    nested.depthWarningGiven = out.depthWarningGiven;
    // Passing false for basePass lets the nested class have its own callback commands. The address
    // of info becomes the parent link, which is valid because this call finishes before info goes
    // out of scope.
    BuildFieldCommands(inner, nested, false, &info);
    out.depthWarningGiven = out.depthWarningGiven || nested.depthWarningGiven;
    // Without commands there is no reference to reach, so the owner is dropped as well. A nested
    // class with callback commands is not empty and keeps its owner.
    if (ReferencesOnly(context) && nested.commands.Empty())
        return true;
    // The count covers the whole subtree, because deeper commands already lie flat in the nested
    // list. A class with one int and a struct of two floats gives 1 + 1 + 2 = 4: the int, the
    // struct's owner and its two floats. SkipOwnedCommands relies on this number.
    arguments.nestedCount = static_cast<uint32_t>(nested.commands.Size());
    arguments.elementTypeName = ScriptingClassGetName(nestedClass);
    Append(out, owner, arguments);
    AppendRange(out, nested);
    return true;
}

// Describes the element with a copy of the field's record, so name, field and container class stay
// those of the array while the element class and type are added. The copy takes the field's place
// in the parent chain, which keeps one line per nesting level in the depth warning.
void AppendArrayCommands(const FieldBuildContext& context, FieldCommandList& out, const FieldBuildInfo& info)
{
    FieldBuildInfo element = info;
    element.depth = info.depth + 1;
    element.parent = info.parent;
    if (info.elementType == kElementSingleArray)
        element.elementClass = SORVI_MONO.mono_class_get_element_class(info.klass);
    else
    {
        // A list's element class is that of its element array (its second field).
        std::vector<ScriptingFieldPtr> fields;
        GetClassFields(info.klass, fields);
        ScriptingClassPtr arrayClass =
            fields.size() > 1 ? ScriptingClassFromType(ScriptingFieldGetType(fields[1])) : nullptr;
        element.elementClass = arrayClass != nullptr ? SORVI_MONO.mono_class_get_element_class(arrayClass) : nullptr;
    }
    // Also reached when a list class shows fewer than two fields. The field then gets no command.
    if (element.elementClass == nullptr)
        return;
    element.elementElementType = ScriptingTypeGetKind(ScriptingClassGetType(element.elementClass));
    FieldArguments arguments = ArgumentsFromField(element);
    arguments.metaFlags = element.metaFlags;
    // Classifies the element, not the container. The call can also add the boolean or character
    // flag to the arguments, so it has to come before they are appended.
    const ManagedValueKind value =
        ClassifyManagedValue(element.elementElementType, element.elementClass, *context.common, info.name,
                             ScriptingFieldGetParent(info.field), arguments);
    if (value != ManagedValueKind::None)
    {
        if (ReferencesOnly(context) && !ValueKindReachesReference(value))
            return;
        // One executor command stands for the whole array and carries the handler for a single
        // element. A kind without a handler for this value gets no command.
        arguments.elementHandler = context.kind->arrayElement(value);
        if (arguments.elementHandler != nullptr)
            Append(out, context.kind->arrayExecutor, arguments);
        return;
    }
    // Elements that are themselves arrays or generic instances end here, so int[][] and
    // List<List<int>> produce no command.
    if (element.elementElementType != kElementClass && element.elementElementType != kElementValueType)
        return;
    arguments.elementHandler = context.kind->nestedElement;
    // The element record is the parent of the element class's fields.
    AppendNested(context, out, element, element.elementClass, context.kind->arrayExecutor, arguments);
}

void AppendFieldCommands(const FieldBuildContext& context, FieldCommandList& out, const FieldBuildInfo& info)
{
    // Containers are tested before classification, since ClassifyManagedValue has no value kind
    // for an array or a list.
    if (info.elementType == kElementSingleArray || IsListClass(info.klass))
    {
        if (info.elementType == kElementSingleArray && SORVI_MONO.mono_class_get_rank(info.klass) != 1)
            return;
        AppendArrayCommands(context, out, info);
        return;
    }
    FieldArguments arguments = ArgumentsFromField(info);
    const ManagedValueKind value = ClassifyManagedValue(info.elementType, info.klass, *context.common, info.name,
                                                        ScriptingFieldGetParent(info.field), arguments);
    if (value != ManagedValueKind::None)
    {
        FieldHandler handler = context.kind->scalar(value);
        // A null handler means that this kind does not take the value. A plain value is also
        // dropped for a kind that wants references only.
        if (handler == nullptr || (ReferencesOnly(context) && !ValueKindReachesReference(value)))
            return;
        Append(out, handler, arguments);
        return;
    }
    // Generic instances are not nested, apart from this one class, which is recognised by name
    // alone.
    const bool nestable = info.elementType == kElementClass || info.elementType == kElementValueType ||
                          (info.elementType == kElementGenericInstance && HasName(info.klass, "ExposedReference`1"));
    if (nestable)
        AppendNested(context, out, info, info.klass, context.kind->nested, arguments);
}

// A callback command for the interface method when the class implements it.
void AddSerializationCallbackCommand(const FieldBuildContext& context, FieldCommandList& out,
                                     const ScriptingMethod& interfaceMethod, bool before)
{
    if (interfaceMethod.IsNull())
        return;
    // An instance is needed to resolve the interface method to the implementation of the concrete
    // class. It serves only for that lookup and is not kept.
    ScriptingObjectPtr probe = ScriptingObjectNew(context.klass);
    if (probe == nullptr)
        return;
    const ScriptingMethod method = ScriptingObjectGetVirtualMethod(probe, interfaceMethod.method);
    if (method.IsNull())
        return;
    FieldArguments arguments;
    arguments.klass = context.klass;
    arguments.callbackMethod = method;
    arguments.callbackBefore = before;
    arguments.callbackAfter = !before;
    // Only the callback after the fields is marked as suppressible. The one before them is not.
    arguments.callbackSuppressible = !before;
    Append(out, context.kind->callback, arguments);
}

bool ImplementsCallbacks(ScriptingClassPtr klass, const CommonScriptingClasses& common)
{
    return common.ISerializationCallbackReceiver != nullptr &&
           ScriptingClassIsSubclassOfWithInterfaces(klass, common.ISerializationCallbackReceiver);
}
} // namespace

// A class can be nested only if it is marked serializable, can be instantiated, lies outside the
// core library and comes from an assembly that the MonoManager knows. Without a manager the answer
// is false for every class.
bool IsSerializableNestedClass(ScriptingClassPtr klass)
{
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & kTypeSerializable) == 0)
        return false;
    if (ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == ScriptingGetCorlibImage())
        return false;
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

namespace
{
// Public, or private under the attributes that serialize it (never a
// compiler-made field, whose name holds a dot).
bool HasSerializedAccess(ScriptingClassPtr walkedClass, const FieldBuildInfo& info,
                         const CommonScriptingClasses& common)
{
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    if ((info.attributes & kFieldAccessMask) == kFieldPublic)
        return true;
    // Access is granted by an attribute on the class being walked, which covers its private
    // fields, or by one on the single field. Since each base class is walked as itself, the
    // attribute on a derived class does not open the private fields of its base.
    return (common.SerializePrivateVariables != nullptr &&
            ScriptingClassHasAttribute(walkedClass, common.SerializePrivateVariables)) ||
           (common.SerializeField != nullptr &&
            ScriptingFieldHasAttribute(walkedClass, info.field, common.SerializeField));
}
} // namespace

// Decides whether a field gets commands. The refusals come first and access last, and the call can
// log the depth warning and set the flag in out, so it is more than a plain query.
bool ShouldSerializeField(FieldCommandList& out, ScriptingClassPtr walkedClass, int depth, const FieldBuildInfo& info,
                          const CommonScriptingClasses& common)
{
    // One set bit is enough to refuse. The three together make 0xB0, so a public init-only field
    // with 0x26 leaves 0x20 and is refused although it is public.
    if ((info.attributes & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
        return false;
    if (info.elementType == kElementGenericInstance && IsDictionaryClass(info.klass))
        return false;
    if (info.elementType == kElementClass)
    {
        // The test above catches a field typed directly as a dictionary. This loop catches an
        // ordinary class that derives from one, and stops at the root or at an engine base.
        for (ScriptingClassPtr at = info.klass; at != nullptr; at = ScriptingClassGetParent(at))
        {
            if (at == SORVI_MONO.mono_get_object_class() || IsWalkStop(at, common))
                break;
            if (IsDictionaryClass(at))
                return false;
        }
        ScriptingClassPtr delegateClass = MulticastDelegateClass();
        if (delegateClass != nullptr && ScriptingClassIsSubclassOfClass(info.klass, delegateClass))
            return false;
        // A class Node with a field Node next would nest without end, so that field is refused
        // without a warning. Engine objects pass because they are stored as references and not
        // nested. An array Node[] also passes here and is bounded by the depth limit instead.
        if (info.klass == ScriptingFieldGetParent(info.field) && !DerivesFromEngineObject(info.klass, common))
            return false;
    }
    // Fields exactly at the limit still pass. Value types are not tested, because a struct cannot
    // contain itself by value and needs a class, array or list to form a cycle.
    if (depth > kSerializationDepthLimit &&
        (info.elementType == kElementClass || info.elementType == kElementSingleArray || IsListClass(info.klass)))
    {
        if (!out.depthWarningGiven)
        {
            LogDepthWarning(info);
            out.depthWarningGiven = true;
        }
        return false;
    }
    return HasSerializedAccess(walkedClass, info, common);
}

namespace
{
// A class, array or list field that would be serialized but for the depth
// limit or its being of its own class: what it holds is left out.
bool IsCutField(ScriptingClassPtr walkedClass, int depth, const FieldBuildInfo& info,
                const CommonScriptingClasses& common)
{
    // Asked only after ShouldSerializeField has refused the field, to tell a cut apart from a
    // field that was never wanted. The attribute, own-class and depth tests repeat those made
    // there, so a change to one function has to be made in the other.
    if ((info.attributes & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0 ||
        !HasSerializedAccess(walkedClass, info, common))
        return false;
    const bool ownClass = info.elementType == kElementClass && info.klass == ScriptingFieldGetParent(info.field) &&
                          !DerivesFromEngineObject(info.klass, common);
    const bool reference =
        info.elementType == kElementClass || info.elementType == kElementSingleArray || IsListClass(info.klass);
    return ownClass || (reference && depth > kSerializationDepthLimit);
}
} // namespace

// Appends the commands in a fixed order: the before callback, the fields of the base classes from
// the outermost down, the class's own fields, then the after callback. For class B deriving from A
// this gives before, A's fields, B's fields, after. The order of the list is the order in which
// the data is transferred.
void BuildFieldCommands(const FieldBuildContext& context, FieldCommandList& out, bool basePass,
                        const FieldBuildInfo* parent)
{
    const CommonScriptingClasses& common = *context.common;
    // Base passes add no callbacks, so an object gets one pair for its most derived class instead
    // of one pair per level.
    const bool callbacks = !basePass && ImplementsCallbacks(context.klass, common);
    if (callbacks)
        AddSerializationCallbackCommand(context, out, common.ISerializationCallbackReceiver_OnBeforeSerialize, true);
    ScriptingClassPtr parentClass = ScriptingClassGetParent(context.klass);
    if (parentClass != nullptr && !IsWalkStop(parentClass, common))
    {
        FieldBuildContext base = context;
        base.klass = parentClass;
        // The base fields go into the same list and keep the same depth and parent, since
        // inheritance is not nesting.
        BuildFieldCommands(base, out, true, parent);
    }
    std::vector<ScriptingFieldPtr> fields;
    GetClassFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        FieldBuildInfo info;
        info.field = field;
        info.type = ScriptingFieldGetType(field);
        info.klass = ScriptingClassFromType(info.type);
        info.elementType = ScriptingTypeGetKind(info.type);
        info.attributes = ScriptingFieldGetFlags(field);
        info.name = ScriptingFieldGetName(field);
        info.kind = context.kind->kind;
        info.depth = context.depth;
        info.common = &common;
        info.parent = parent;
        if (ShouldSerializeField(out, context.klass, context.depth, info, common))
            AppendFieldCommands(context, out, info);
        else if (context.kind->cut != nullptr && IsCutField(context.klass, context.depth, info, common))
            Append(out, context.kind->cut, ArgumentsFromField(info));
    }
    if (callbacks)
        AddSerializationCallbackCommand(context, out, common.ISerializationCallbackReceiver_OnAfterDeserialize, false);
}

// ---- The cached set -------------------------------------------------------------------

const DynamicArray<FieldCommand>* FindCommandSetEntry(const ScriptCommandSet& set, uint16_t kind)
{
    // The first match wins, so a second entry of the same kind would never be found.
    for (uint32_t i = 0; i < set.count; ++i)
        if (set.entries[i].kind == kind)
            return &set.entries[i].commands;
    return nullptr;
}

void AddCommandSetEntry(const FieldCommandKind& kind, ScriptingClassPtr klass, ScriptCommandSet& set,
                        bool& depthWarningGiven)
{
    // The entries are a fixed array. When it is full the kind is reported and left out, and a
    // lookup for it returns null, which makes TransferManagedFields build a temporary list.
    if (set.count >= kScriptCommandSetEntries)
    {
        ErrorString("A script class's command set holds no more transfer kinds.");
        return;
    }
    FieldBuildContext context{klass, klass, &GetCommonScriptingClasses(), 0, &kind};
    FieldCommandList list;
    list.depthWarningGiven = depthWarningGiven;
    BuildFieldCommands(context, list, false, nullptr);
    // The count goes up before the commands are filled in. That is harmless here because
    // BuildScriptCommandSet hands the set out only when it is complete.
    ScriptCommandSet::Entry& entry = set.entries[set.count++];
    entry.kind = kind.kind;
    entry.commands.Append(list.commands.Data(), list.commands.Size());
    depthWarningGiven = depthWarningGiven || list.depthWarningGiven;
}

ScriptCommandSet* BuildScriptCommandSet(ScriptingClassPtr klass, bool& depthWarningGiven)
{
    // Allocated under a label and built in place, so it has to be released through
    // DestroyScriptCommandSet and not with delete.
    void* memory = LabelAlloc(sizeof(ScriptCommandSet), 16, kMemMono, 0, __FILE__, __LINE__);
    ScriptCommandSet* set = new (memory) ScriptCommandSet();
    const uint16_t kinds[] = {kManagedBinaryRead, kManagedBinaryWrite, kManagedTypeTreeBuild, kManagedRemap,
                              kManagedTypeTreeRead};
    for (uint16_t kind : kinds)
        AddCommandSetEntry(GetBuiltinFieldCommandKind(kind), klass, *set, depthWarningGiven);
    // Extensions run after the built-in kinds and use the entries left over. A set that is already
    // cached is not rebuilt, so registering or unregistering later does not change it.
    if (s_Extensions != nullptr)
        for (FieldCommandExtension extension : *s_Extensions)
            extension(klass, *set, depthWarningGiven);
    return set;
}

void DestroyScriptCommandSet(ScriptCommandSet* set)
{
    if (set == nullptr)
        return;
    set->~ScriptCommandSet();
    LabelFree(set, kMemMono);
}

void ScriptCommandSet::Destroy()
{
    // Frees the object itself, so nothing may touch the set after this call.
    DestroyScriptCommandSet(this);
}

// Returns the command list of one kind, building the class's set on first use. Null means that
// there is no cache or class, or that the set has no such kind. The list belongs to the set, so
// the caller must not free it.
const DynamicArray<FieldCommand>* GetCachedFieldCommands(MonoScriptCache* cache, uint16_t kind, bool& warningGiven)
{
    if (cache == nullptr || cache->klass == nullptr)
        return nullptr;
    for (;;)
    {
        // The acquire load pairs with the exchange below, so a thread that sees the pointer also
        // sees the finished contents.
        auto* set = static_cast<ScriptCommandSet*>(cache->commandSet.load(std::memory_order_acquire));
        if (set != nullptr)
            return FindCommandSetEntry(*set, kind);
        ScriptCommandSet* built = BuildScriptCommandSet(cache->klass, warningGiven);
        CachedCommandSet* expected = nullptr;
        // Several threads may build a set at once without a lock, and the first to swap out the
        // null pointer wins. A loser destroys its own copy and loops, and the next load finds the
        // winner's set.
        if (cache->commandSet.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
            return FindCommandSetEntry(*built, kind);
        DestroyScriptCommandSet(built);
    }
}

void RegisterFieldCommandExtension(FieldCommandExtension function)
{
    DynamicArray<FieldCommandExtension>& extensions = Extensions();
    // Registering the same function twice has no effect, so its kinds are not added to a set
    // twice.
    for (FieldCommandExtension present : extensions)
        if (present == function)
            return;
    extensions.PushBack(function);
}

void UnregisterFieldCommandExtension(FieldCommandExtension function)
{
    if (s_Extensions == nullptr)
        return;
    for (size_t i = 0; i < s_Extensions->Size(); ++i)
        if ((*s_Extensions)[i] == function)
        {
            s_Extensions->Erase(i);
            return;
        }
}

// ---- The interpreter ---------------------------------------------------------------------

void RunFieldCommands(CommandCursor& cursor, void* transfer, const CommandTarget& target)
{
    CommandFrame frame;
    frame.target = target;
    frame.cursor = &cursor;
    frame.transfer = transfer;
    while (cursor.current != cursor.end)
    {
        // The cursor moves on before the handler runs, so an owning handler finds its first nested
        // command at current. It must consume or skip nestedCount commands, otherwise the loop
        // would run them against the outer target.
        const FieldCommand& command = *cursor.current++;
        cursor.remaining = static_cast<size_t>(cursor.end - cursor.current);
        command.handler(command.arguments, frame);
    }
}

void SkipOwnedCommands(const FieldArguments& arguments, CommandFrame& frame)
{
    // For an owner with nestedCount 4 this jumps over the four commands behind it, deeper ones
    // included, and lands on the next sibling.
    frame.cursor->current += arguments.nestedCount;
    frame.cursor->remaining = static_cast<size_t>(frame.cursor->end - frame.cursor->current);
}

void TransferManagedFields(const FieldCommandKind& kind, void* transfer, ScriptingObjectPtr object,
                           ScriptingClassPtr klass, MonoScriptCache* cache)
{
    if (object == nullptr || klass == nullptr)
        return;
    bool warningGiven = false;
    // The byte-swapped read is not among the kinds of the cached set, so it bypasses the cache and
    // builds its list for each transfer.
    const DynamicArray<FieldCommand>* commands =
        kind.kind == kManagedBinaryReadSwapped ? nullptr : GetCachedFieldCommands(cache, kind.kind, warningGiven);
    // Declared outside the block because commands may point into it until RunFieldCommands has
    // returned.
    FieldCommandList temporary;
    if (commands == nullptr)
    {
        FieldBuildContext context{klass, klass, &GetCommonScriptingClasses(), 0, &kind};
        // Carries over a warning already logged while the cached set was being built, so the same
        // cycle is not reported again.
        temporary.depthWarningGiven = warningGiven;
        BuildFieldCommands(context, temporary, false, nullptr);
        commands = &temporary.commands;
    }
    CommandTarget target{true, object, klass, -1};
    CommandCursor cursor;
    cursor.begin = commands->Data();
    cursor.current = cursor.begin;
    cursor.end = cursor.begin + commands->Size();
    RunFieldCommands(cursor, transfer, target);
}

// ---- Operations for the handlers --------------------------------------------------------

void* FieldAddress(const FieldArguments& arguments, const CommandFrame& frame)
{
    uint8_t* base = static_cast<uint8_t*>(frame.target.base);
    if (base == nullptr)
        return nullptr;
    // The field offset already includes the object header, so it can be added to the object's
    // start as it is.
    if (frame.target.isObject)
        return base + arguments.offset;
    // An inline value has no header of its own. With a 16-byte header, a struct at offset 24 and a
    // field at boxed offset 20, the address is base + 24 + 20 - 16 = base + 28, which is 4 bytes
    // into the struct.
    return base + frame.target.offset + arguments.offset - static_cast<int32_t>(ScriptingObjectHeaderSize());
}

void StoreManagedReference(void* slot, ScriptingObjectPtr value)
{
    // A reference written into managed memory has to go through the write barrier. With a plain
    // store, a generational collector could miss the reference and free or move the object behind
    // it.
    SORVI_MONO.mono_gc_wbarrier_generic_store(slot, value);
}

// Returns the object in the field, or a new one made with its default constructor when the field
// is null. With store set, the new object is also written to the field. Without a slot it is only
// returned to the caller.
CommandTarget GetOrCreateReferenceField(const FieldArguments& arguments, CommandFrame& frame, bool store)
{
    void* slot = FieldAddress(arguments, frame);
    ScriptingObjectPtr object = slot != nullptr ? *static_cast<ScriptingObjectPtr*>(slot) : nullptr;
    if (object == nullptr && arguments.targetClass != nullptr)
    {
        object = ScriptingObjectNew(arguments.targetClass);
        RunDefaultConstructor(object, 0);
        if (store && slot != nullptr)
            StoreManagedReference(slot, object);
    }
    return CommandTarget{true, object, arguments.targetClass, -1};
}

CommandTarget ResolveNestedTarget(const FieldArguments& arguments, CommandFrame& frame)
{
    ScriptingClassPtr klass = arguments.targetClass;
    if (frame.target.base == nullptr)
    {
        // With no object to read from, a value type still gets a fresh boxed instance, so its
        // fields have addresses. A reference type gets a null target, for which FieldAddress
        // returns null.
        if (arguments.isValueType)
            return CommandTarget{true, ScriptingObjectNew(klass), klass, -1};
        return CommandTarget{true, nullptr, klass, -1};
    }
    if (arguments.isValueType)
    {
        // A struct is not copied: the target keeps the outer object as base and adds the struct's
        // offset. A struct within a struct adds both offsets and removes one header, as 24 + 20 -
        // 16 = 28.
        int32_t offset = arguments.offset;
        if (!frame.target.isObject)
            offset += frame.target.offset - static_cast<int32_t>(ScriptingObjectHeaderSize());
        return CommandTarget{false, frame.target.base, klass, offset};
    }
    // Storing is requested, so a null nested class field holds a real object once it has been
    // visited.
    return GetOrCreateReferenceField(arguments, frame, true);
}

void InvokeSerializationCallback(const FieldArguments& arguments, CommandFrame& frame)
{
    if (frame.target.base == nullptr)
        return;
    ManagedCall call(arguments.callbackMethod);
    if (frame.target.isObject)
        call.InitForObject(static_cast<ScriptingObjectPtr>(frame.target.base), arguments.callbackMethod);
    else
    {
        FieldArguments inline_ = arguments;
        // FieldAddress subtracts the header size for inline values. Using that size as the offset
        // cancels it out and gives the address of the value's first byte, which the call needs as
        // its target.
        inline_.offset = static_cast<int32_t>(ScriptingObjectHeaderSize());
        call.valueTarget = FieldAddress(inline_, frame);
    }
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// Writes the type name into the caller's buffer and returns it, so the result lasts only as long
// as the buffer. A class named Enemy gives PPtr<$Enemy>, and a name that is too long is cut to
// fit. Without a usable buffer a constant string is returned.
const char* MakeManagedPPtrTypeName(char* buffer, size_t size, ScriptingClassPtr klass)
{
    if (buffer == nullptr || size == 0)
        return "PPtr<$>";
    std::snprintf(buffer, size, "PPtr<$%s>", klass != nullptr ? ScriptingClassGetName(klass) : "");
    return buffer;
}

// ---- Value classification -------------------------------------------------------------------

ManagedValueKind PrimitiveValueKind(int elementType)
{
    switch (elementType)
    {
    case kElementBoolean:
        return ManagedValueKind::Bool;
    case kElementChar:
        return ManagedValueKind::Char;
    case kElementI1:
        return ManagedValueKind::SInt8;
    case kElementU1:
        return ManagedValueKind::UInt8;
    case kElementI2:
        return ManagedValueKind::SInt16;
    case kElementU2:
        return ManagedValueKind::UInt16;
    case kElementI4:
        return ManagedValueKind::SInt32;
    case kElementU4:
        return ManagedValueKind::UInt32;
    case kElementI8:
        return ManagedValueKind::SInt64;
    case kElementU8:
        return ManagedValueKind::UInt64;
    case kElementR4:
        return ManagedValueKind::Float;
    case kElementR8:
        return ManagedValueKind::Double;
    case kElementString:
        return ManagedValueKind::String;
    // Classes, structs, arrays and enums all land here, and ClassifyManagedValue looks at them
    // further. Strings count as primitive.
    default:
        return ManagedValueKind::None;
    }
}

namespace
{
ManagedValueKind PrimitiveWithFlags(int elementType, FieldArguments& arguments)
{
    const ManagedValueKind value = PrimitiveValueKind(elementType);
    // Bool and char need a flag besides their kind. Enums pass through here too, with their base
    // type.
    if (value == ManagedValueKind::Bool)
        arguments.metaFlags |= kManagedMetaBoolean;
    else if (value == ManagedValueKind::Char)
        arguments.metaFlags |= kManagedMetaCharacter;
    return value;
}
} // namespace

namespace
{
// The GUI module's GUIStyle class, whose fields are stored as style records
// (null without the module).
ScriptingClassPtr GUIStyleClass()
{
    // Asked for on each classification and not stored, so the answer follows the module's presence
    // at that moment.
    IMGUIInterface* gui = GetIMGUIInterface();
    return gui != nullptr ? gui->GetGUIStyleClass() : nullptr;
}

// A value stored inline must be a value type of exactly the engine form's
// size (as the runtime lays it out); the engine-backed classes are classes.
bool MatchesEngineLayout(ScriptingClassPtr klass, ManagedValueKind value)
{
    const size_t size = InlineValueSize(value);
    if (size == 0)
        return !ScriptingClassIsValueType(klass);
    // The instance size includes the object header, so a 12-byte value under a 16-byte header must
    // report 28. Any other size means that the managed layout differs, and a raw copy would read
    // or write the wrong bytes.
    const int32_t boxed = ScriptingClassGetInstanceSize(klass);
    return ScriptingClassIsValueType(klass) && boxed == static_cast<int32_t>(size + ScriptingObjectHeaderSize());
}
} // namespace

// Tries primitives first, then the engine's own classes, then enums and engine object references.
// None is not an error: the callers then try to nest the class. The arguments are changed only by
// the boolean and character flags.
ManagedValueKind ClassifyManagedValue(int elementType, ScriptingClassPtr klass, const CommonScriptingClasses& common,
                                      const char* fieldName, ScriptingClassPtr declaringClass,
                                      FieldArguments& arguments)
{
    const ManagedValueKind primitive = PrimitiveWithFlags(elementType, arguments);
    if (primitive != ManagedValueKind::None || klass == nullptr)
        return primitive;
    const std::pair<ScriptingClassPtr, ManagedValueKind> engineClasses[] = {
        {common.Vector3, ManagedValueKind::Vector3},
        {common.Vector2, ManagedValueKind::Vector2},
        {common.Vector4, ManagedValueKind::Vector4},
        {common.Rect, ManagedValueKind::Rect},
        {common.Quaternion, ManagedValueKind::Quaternion},
        {common.Matrix4x4, ManagedValueKind::Matrix4x4},
        {common.Bounds, ManagedValueKind::Bounds},
        {common.Color, ManagedValueKind::Color},
        {common.Color32, ManagedValueKind::Color32},
        {common.LayerMask, ManagedValueKind::LayerMask},
        {common.PropertyName, ManagedValueKind::PropertyName},
        {common.AnimationCurve, ManagedValueKind::AnimationCurve},
        {common.Gradient, ManagedValueKind::Gradient},
        {common.RectOffset, ManagedValueKind::RectOffset},
        {GUIStyleClass(), ManagedValueKind::GUIStyle},
    };
    for (const auto& [engineClass, value] : engineClasses)
        if (engineClass != nullptr && klass == engineClass)
            return MatchesEngineLayout(klass, value) ? value : ManagedValueKind::None;
    if (!ScriptingClassIsEnum(klass))
    {
        if (elementType == kElementClass && DerivesFromEngineObject(klass, common))
            return ManagedValueKind::Reference;
        return ManagedValueKind::None;
    }
    // An enum is handled as its base type, so one based on byte becomes UInt8. The 64-bit bases
    // are turned away and logged as an error that names the field and its class.
    const int baseType = ScriptingTypeGetKind(ScriptingClassGetEnumBaseType(klass));
    const ManagedValueKind underlying = baseType == kElementI8 || baseType == kElementU8
                                            ? ManagedValueKind::None
                                            : PrimitiveWithFlags(baseType, arguments);
    if (underlying == ManagedValueKind::None || underlying == ManagedValueKind::String)
    {
        const String text = FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                         ScriptingTypeGetName(ScriptingClassGetType(klass)).CStr(), fieldName,
                                         ScriptingClassGetName(declaringClass));
        LogMessage(text.CStr(), 0, "", 0, kLogModeError);
        return ManagedValueKind::None;
    }
    return underlying;
}

void RegisterFieldCommandExtensionCleanup()
{
    // Ties the release of the extension array to the module cleanup callbacks, since nothing else
    // here frees it.
    GetModuleCallbacks().cleanup.Register(&FreeExtensions);
}
