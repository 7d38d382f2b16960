// The built-in transfer kinds of managed fields and the runtime services
// their handlers use.
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Serialization/ManagedFieldHandlers.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/BaseObject.h"

#include <vector>

ScriptingObjectPtr InstanceIDToScriptingObjectForTransfer(int32_t instanceID, uint32_t transferFlags)
{
    constexpr uint32_t kThreadedRead = 0x800000;
    if ((transferFlags & kThreadedRead) == 0)
        return PPtrToScriptingWrapper(instanceID);
    // Looked up without the object lock: the loader takes its pending table's
    // lock before the object lock (an object moves from the table into the
    // map under both), so holding the object lock here while the lookup asks
    // the table could deadlock against the main thread taking a ready object.
    // An object that moves between the two lookups is found by the threaded
    // resolve below.
    Object* object = FindObjectDuringLoad(instanceID, true);
    // An object the load has not reached yet (one later in the same file) is
    // made through the file registry, as a pointer read on this thread is.
    if (object == nullptr)
        object = ResolveInstanceID(instanceID, true);
    return GetScriptingWrapper(object);
}

const FieldCommandKind& GetBuiltinFieldCommandKind(uint16_t kind)
{
    switch (kind)
    {
    case kManagedBinaryReadSwapped:
        return MakeFieldCommandKind<SwappedBinaryReadTransfer>(kind);
    case kManagedBinaryWrite:
        return MakeFieldCommandKind<BinaryWriteTransfer>(kind);
    case kManagedTypeTreeRead:
        return MakeFieldCommandKind<TypeTreeReadTransfer>(kind);
    case kManagedTypeTreeBuild:
        return MakeFieldCommandKind<TypeTreeBuildTransfer>(kind);
    case kManagedRemap:
        return MakeFieldCommandKind<RemapTransfer>(kind);
    default:
        return MakeFieldCommandKind<BinaryReadTransfer>(kManagedBinaryRead);
    }
}

// The entry of each built-in kind runs its list over the object.
#define SORVI_MANAGED_FIELD_ENTRY(name, TransferType, kind)                                                            \
    void name(TransferType& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* cache)      \
    {                                                                                                                  \
        TransferManagedFields(GetBuiltinFieldCommandKind(kind), &transfer, object, klass, cache);                      \
    }
SORVI_MANAGED_FIELD_ENTRY(TransferManagedFieldsBinaryRead, BinaryReadTransfer, kManagedBinaryRead)
SORVI_MANAGED_FIELD_ENTRY(TransferManagedFieldsBinaryReadSwapped, SwappedBinaryReadTransfer, kManagedBinaryReadSwapped)
SORVI_MANAGED_FIELD_ENTRY(TransferManagedFieldsBinaryWrite, BinaryWriteTransfer, kManagedBinaryWrite)
SORVI_MANAGED_FIELD_ENTRY(TransferManagedFieldsTypeTreeRead, TypeTreeReadTransfer, kManagedTypeTreeRead)
SORVI_MANAGED_FIELD_ENTRY(TransferManagedFieldsTypeTreeBuild, TypeTreeBuildTransfer, kManagedTypeTreeBuild)
SORVI_MANAGED_FIELD_ENTRY(TransferManagedFieldsRemap, RemapTransfer, kManagedRemap)
#undef SORVI_MANAGED_FIELD_ENTRY

size_t InlineValueSize(ManagedValueKind kind)
{
    switch (kind)
    {
#define SORVI_INLINE_SIZE_Plain(form) sizeof(form)
#define SORVI_INLINE_SIZE_String(form) 0
#define SORVI_INLINE_SIZE_EngineBacked(form) 0
#define SORVI_INLINE_SIZE_Reference(form) 0
#define SORVI_INLINE_SIZE_CASE(name, family, form)                                                                     \
    case ManagedValueKind::name:                                                                                       \
        return SORVI_INLINE_SIZE_##family(form);
        SORVI_MANAGED_VALUE_FORMS(SORVI_INLINE_SIZE_CASE)
#undef SORVI_INLINE_SIZE_CASE
#undef SORVI_INLINE_SIZE_Reference
#undef SORVI_INLINE_SIZE_EngineBacked
#undef SORVI_INLINE_SIZE_String
#undef SORVI_INLINE_SIZE_Plain
    default:
        return 0;
    }
}

// ---- Services of the handlers ---------------------------------------------------------------

void ReplaceOrReuseArray(ArraySlot& slot, ScriptingClassPtr elementClass, size_t count)
{
    if (slot.array == nullptr || slot.length != static_cast<int32_t>(count))
        slot.array = ScriptingArrayNew(elementClass, count);
    slot.length = slot.array != nullptr ? static_cast<int32_t>(count) : -1;
}

void* ArrayElementAddress(ScriptingArrayPtr array, size_t index, int elementSize)
{
    return ScriptingArrayElementPtr(array, index, elementSize);
}

void* GetEngineBackedPointer(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), "m_Ptr");
    if (field == nullptr)
        return nullptr;
    void* pointer = nullptr;
    std::memcpy(&pointer, reinterpret_cast<uint8_t*>(object) + ScriptingFieldGetOffset(field), sizeof(pointer));
    return pointer;
}

ScriptingObjectPtr GetOrCreateManagedObject(ScriptingObjectPtr current, ScriptingClassPtr klass)
{
    if (current != nullptr || klass == nullptr)
        return current;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    RunDefaultConstructor(object, 0);
    return object;
}

ScriptingObjectPtr ReferenceForField(int32_t instanceID, uint32_t transferFlags, ScriptingClassPtr fieldClass)
{
    if (instanceID == 0)
        return nullptr;
    ScriptingObjectPtr object = InstanceIDToScriptingObjectForTransfer(instanceID, transferFlags);
    if (object == nullptr || fieldClass == nullptr)
        return object;
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    return klass == fieldClass || ScriptingClassIsSubclassOfClass(klass, fieldClass) ? object : nullptr;
}

int32_t InstanceIDOfManaged(ScriptingObjectPtr object)
{
    return object != nullptr ? ScriptingObjectToInstanceID(object) : 0;
}

ScriptingObjectPtr NewManagedString(const String& text)
{
    return reinterpret_cast<ScriptingObjectPtr>(
        ScriptingStringNewLength(text.CStr(), static_cast<int32_t>(text.Length())));
}

String ManagedStringText(ScriptingObjectPtr text)
{
    return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(text));
}

ListLayout GetListLayout(ScriptingClassPtr listClass)
{
    // The element array is the list's second field; its count the field after it.
    std::vector<ScriptingFieldPtr> fields;
    GetClassFields(listClass, fields);
    ListLayout layout;
    if (fields.size() < 3)
        return layout;
    layout.itemsOffset = static_cast<int32_t>(ScriptingFieldGetOffset(fields[1]));
    layout.sizeOffset = static_cast<int32_t>(ScriptingFieldGetOffset(fields[2]));
    return layout;
}

void LogUnexpectedArrayNode()
{
    LogMessage("Unexpected node type.", 0, "", 0, kLogModeError);
}
