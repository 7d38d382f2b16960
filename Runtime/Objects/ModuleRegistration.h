#pragma once

#include <atomic>
#include <mutex>

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class TypeRegistry;
struct TypeDescriptor;

// The glue through which an optional module plugs into the core: lifecycle
// callback lists, native binding tables and lazily built caches of the
// managed classes and methods it calls back into.

// The module lifecycle lists used by module registration.
struct ModuleCallbacks
{
    GlobalCallbackList<> initialize;     // once, while the engine starts without graphics
    GlobalCallbackList<> scriptBindings; // when native bindings are registered
    GlobalCallbackList<> cleanup;        // at engine shutdown
    // Once, with this object, after every module registered.
    GlobalCallbackList<ModuleCallbacks&> modulesRegistered;
    bool initialized = false;
};
ModuleCallbacks& GetModuleCallbacks();
// A module's initialise step and its binding step. The scripting runtime
// starts both passes before the module classes register (where modules add
// their steps), so a step added after its pass ran runs at once.
void AddModuleInitializeStep(void (*step)());
void AddModuleScriptBindingsStep(void (*step)());

// The per-type order table: {load order, execution order} per runtime type
// index. Load order 16 means "not set" (the loader derives one from the
// type); execution order 0 is the default.
struct TypeOrder
{
    int32_t loadOrder = 16;
    int32_t executionOrder = 0;
};
constexpr int32_t kTypeLoadOrderNotSet = 16;
// Sizes the table to the registry's runtime types, every entry {16, 0}
// (after every class registered); a second call keeps what was set.
void CreatePerTypeOrderTable(const TypeRegistry& registry);
// Null before the table is created.
const TypeOrder* GetPerTypeOrderTable();
int32_t GetTypeOrder(const TypeDescriptor* type);
int32_t GetTypeExecutionOrder(const TypeDescriptor* type);
// Stores the pair for the type; its runtime type index, or -1 when the type
// has no entry.
int32_t SetTypeOrder(const TypeDescriptor* type, int32_t loadOrder, int32_t executionOrder);

// The start-up step after every class is registered: runs the deferred
// create pass again (for rows that joined since the first pass; rows already
// created are left alone), then the modules' initialise list, once per
// process.
void InitializeEngineModules();
// Runs the modules' script-binding list.
void RegisterEngineModuleBindings();
// Runs the modules' cleanup list at engine shutdown, once.
void CleanupEngineModules();

typedef struct _MonoMethod MonoMethod;
using ScriptingMethodPtr = MonoMethod*;

// What the scripting runtime answers for the lookups of this glue. Without a
// runtime every lookup finds nothing.
class ScriptingLookup
{
public:
    virtual ~ScriptingLookup() = default;
    virtual ScriptingClassPtr FindClass(const char* assembly, const char* nameSpace, const char* className) = 0;
    virtual ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* methodName) = 0;
    virtual void AddInternalCall(const char* name, const void* function) = 0;
    // Calls a static managed method; arguments are addresses of values, a
    // managed string or an object being passed as itself.
    virtual void InvokeStatic(ScriptingMethodPtr method, void** arguments, int argumentCount) = 0;
    // Calls a static managed method whose one parameter is a value type,
    // built from the named fields (addresses of values, a managed string being
    // passed as itself); the layout comes from the runtime. Without a runtime
    // the field values go as separate arguments in order
    // (InvokeStaticWithFieldsAsArguments).
    struct RecordField
    {
        const char* name;
        void* value;
    };
    virtual void InvokeStaticWithRecord(ScriptingMethodPtr method, const RecordField* fields, int fieldCount) = 0;
    // A managed string of the UTF-8 text; null without a runtime.
    virtual ScriptingStringPtr CreateString(const char* text) = 0;
    // Raises System.ArgumentException in the calling script; without a
    // runtime the message is logged as an error.
    virtual void RaiseArgumentException(const char* message) = 0;
};
// The runtime's lookups are the seam ScriptingLookupSeam(), installed while a
// scripting runtime is loaded; the glue reads Installed() and takes its own
// path without one.
class NullScriptingLookup final : public ScriptingLookup
{
public:
    ScriptingClassPtr FindClass(const char*, const char*, const char*) override { return nullptr; }
    ScriptingMethodPtr FindMethod(ScriptingClassPtr, const char*) override { return nullptr; }
    void AddInternalCall(const char*, const void*) override {}
    void InvokeStatic(ScriptingMethodPtr method, void** arguments, int argumentCount) override
    {
        (void)method, (void)arguments, (void)argumentCount;
    }
    void InvokeStaticWithRecord(ScriptingMethodPtr method, const RecordField* fields, int fieldCount) override;
    ScriptingStringPtr CreateString(const char* text) override
    {
        (void)text;
        return nullptr;
    }
    void RaiseArgumentException(const char* message) override;
};

