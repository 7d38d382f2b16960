#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"

// Managed script fields travel through the engine's transfer functions as a
// command list: one flat array of field commands per managed class and
// transfer kind, built once by walking the class's fields through the
// runtime, then run by a small interpreter against one managed instance.

struct MonoScriptCache;
struct CommonScriptingClasses;
class BinaryReadTransfer;
class SwappedBinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeReadTransfer;
class TypeTreeBuildTransfer;
class RemapTransfer;

// Transfer kinds; bit 0x100 keeps only commands that can reach an
// engine-object reference.
enum ManagedTransferKind : uint16_t
{
    kManagedReferencesOnly = 0x100,
    kManagedBinaryRead = 1,
    kManagedBinaryReadSwapped = 2,
    kManagedBinaryWrite = 3,
    kManagedTypeTreeRead = 5,
    kManagedTypeTreeBuild = 6,
    kManagedRemap = 7 | kManagedReferencesOnly,
    kManagedJSONWrite = 8,
    kManagedJSONRead = 9,
};

constexpr int kSerializationDepthLimit = 7;
constexpr int kScriptCommandSetEntries = 9;

struct FieldArguments;
struct CommandFrame;
using FieldHandler = void (*)(const FieldArguments& arguments, CommandFrame& frame);

// The fixed argument block of one command; a handler uses what it needs.
struct FieldArguments
{
    ScriptingFieldPtr field = nullptr;
    const char* name = nullptr;
    const char* typeName = nullptr;
    ScriptingClassPtr klass = nullptr;
    int elementType = 0;
    // As the runtime reports it: counted from the start of a boxed object.
    int32_t offset = 0;
    uint32_t metaFlags = 0;
    ScriptingClassPtr targetClass = nullptr;
    int targetElementType = 0;
    const char* elementTypeName = nullptr;
    FieldHandler elementHandler = nullptr;
    uint32_t nestedCount = 0;
    bool isValueType = false;
    ScriptingMethod callbackMethod;
    bool callbackBefore = false;
    bool callbackAfter = false;
    bool callbackSuppressible = false;
};

struct FieldCommand
{
    FieldHandler handler = nullptr;
    FieldArguments arguments;
};

struct FieldCommandList
{
    DynamicArray<FieldCommand> commands{kMemDynamicArray};
    bool depthWarningGiven = false;
};

// The cached lists of one managed class, owned by its MonoScriptCache.
struct ScriptCommandSet final : CachedCommandSet
{
    struct Entry
    {
        uint16_t kind = 0;
        DynamicArray<FieldCommand> commands{kMemDynamicArray};
    };
    uint32_t count = 0;
    Entry entries[kScriptCommandSetEntries];

    void Destroy() override;
};

// What the commands act on: a managed object's fields, or a value-type value
// stored inline at offset (boxed-offset convention) inside base.
struct CommandTarget
{
    bool isObject = true;
    void* base = nullptr;
    ScriptingClassPtr klass = nullptr;
    int32_t offset = -1;
};

struct CommandCursor
{
    const FieldCommand* begin = nullptr;
    const FieldCommand* current = nullptr;
    const FieldCommand* end = nullptr;
    size_t remaining = 0;
};

// A managed array and its length (-1: none) while an array handler runs.
struct ArraySlot
{
    ScriptingArrayPtr array = nullptr;
    int32_t length = -1;
};

struct CommandFrame
{
    CommandTarget target;
    CommandCursor* cursor = nullptr;
    void* transfer = nullptr;
    ArraySlot* arraySlot = nullptr;
};

// One field while a list is built; the parents form the depth warning's chain.
struct FieldBuildInfo
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr klass = nullptr;
    ScriptingTypePtr type = nullptr;
    int elementType = 0;
    uint32_t attributes = 0;
    const char* name = nullptr;
    uint16_t kind = 0;
    uint32_t metaFlags = 0;
    int depth = 0;
    const CommonScriptingClasses* common = nullptr;
    const FieldBuildInfo* parent = nullptr;
    ScriptingClassPtr elementClass = nullptr;
    int elementElementType = 0;
};