Seam<ScriptingLookup>& ScriptingLookupSeam();

// Calls the static method through the lookup with the record's field values
// as separate arguments in order (at most eight).
void InvokeStaticWithFieldsAsArguments(ScriptingLookup& lookup, ScriptingMethodPtr method,
                                       const ScriptingLookup::RecordField* fields, int fieldCount);
// Installs the runtime's lookups (null removes them); returns the previous.
ScriptingLookup* SetScriptingLookup(ScriptingLookup* lookup);
// Raises System.ArgumentException through the installed lookups; logs the
// message as an error without them.
void RaiseScriptArgumentException(const char* message);

// Registers every (name, function) pair of a null-terminated name table.
void ScriptingAddInternalCall(const char* name, const void* function);
void RegisterBindingTable(const char* const* names, const void* const* functions);

// Lookups that log "Unable to find type [%s]%s.%s" or "Unable to find method
// %s in [%s]%s.%s" when the name is missing, and answer null.
ScriptingClassPtr GetScriptingType(const char* assembly, const char* nameSpace, const char* className);
ScriptingClassPtr GetScriptingTypeChecked(const char* assembly, const char* nameSpace, const char* className);
ScriptingMethodPtr GetScriptingMethodChecked(const char* assembly, const char* nameSpace, const char* className,
                                             const char* methodName);

// Caches drop their entries before the scripting domain unloads and rebuild
// after it reloads.
using ScriptingClassCacheFunction = void (*)();
void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheFunction build, ScriptingClassCacheFunction clear);
void ClearScriptingClassCaches();
void RebuildScriptingClassCaches();

// One entry of a module's managed callback cache: a class, or a method of a
// class. Class lookups may log when missing or stay quiet.
struct ManagedCacheEntryDescription
{
    const char* className;
    const char* methodName; // null for a class entry
    bool logWhenMissing;
};

struct ManagedCacheEntry
{
    ScriptingClassPtr klass;
    ScriptingMethodPtr method;
    uint8_t flag;
};

// The managed classes and methods of one module. Built on first use; the
// first build also registers the cache's rebuild and clear with the domain.
class ManagedCallbackCache
{
public:
    static constexpr int kMaxEntries = 16;

    ManagedCallbackCache(const char* assembly, const char* nameSpace, const ManagedCacheEntryDescription* entries,
                         int count);

    // The cache, built when it is not. Any thread may ask (script field
    // layouts are built on worker threads): the first builds it under the
    // cache's lock.
    ManagedCallbackCache& Get();
    const ManagedCacheEntry& Entry(int index) const { return m_Entries[index]; }
    int GetEntryCount() const { return m_Count; }
    bool IsBuilt() const { return m_Built.load(std::memory_order_acquire); }

    void Build();
    void Clear();

private:
    void BuildLocked();

    const char* m_Assembly;
    const char* m_Namespace;
    const ManagedCacheEntryDescription* m_Descriptions;
    int m_Count;
    std::mutex m_BuildLock;
    std::atomic<bool> m_Built{false};
    bool m_CallbacksRegistered = false;
    ManagedCacheEntry m_Entries[kMaxEntries] = {};
};

// The caches of the modules that call managed code.
enum ManagedCacheModule
{
    kManagedCacheCloth,
    kManagedCacheNavigation,
    kManagedCacheAudio,
    kManagedCacheIMGUI,
    kManagedCacheVideo,
    kManagedCacheExperimentalInput,
    kManagedCacheModuleCount
};
ManagedCallbackCache& GetManagedCallbackCache(ManagedCacheModule module);

// The global callback list run when the application quits.
GlobalCallbackList<>& GetApplicationQuitCallbacks();

// The experimental input system's native side. Its state (an event buffer and
// a list of discovered devices) is shared with the input threads under the
// state's lock.
using NativeInputDeviceCommandHandler = bool (*)(void* userData, int32_t deviceId, const char* command, String& answer);
// The next device id (ids start at 1 and are never reused).
int32_t NativeInputNextDeviceId();
// Queues a discovered device for the next flush and keeps its command
// handler.
void NativeInputReportDevice(int32_t deviceId, const char* name, const char* descriptor,
                             NativeInputDeviceCommandHandler handler, void* userData);
// Invokes "NotifyUpdate" with the update type, when cached.
void NativeInputNotifyUpdate(int32_t updateType);
// Hands every pending device to "NotifyDeviceDiscovered" (id, name,
// descriptor), then empties the list.
void NativeInputFlushDevices();
// Hands the queued events to "NotifyEvents" (count, bytes or null), then
// frees the buffer. Both flushes take their list out under the lock and call
// managed code after unlocking, so that producers never wait for scripts.
void NativeInputFlushEvents();
// Devices first, then events.
void NativeInputFlush();
// Appends one event record; its second 32-bit word is its size in bytes and a
// record below 8 bytes is ignored.
void NativeInputQueueEvent(const void* record);
// The largest record a script may send.
constexpr int32_t kNativeInputMaxScriptEventSize = 4096;
// A record a script sends from its buffer of bufferLength bytes: queued when
// 8 <= its size <= the buffer's length and the maximum; otherwise false and
// an ArgumentException for the script.
bool NativeInputSendInput(const void* record, int32_t bufferLength);
// The answer of the device's handler; false when no handler has the id.
bool NativeInputDeviceCommand(int32_t deviceId, const char* command, String& answer);

int NativeInputGetQueuedEventCount();
size_t NativeInputGetQueuedEventBytes();
int NativeInputGetPendingDeviceCount();
void NativeInputSetEnabled(bool enabled);
bool NativeInputIsEnabled();
// The time that event times count from, as the time manager gives it.
void NativeInputSetZeroEventTime(double time);
// 30 per second until a script sets it.
double NativeInputGetPollingFrequency();
// Drops devices, handlers, events and settings, and starts the device ids
// again (shutdown).
void NativeInputReset();
// The binding table of "SorviEngineInternal.Input.NativeInputSystem".
const char* const* GetNativeInputBindingNames();

// The experimental input system's module registration: adds its
// script-binding callback.
void RegisterNativeInputModule(TypeRegistry& registry);

// The two plug-in interfaces through which native plug-ins reach the
// Direct3D 12 device. The ids are 128-bit, given as four 32-bit words.
struct PhysicalVideoMemoryControlValues
{
    uint64_t reservation; // passed to the adapter as its local video memory reservation
    uint64_t systemMemoryReservation;
    uint64_t residencyHysteresisThreshold;
};
struct PluginD3D12InterfaceV1
{
    void* (*GetDevice)();
    void* (*GetFrameFence)();
    uint64_t (*GetNextFrameFenceValue)();
    uint64_t (*ExecuteCommandList)(void* commandList, int stateCount, void* states);
};
struct PluginD3D12InterfaceV2
{
    void* (*GetDevice)();
    void* (*GetFrameFence)();
    uint64_t (*GetNextFrameFenceValue)();
    uint64_t (*ExecuteCommandList)(void* commandList, int stateCount, void* states);
    void (*SetPhysicalVideoMemoryControlValues)(const PhysicalVideoMemoryControlValues* values);
};
constexpr uint32_t kPluginD3D12InterfaceV2Words[4] = {0x59E5E843, 0x57C3FAFE, 0x474BB600, 0xBF4F5998};
constexpr uint32_t kPluginD3D12InterfaceV1Words[4] = {0x8446C745, 0xEC39D2F1, 0x41D6B11F, 0xB1A26266};

// What the Direct3D 12 device gives the interfaces; without a device every
// query answers null and command lists are only counted against the fence.
// STAND-IN: D3D12PluginDevice: no Direct3D 12 device fills it; queries answer null, command lists advance the fence
struct D3D12PluginDevice
{
    void* device;
    void* frameFence;
    // The last value the frame fence was told to signal.
    uint64_t lastSignaledFenceValue;
    PhysicalVideoMemoryControlValues memoryControl;
    // Submits a command list tagged with the fence value; may be null.
    void (*submit)(void* commandList, int stateCount, void* states, uint64_t fenceValue);
    bool adapterSupportsReservations;
    void (*setAdapterReservation)(uint64_t bytes);
};
D3D12PluginDevice& GetD3D12PluginDevice();
// Registers both tables with the native plug-in interface registry.
void RegisterD3D12PluginInterfaces();