// The handlers one transfer kind uses; the builder is the same for all kinds.
enum class ManagedValueKind : uint8_t;
struct FieldCommandKind
{
    uint16_t kind;
    FieldHandler (*scalar)(ManagedValueKind value);
    FieldHandler (*arrayElement)(ManagedValueKind value);
    FieldHandler nested;
    FieldHandler arrayExecutor;
    FieldHandler nestedElement;
    FieldHandler callback;
    // Run for a class, array or list field the build leaves out (past the
    // depth limit, or a field of its own class); null where nothing is told.
    FieldHandler cut = nullptr;
};

struct FieldBuildContext
{
    ScriptingClassPtr klass = nullptr;
    ScriptingClassPtr scriptClass = nullptr;
    const CommonScriptingClasses* common = nullptr;
    int depth = 0;
    const FieldCommandKind* kind = nullptr;
};

// Entry points of the built-in kinds (transfer, managed object, class,
// script cache or null).
void TransferManagedFieldsBinaryRead(BinaryReadTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                     MonoScriptCache* cache);
void TransferManagedFieldsBinaryReadSwapped(SwappedBinaryReadTransfer& transfer, ScriptingObjectPtr object,
                                            ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferManagedFieldsBinaryWrite(BinaryWriteTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                      MonoScriptCache* cache);
void TransferManagedFieldsTypeTreeRead(TypeTreeReadTransfer& transfer, ScriptingObjectPtr object,
                                       ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferManagedFieldsTypeTreeBuild(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr object,
                                        ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferManagedFieldsRemap(RemapTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                MonoScriptCache* cache);

// Runs a kind over an object: the cached list, or a temporary one.
void TransferManagedFields(const FieldCommandKind& kind, void* transfer, ScriptingObjectPtr object,
                           ScriptingClassPtr klass, MonoScriptCache* cache);

const DynamicArray<FieldCommand>* GetCachedFieldCommands(MonoScriptCache* cache, uint16_t kind,
                                                         bool& depthWarningGiven);
ScriptCommandSet* BuildScriptCommandSet(ScriptingClassPtr klass, bool& depthWarningGiven);
void DestroyScriptCommandSet(ScriptCommandSet* set);
// The kind's entry of the set, or null.
const DynamicArray<FieldCommand>* FindCommandSetEntry(const ScriptCommandSet& set, uint16_t kind);
// Builds the kind's list for a class (depth 0, no parent) into a new entry.
void AddCommandSetEntry(const FieldCommandKind& kind, ScriptingClassPtr klass, ScriptCommandSet& set,
                        bool& depthWarningGiven);

void BuildFieldCommands(const FieldBuildContext& context, FieldCommandList& out, bool basePass,
                        const FieldBuildInfo* parent);
void RunFieldCommands(CommandCursor& cursor, void* transfer, const CommandTarget& target);
void SkipOwnedCommands(const FieldArguments& arguments, CommandFrame& frame);

using FieldCommandExtension = void (*)(ScriptingClassPtr klass, ScriptCommandSet& set, bool& depthWarningGiven);
void RegisterFieldCommandExtension(FieldCommandExtension function);
void UnregisterFieldCommandExtension(FieldCommandExtension function);

bool ShouldSerializeField(FieldCommandList& out, ScriptingClassPtr walkedClass, int depth, const FieldBuildInfo& info,
                          const CommonScriptingClasses& common);
bool IsSerializableNestedClass(ScriptingClassPtr klass);

// Operations for the handlers.
void* FieldAddress(const FieldArguments& arguments, const CommandFrame& frame);
CommandTarget ResolveNestedTarget(const FieldArguments& arguments, CommandFrame& frame);
CommandTarget GetOrCreateReferenceField(const FieldArguments& arguments, CommandFrame& frame, bool store);
void InvokeSerializationCallback(const FieldArguments& arguments, CommandFrame& frame);
// Stores a reference into a managed object's memory (with the collector's barrier).
void StoreManagedReference(void* slot, ScriptingObjectPtr value);
// "PPtr<$" + class name + ">", or "PPtr<$>" without a class.
const char* MakeManagedPPtrTypeName(char* buffer, size_t size, ScriptingClassPtr klass);
// The table of a built-in kind (1, 2, 3, 5, 6 or 263).
const FieldCommandKind& GetBuiltinFieldCommandKind(uint16_t kind);
// The wrapper of the object of an id for a managed field transfer: with the
// loading-thread flag (0x800000) nothing is loaded and the object is looked up
// among the objects in memory or being loaded.
ScriptingObjectPtr InstanceIDToScriptingObjectForTransfer(int32_t instanceID, uint32_t transferFlags);
