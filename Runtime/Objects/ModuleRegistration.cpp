/*
 * Runs the engine's module start-up, script binding and cleanup steps, and joins native code to
 * managed code through the installed ScriptingLookup. Class and method searches go through that
 * lookup, and ManagedCallbackCache keeps their results until the caches are cleared or rebuilt.
 * The input code uses one such cache: native code queues devices and events under a lock, and a
 * flush swaps the queues out and passes them to managed methods. A per-type order table and the
 * Direct3D 12 plug-in function tables keep their own static state. Start-up comes before cleanup,
 * and a lookup must be installed before binding steps can register anything.
 */
#include "Runtime/Objects/ModuleRegistration.h"

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// Constant-initialised, so that registrations made before main are kept.
constinit ModuleCallbacks s_ModuleCallbacks;
// Set at the start of the first InitializeEngineModules, before its callbacks run, so a nested
// call returns early instead of running them twice.
bool s_ModulesInitialized = false;
bool s_ModulesCleanedUp = false;
// Tells AddModuleScriptBindingsStep whether the binding pass has begun, in which case a new step
// has to run at once.
bool s_BindingsRegistered = false;
// The installed lookups, or null without a runtime.
ScriptingLookup* Lookup()
{
    return ScriptingLookupSeam().Installed();
}

constexpr int kMaxCacheCallbacks = 32;
struct CacheCallbacks
{
    ScriptingClassCacheFunction build;
    ScriptingClassCacheFunction clear;
};
CacheCallbacks s_CacheCallbacks[kMaxCacheCallbacks];
int s_CacheCallbackCount = 0;

ScriptingClassPtr FindClass(const char* assembly, const char* nameSpace, const char* className)
{
    return Lookup() != nullptr ? Lookup()->FindClass(assembly, nameSpace, className) : nullptr;
}

constexpr const char* kEngineAssembly = "SorviEngine.dll";

// A row with a method name resolves to a method, and one with null there resolves to the class
// itself. The last field is read for class rows alone: false makes a missing class silent, while a
// missing method is reported whatever the field says.
const ManagedCacheEntryDescription kClothEntries[] = {
    {"ClothSkinningCoefficient", nullptr, false},
    {"ClothSphereColliderPair", nullptr, false},
};
const ManagedCacheEntryDescription kNavigationEntries[] = {
    {"NavMesh", "Internal_CallOnNavMeshPreUpdate", true},
    {"NavMeshBuildSource", nullptr, false},
    {"NavMeshTriangulation", nullptr, false},
};
const ManagedCacheEntryDescription kAudioEntries[] = {
    {"AudioClip", "InvokePCMReaderCallback_Internal", true},
    {"AudioClip", "InvokePCMSetPositionCallback_Internal", true},
    {"AudioSettings", "InvokeOnAudioConfigurationChanged", true},
    {"WebCamDevice", nullptr, true},
};
const ManagedCacheEntryDescription kIMGUIEntries[] = {
    {"Event", "Internal_MakeMasterEventCurrent", true},
    {"GUI", "CallWindowDelegate", true},
    {"GUITargetAttribute", "GetGUITargetAttrValue", true},
    {"GUIUtility", "EndContainerGUIFromException", true},
    {"GUIUtility", "EndGUIFromException", true},
    {"GUIUtility", "ProcessEvent", true},
    {"GUIUtility", "BeginGUI", true},
    {"GUIUtility", "EndGUI", true},
    {"GUISkin", nullptr, true},
    {"GUIStyle", nullptr, true},
    {"SliderState", nullptr, true},
};
const ManagedCacheEntryDescription kVideoEntries[] = {
    {"VideoPlayer", "InvokeErrorReceivedCallback_Internal", true},
    {"VideoPlayer", "InvokeFrameDroppedCallback_Internal", true},
    {"VideoPlayer", "InvokeFrameReadyCallback_Internal", true},
    {"VideoPlayer", "InvokeLoopPointReachedCallback_Internal", true},
    {"VideoPlayer", "InvokePrepareCompletedCallback_Internal", true},
    {"VideoPlayer", "InvokeSeekCompletedCallback_Internal", true},
    {"VideoPlayer", "InvokeStartedCallback_Internal", true},
};
// Rows are fetched by NativeInputMethod value, so their order must match that enum. For example,
// kNotifyEvents is 1 and picks the NotifyEvents row.
const ManagedCacheEntryDescription kInputEntries[] = {
    {"NativeInputSystem", "NotifyUpdate", true},
    {"NativeInputSystem", "NotifyEvents", true},
    {"NativeInputSystem", "NotifyDeviceDiscovered", true},
};

// Deduces the length from the array type, so adding a row to a table above updates its count
// without further edits.
template <int N> constexpr int Count(const ManagedCacheEntryDescription (&)[N])
{
    return N;
}

// GetManagedCallbackCache indexes this array by ManagedCacheModule, so the rows must follow the
// order of that enum's values.
ManagedCallbackCache s_Caches[kManagedCacheModuleCount] = {
    {kEngineAssembly, "SorviEngine", kClothEntries, Count(kClothEntries)},
    {kEngineAssembly, "SorviEngine.AI", kNavigationEntries, Count(kNavigationEntries)},
    {kEngineAssembly, "SorviEngine", kAudioEntries, Count(kAudioEntries)},
    {kEngineAssembly, "SorviEngine", kIMGUIEntries, Count(kIMGUIEntries)},
    {kEngineAssembly, "SorviEngine.Video", kVideoEntries, Count(kVideoEntries)},
    {"SorviEngine", "SorviEngineInternal.Input", kInputEntries, Count(kInputEntries)},
};

// The class cache callbacks take no arguments, so the module index is baked into the function as a
// template parameter.
template <int Module> void BuildCache()
{
    s_Caches[Module].Build();
}

template <int Module> void ClearCache()
{
    s_Caches[Module].Clear();
}

// Element i must act on s_Caches[i], because Get picks the pair by the cache's position in that
// array. A further cache needs a further entry here and in kClearers; an element left out would be
// null, and the clear and rebuild loops skip null.
const ScriptingClassCacheFunction kBuilders[kManagedCacheModuleCount] = {
    &BuildCache<0>, &BuildCache<1>, &BuildCache<2>, &BuildCache<3>, &BuildCache<4>, &BuildCache<5>};
const ScriptingClassCacheFunction kClearers[kManagedCacheModuleCount] = {
    &ClearCache<0>, &ClearCache<1>, &ClearCache<2>, &ClearCache<3>, &ClearCache<4>, &ClearCache<5>};
} // namespace

ModuleCallbacks& GetModuleCallbacks()
{
    return s_ModuleCallbacks;
}

// The callbacks run on the first call alone. The modulesRegistered pass comes first so that
// modules can add their steps, which the initialize pass then runs.
void InitializeEngineModules()
{
    // Stands before the guard, so deferred creates are run on later calls too, not just the first.
    RunDeferredCreates();
    if (s_ModulesInitialized)
        return;
    s_ModulesInitialized = true;
    s_ModuleCallbacks.modulesRegistered.Invoke(s_ModuleCallbacks);
    // Set between the two passes: a step added during modulesRegistered is merely stored and waits
    // for Invoke, while one added after this point runs at once in AddModuleInitializeStep.
    s_ModuleCallbacks.initialized = true;
    s_ModuleCallbacks.initialize.Invoke();
}

namespace
{
// Stays null until CreatePerTypeOrderTable runs. The readers take null to mean that no order has
// been set.
std::vector<TypeOrder>* s_TypeOrders = nullptr;
} // namespace

// Can be called again after more types are registered. The table grows but does not shrink, and
// orders already set are kept.
void CreatePerTypeOrderTable(const TypeRegistry& registry)
{
    if (s_TypeOrders == nullptr)
        s_TypeOrders = new std::vector<TypeOrder>();
    if (s_TypeOrders->size() < registry.GetRuntimeTypeCount())
        s_TypeOrders->resize(registry.GetRuntimeTypeCount());
}

// The pointer is good until CreatePerTypeOrderTable next grows the table, since a resize may move
// the elements. Fetch it again after that.
const TypeOrder* GetPerTypeOrderTable()
{
    return s_TypeOrders != nullptr ? s_TypeOrders->data() : nullptr;
}

namespace
{
// Finds the row by runtimeIndex. The result is null for a null type, before the table exists, or
// for a type whose index lies past the end: with 10 rows, index 9 is found and index 10 is not.
TypeOrder* FindTypeOrder(const TypeDescriptor* type)
{
    if (s_TypeOrders == nullptr || type == nullptr || type->runtimeIndex >= s_TypeOrders->size())
        return nullptr;
    return &(*s_TypeOrders)[type->runtimeIndex];
}
} // namespace

// A type without a row reports kTypeLoadOrderNotSet, whereas GetTypeExecutionOrder reports 0 for
// it.
int32_t GetTypeOrder(const TypeDescriptor* type)
{
    const TypeOrder* order = FindTypeOrder(type);
    return order != nullptr ? order->loadOrder : kTypeLoadOrderNotSet;
}

int32_t GetTypeExecutionOrder(const TypeDescriptor* type)
{
    const TypeOrder* order = FindTypeOrder(type);
    return order != nullptr ? order->executionOrder : 0;
}

// Overwrites both orders together and returns the row that was written, or -1 if the type has no
// row. Call CreatePerTypeOrderTable first, as this does not grow the table.
int32_t SetTypeOrder(const TypeDescriptor* type, int32_t loadOrder, int32_t executionOrder)
{
    TypeOrder* order = FindTypeOrder(type);
    if (order == nullptr)
        return -1;
    *order = TypeOrder{loadOrder, executionOrder};
    return static_cast<int32_t>(type->runtimeIndex);
}

// Has no run-once guard, unlike InitializeEngineModules: a second call invokes the registered
// steps again. The flag is set first, so a step added from within a step also runs.
void RegisterEngineModuleBindings()
{
    s_BindingsRegistered = true;
    s_ModuleCallbacks.scriptBindings.Invoke();
}

// The step is stored and, if start-up has already reached the initialize pass, also run here, so a
// module that registers late does not miss its set-up.
void AddModuleInitializeStep(void (*step)())
{
    s_ModuleCallbacks.initialize.Register(step);
    if (s_ModuleCallbacks.initialized)
        step();
}

void AddModuleScriptBindingsStep(void (*step)())
{
    s_ModuleCallbacks.scriptBindings.Register(step);
    if (s_BindingsRegistered)
        step();
}

// Does nothing unless start-up has run, and does its work once. The flag is set before the
// callbacks, so a cleanup step that calls back in here returns at once.
void CleanupEngineModules()
{
    if (!s_ModulesInitialized || s_ModulesCleanedUp)
        return;
    s_ModulesCleanedUp = true;
    s_ModuleCallbacks.cleanup.Invoke();
}

SORVI_DEFINE_SEAM(ScriptingLookupSeam, ScriptingLookup, NullScriptingLookup, Objects, OptionalUntil(Mono))

ScriptingLookup* SetScriptingLookup(ScriptingLookup* lookup)
{
    return ScriptingLookupSeam().Install(lookup);
}

void RaiseScriptArgumentException(const char* message)
{
    if (Lookup() != nullptr)
        Lookup()->RaiseArgumentException(message);
    else
        ErrorString(message);
}

// Without a lookup the name is dropped, not kept for later. To bind it afterwards, the binding
// steps have to be run again.
void ScriptingAddInternalCall(const char* name, const void* function)
{
    if (Lookup() != nullptr)
        Lookup()->AddInternalCall(name, function);
}

// Walks two parallel arrays, pairing names[i] with functions[i], and stops at the first null name.
// The function array needs at least as many entries as there are names, in the same order.
void RegisterBindingTable(const char* const* names, const void* const* functions)
{
    for (int i = 0; names[i] != nullptr; ++i)
        ScriptingAddInternalCall(names[i], functions[i]);
}

ScriptingClassPtr GetScriptingType(const char* assembly, const char* nameSpace, const char* className)
{
    return FindClass(assembly, nameSpace, className);
}

ScriptingClassPtr GetScriptingTypeChecked(const char* assembly, const char* nameSpace, const char* className)
{
    ScriptingClassPtr klass = FindClass(assembly, nameSpace, className);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find type [%s]%s.%s", assembly, nameSpace, className));
    return klass;
}

// A missing class, a missing method and an absent runtime all end in the same error message and a
// null result. The method search is skipped when the class is null.
ScriptingMethodPtr GetScriptingMethodChecked(const char* assembly, const char* nameSpace, const char* className,
                                             const char* methodName)
{
    ScriptingClassPtr klass = FindClass(assembly, nameSpace, className);
    ScriptingMethodPtr method =
        klass != nullptr && Lookup() != nullptr ? Lookup()->FindMethod(klass, methodName) : nullptr;
    if (method == nullptr)
        ErrorString(FormatString("Unable to find method %s in [%s]%s.%s", methodName, assembly, nameSpace, className));
    return method;
}

// Stores the pair in the next free slot; with 32 slots taken, a further pair is ignored. Either
// function may be null, and the loops below then pass over it.
void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheFunction build, ScriptingClassCacheFunction clear)
{
    if (s_CacheCallbackCount < kMaxCacheCallbacks)
        s_CacheCallbacks[s_CacheCallbackCount++] = CacheCallbacks{build, clear};
}

void ClearScriptingClassCaches()
{
    for (int i = 0; i < s_CacheCallbackCount; ++i)
        if (s_CacheCallbacks[i].clear != nullptr)
            s_CacheCallbacks[i].clear();
}

// Runs the builders in the order they were registered. A ManagedCallbackCache joins the list on
// its first Get, so one that has not been asked for is not rebuilt here.
void RebuildScriptingClassCaches()
{
    for (int i = 0; i < s_CacheCallbackCount; ++i)
        if (s_CacheCallbacks[i].build != nullptr)
            s_CacheCallbacks[i].build();
}

// The strings and the description rows are kept as pointers, so they must outlive the cache. The
// count is capped at kMaxEntries, the size that m_Entries can serve, and rows beyond it are not
// resolved.
ManagedCallbackCache::ManagedCallbackCache(const char* assembly, const char* nameSpace,
                                           const ManagedCacheEntryDescription* entries, int count)
    : m_Assembly(assembly), m_Namespace(nameSpace), m_Descriptions(entries),
      m_Count(count < kMaxEntries ? count : kMaxEntries)
{
}

// Builds the entries on first use. Once built, a call costs one atomic load and takes no lock; the
// acquire pairs with the release in BuildLocked, so a thread that sees the flag also sees the
// entries.
ManagedCallbackCache& ManagedCallbackCache::Get()
{
    if (m_Built.load(std::memory_order_acquire))
        return *this;
    std::lock_guard<std::mutex> lock(m_BuildLock);
    // Checked again under the lock, because another thread may have finished the build while this
    // one waited. The mutex already orders the memory, so a relaxed load is enough.
    if (!m_Built.load(std::memory_order_relaxed))
    {
        BuildLocked();
        // Stays true through Clear, so the rebuild that follows a clear does not add the same pair
        // to the callback list twice.
        if (!m_CallbacksRegistered)
        {
            m_CallbacksRegistered = true;
            // The position in s_Caches selects the matching functions: for &s_Caches[3] the
            // difference is 3, giving BuildCache<3> and ClearCache<3>.
            const int module = static_cast<int>(this - s_Caches);
            if (module >= 0 && module < kManagedCacheModuleCount)
                RegisterScriptingClassCacheCallbacks(kBuilders[module], kClearers[module]);
        }
    }
    return *this;
}

void ManagedCallbackCache::Build()
{
    std::lock_guard<std::mutex> lock(m_BuildLock);
    BuildLocked();
}

// The caller must hold m_BuildLock. A search that fails leaves a null entry and the cache still
// counts as built, so it is not tried again until Build runs or Clear is followed by Get.
void ManagedCallbackCache::BuildLocked()
{
    for (int i = 0; i < m_Count; ++i)
    {
        const ManagedCacheEntryDescription& d = m_Descriptions[i];
        ManagedCacheEntry& entry = m_Entries[i];
        // Reset first, because just one of method and klass is assigned below and the other must
        // not keep an old value.
        entry = ManagedCacheEntry{};
        if (d.methodName != nullptr)
            entry.method = GetScriptingMethodChecked(m_Assembly, m_Namespace, d.className, d.methodName);
        else
            entry.klass = d.logWhenMissing ? GetScriptingTypeChecked(m_Assembly, m_Namespace, d.className)
                                           : GetScriptingType(m_Assembly, m_Namespace, d.className);
    }
    // Must come after the loop: once this is stored, Get hands out the entries without taking the
    // lock.
    m_Built.store(true, std::memory_order_release);
}

// Empties the entries and lowers the flag, so the next Get searches again through the lookup
// installed at that time.
void ManagedCallbackCache::Clear()
{
    std::lock_guard<std::mutex> lock(m_BuildLock);
    for (ManagedCacheEntry& entry : m_Entries)
        entry = ManagedCacheEntry{};
    m_Built.store(false, std::memory_order_release);
}

ManagedCallbackCache& GetManagedCallbackCache(ManagedCacheModule module)
{
    return s_Caches[module];
}

GlobalCallbackList<>& GetApplicationQuitCallbacks()
{
    return GetGlobalCallbacks().list1;
}

// The experimental input system.
namespace
{
constexpr double kDefaultPollingFrequency = 30.0;

// The values are row numbers in kInputEntries, and CachedInputMethod passes them straight to
// Entry.
enum NativeInputMethod
{
    kNotifyUpdate,
    kNotifyEvents,
    kNotifyDeviceDiscovered
};

struct NativeInputDevice
{
    int32_t id;
    String name;
    String descriptor;
};

struct NativeInputHandler
{
    NativeInputDeviceCommandHandler function;
    void* userData;
};

// The events vector holds records of varying size end to end, so eventCount cannot be worked out
// from its length. The two must change together under the lock.
struct NativeInputState
{
    CriticalSection lock;
    std::vector<uint8_t> events;
    int eventCount = 0;
    std::vector<NativeInputDevice> pendingDevices;
    std::map<int32_t, NativeInputHandler> handlers;
    bool enabled = false;
    double zeroEventTime = 0.0;
    double pollingFrequency = kDefaultPollingFrequency;
    int32_t lastDeviceId = 0;
};

// A function-local static is constructed on the first call, so the state is usable from static
// initialisers, and C++ makes that construction thread-safe.
NativeInputState& GetNativeInputState()
{
    static NativeInputState state;
    return state;
}

ScriptingMethodPtr CachedInputMethod(NativeInputMethod which)
{
    return GetManagedCallbackCache(kManagedCacheExperimentalInput).Get().Entry(which).method;
}

void InvokeStatic(ScriptingMethodPtr method, void** arguments, int count)
{
    if (Lookup() != nullptr)
        Lookup()->InvokeStatic(method, arguments, count);
}

bool NativeInputGetEnabled()
{
    return NativeInputIsEnabled();
}

double NativeInputGetZeroEventTime()
{
    return GetNativeInputState().zeroEventTime;
}

// The result can be dropped because NativeInputSendInput has already reported a rejected event
// itself.
void SendInputBinding(const void* record, int32_t bufferLength)
{
    NativeInputSendInput(record, bufferLength);
}

ScriptingStringPtr NativeInputGetDeviceConfiguration(int32_t)
{
    return nullptr;
}

// Sends the request number to the device's handler as decimal text, so request 7 becomes the
// command "7". Null comes back if the device has no handler, the handler returns false, or there
// is no runtime to create the string.
ScriptingStringPtr NativeInputGetControlConfiguration(int32_t deviceId, int32_t request)
{
    String answer;
    if (!NativeInputDeviceCommand(deviceId, FormatString("%d", int(request)).CStr(), answer) || Lookup() == nullptr)
        return nullptr;
    return Lookup()->CreateString(answer.CStr());
}

void NativeInputSetPollingFrequency(float frequency)
{
    CriticalSection::AutoLock lock(GetNativeInputState().lock);
    GetNativeInputState().pollingFrequency = frequency;
}

// Entry i names the function at entry i of the next table, so both must be edited together.
// RegisterBindingTable relies on the closing null to stop.
const char* const kNativeInputBindingNames[] = {
    "SorviEngineInternal.Input.NativeInputSystem::get_enabled",
    "SorviEngineInternal.Input.NativeInputSystem::get_zeroEventTime",
    "SorviEngineInternal.Input.NativeInputSystem::SendInput",
    "SorviEngineInternal.Input.NativeInputSystem::GetDeviceConfiguration",
    "SorviEngineInternal.Input.NativeInputSystem::GetControlConfiguration",
    "SorviEngineInternal.Input.NativeInputSystem::SetPollingFrequencyInternal",
    nullptr,
};
const void* const kNativeInputBindingFunctions[] = {
    reinterpret_cast<const void*>(&NativeInputGetEnabled),
    reinterpret_cast<const void*>(&NativeInputGetZeroEventTime),
    reinterpret_cast<const void*>(&SendInputBinding),
    reinterpret_cast<const void*>(&NativeInputGetDeviceConfiguration),
    reinterpret_cast<const void*>(&NativeInputGetControlConfiguration),
    reinterpret_cast<const void*>(&NativeInputSetPollingFrequency),
    nullptr,
};

void RegisterNativeInputBindings()
{
    RegisterBindingTable(kNativeInputBindingNames, kNativeInputBindingFunctions);
}

} // namespace

void NullScriptingLookup::RaiseArgumentException(const char* message)
{
    ErrorString(message);
}

// Spreads a record's field values over separate arguments in field order, dropping the field
// names. The array on the stack holds 8, so fields past the eighth are not passed.
void InvokeStaticWithFieldsAsArguments(ScriptingLookup& lookup, ScriptingMethodPtr method,
                                       const ScriptingLookup::RecordField* fields, int fieldCount)
{
    constexpr int kMaxFields = 8;
    void* arguments[kMaxFields];
    const int count = fieldCount < kMaxFields ? fieldCount : kMaxFields;
    for (int i = 0; i < count; ++i)
        arguments[i] = fields[i].value;
    lookup.InvokeStatic(method, arguments, count);
}

void NullScriptingLookup::InvokeStaticWithRecord(ScriptingMethodPtr method, const RecordField* fields, int fieldCount)
{
    InvokeStaticWithFieldsAsArguments(*this, method, fields, fieldCount);
}

// Increments before returning, so the first id is 1, and it is 1 again after NativeInputReset.
int32_t NativeInputNextDeviceId()
{
    NativeInputState& state = GetNativeInputState();
    CriticalSection::AutoLock lock(state.lock);
    return ++state.lastDeviceId;
}

// Queues the device for the next flush and accepts null strings as empty ones. A second report
// with the same id queues another entry and replaces the handler, but a null handler leaves the
// earlier one in place.
void NativeInputReportDevice(int32_t deviceId, const char* name, const char* descriptor,
                             NativeInputDeviceCommandHandler handler, void* userData)
{
    NativeInputState& state = GetNativeInputState();
    CriticalSection::AutoLock lock(state.lock);
    state.pendingDevices.push_back(NativeInputDevice{deviceId, String(name != nullptr ? name : ""),
                                                     String(descriptor != nullptr ? descriptor : "")});
    if (handler != nullptr)
        state.handlers[deviceId] = NativeInputHandler{handler, userData};
}

void NativeInputNotifyUpdate(int32_t updateType)
{
    ScriptingMethodPtr method = CachedInputMethod(kNotifyUpdate);
    if (method == nullptr)
        return;
    // Arguments are passed as pointers to the values, so updateType is given by address. It stays
    // alive for the length of the call.
    void* arguments[] = {&updateType};
    InvokeStatic(method, arguments, 1);
}

void NativeInputFlushDevices()
{
    ScriptingMethodPtr method = CachedInputMethod(kNotifyDeviceDiscovered);
    // Returns before the swap, so the pending devices stay queued while the managed method cannot
    // be found.
    if (method == nullptr)
        return;
    std::vector<NativeInputDevice> pending;
    {
        NativeInputState& state = GetNativeInputState();
        CriticalSection::AutoLock lock(state.lock);
        // Swapping keeps the lock short. It is released before managed code runs, so that code can
        // call back into functions that take the lock, and devices reported meanwhile wait for the
        // next flush.
        pending.swap(state.pendingDevices);
    }
    for (NativeInputDevice& device : pending)
    {
        ScriptingStringPtr name = Lookup() != nullptr ? Lookup()->CreateString(device.name.CStr()) : nullptr;
        ScriptingStringPtr descriptor =
            Lookup() != nullptr ? Lookup()->CreateString(device.descriptor.CStr()) : nullptr;
        // The id is a plain value and goes in by address, while the strings are managed objects
        // and go in directly.
        const ScriptingLookup::RecordField record[] = {
            {"deviceId", &device.id}, {"name", name}, {"descriptor", descriptor}};
        if (Lookup() != nullptr)
            Lookup()->InvokeStaticWithRecord(method, record, 3);
    }
}

// The managed method is called even when the queue is empty, then with a count of 0 and a null
// buffer.
void NativeInputFlushEvents()
{
    ScriptingMethodPtr method = CachedInputMethod(kNotifyEvents);
    if (method == nullptr)
        return;
    std::vector<uint8_t> events;
    int32_t count = 0;
    {
        NativeInputState& state = GetNativeInputState();
        CriticalSection::AutoLock lock(state.lock);
        events.swap(state.events);
        count = state.eventCount;
        state.eventCount = 0;
    }
    void* bytes = count > 0 ? events.data() : nullptr;
    // The buffer argument is itself a pointer, hence the address of bytes. It points into the
    // local vector, so the memory is gone once this function returns and the receiver must not
    // hold on to it.
    void* arguments[] = {&count, &bytes};
    InvokeStatic(method, arguments, 2);
}

// Devices go first, so managed code has heard of a device before it gets the events queued for it.
void NativeInputFlush()
{
    NativeInputFlushDevices();
    NativeInputFlushEvents();
}

// The size at byte offset 4 counts the whole record, including the 8 bytes up to the end of that
// field; smaller sizes are ignored. That many bytes are copied, so the caller must own at least
// that much. Records of 20 and 12 bytes leave 32 bytes and a count of 2.
void NativeInputQueueEvent(const void* record)
{
    if (record == nullptr)
        return;
    uint32_t size;
    // Copied with memcpy because the record need not be aligned for a 32-bit read.
    memcpy(&size, static_cast<const uint8_t*>(record) + 4, sizeof(size));
    if (size < 8)
        return;
    NativeInputState& state = GetNativeInputState();
    CriticalSection::AutoLock lock(state.lock);
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    state.events.insert(state.events.end(), bytes, bytes + size);
    ++state.eventCount;
}

// Checks the size a record claims against the buffer really supplied before queueing it. A record
// claiming 24 bytes in a 16-byte buffer is refused, as is one larger than
// kNativeInputMaxScriptEventSize.
bool NativeInputSendInput(const void* record, int32_t bufferLength)
{
    int32_t size = 0;
    // The size field is read only when the buffer reaches its end at byte 8. Otherwise size stays
    // 0 and the check below rejects the event.
    if (record != nullptr && bufferLength >= 8)
        memcpy(&size, static_cast<const uint8_t*>(record) + 4, sizeof(size));
    if (record == nullptr || size < 8 || size > bufferLength || size > kNativeInputMaxScriptEventSize)
    {
        const String message = FormatString(
            "The input event's size (%d bytes) must lie between 8 and %d bytes", int(size),
            int(bufferLength < kNativeInputMaxScriptEventSize ? bufferLength : kNativeInputMaxScriptEventSize));
        if (Lookup() != nullptr)
            Lookup()->RaiseArgumentException(message.CStr());
        else
            ErrorString(message);
        return false;
    }
    NativeInputQueueEvent(record);
    return true;
}

// The handler runs with the state lock held, so other threads that queue events or report devices
// wait until it returns. An unknown device gives false and leaves the answer untouched.
bool NativeInputDeviceCommand(int32_t deviceId, const char* command, String& answer)
{
    NativeInputState& state = GetNativeInputState();
    CriticalSection::AutoLock lock(state.lock);
    auto found = state.handlers.find(deviceId);
    if (found == state.handlers.end())
        return false;
    return found->second.function(found->second.userData, deviceId, command != nullptr ? command : "", answer);
}

int NativeInputGetQueuedEventCount()
{
    CriticalSection::AutoLock lock(GetNativeInputState().lock);
    return GetNativeInputState().eventCount;
}

size_t NativeInputGetQueuedEventBytes()
{
    CriticalSection::AutoLock lock(GetNativeInputState().lock);
    return GetNativeInputState().events.size();
}

int NativeInputGetPendingDeviceCount()
{
    CriticalSection::AutoLock lock(GetNativeInputState().lock);
    return static_cast<int>(GetNativeInputState().pendingDevices.size());
}

void NativeInputSetEnabled(bool enabled)
{
    GetNativeInputState().enabled = enabled;
}

bool NativeInputIsEnabled()
{
    return GetNativeInputState().enabled;
}

void NativeInputSetZeroEventTime(double time)
{
    GetNativeInputState().zeroEventTime = time;
}

double NativeInputGetPollingFrequency()
{
    CriticalSection::AutoLock lock(GetNativeInputState().lock);
    return GetNativeInputState().pollingFrequency;
}

// Returns the state to its starting values and forgets the device handlers. Swapping with an empty
// vector gives back the memory, which clear() would keep.
void NativeInputReset()
{
    NativeInputState& state = GetNativeInputState();
    CriticalSection::AutoLock lock(state.lock);
    std::vector<uint8_t>().swap(state.events);
    state.eventCount = 0;
    std::vector<NativeInputDevice>().swap(state.pendingDevices);
    state.handlers.clear();
    state.enabled = false;
    state.zeroEventTime = 0.0;
    state.pollingFrequency = kDefaultPollingFrequency;
    state.lastDeviceId = 0;
}

const char* const* GetNativeInputBindingNames()
{
    return kNativeInputBindingNames;
}

// Goes through the bindings step list, so the names are registered at the binding pass, or at once
// if that pass has already begun.
void RegisterNativeInputModule(TypeRegistry&)
{
    AddModuleScriptBindingsStep(&RegisterNativeInputBindings);
}

// The Direct3D 12 plug-in interfaces.
namespace
{
D3D12PluginDevice s_D3D12Device;

void* D3D12GetDevice()
{
    return s_D3D12Device.device;
}

void* D3D12GetFrameFence()
{
    return s_D3D12Device.frameFence;
}

uint64_t D3D12GetNextFrameFenceValue()
{
    return s_D3D12Device.lastSignaledFenceValue + 1;
}

// Takes the next fence value, hands it to submit and records it as signalled. With 41 as the last
// value, the list is submitted with 42, 42 is returned, and D3D12GetNextFrameFenceValue then gives
// 43. The counter advances even when no submit function is set.
uint64_t D3D12ExecuteCommandList(void* commandList, int stateCount, void* states)
{
    const uint64_t value = D3D12GetNextFrameFenceValue();
    if (s_D3D12Device.submit != nullptr)
        s_D3D12Device.submit(commandList, stateCount, states, value);
    s_D3D12Device.lastSignaledFenceValue = value;
    return value;
}

// The values are stored in either case, but the reservation is passed on only if the adapter
// supports it and a setter is present. Null changes nothing.
void D3D12SetPhysicalVideoMemoryControlValues(const PhysicalVideoMemoryControlValues* values)
{
    if (values == nullptr)
        return;
    s_D3D12Device.memoryControl = *values;
    if (s_D3D12Device.adapterSupportsReservations && s_D3D12Device.setAdapterReservation != nullptr)
        s_D3D12Device.setAdapterReservation(values->reservation);
}

PluginD3D12InterfaceV1 s_D3D12InterfaceV1 = {&D3D12GetDevice, &D3D12GetFrameFence, &D3D12GetNextFrameFenceValue,
                                             &D3D12ExecuteCommandList};
PluginD3D12InterfaceV2 s_D3D12InterfaceV2 = {&D3D12GetDevice, &D3D12GetFrameFence, &D3D12GetNextFrameFenceValue,
                                             &D3D12ExecuteCommandList, &D3D12SetPhysicalVideoMemoryControlValues};

// Joins the words in pairs, the first of each pair as the upper half: 1, 2, 3, 4 give
// 0x0000000100000002 and 0x0000000300000004. The cast must come before the shift, since shifting a
// 32-bit value by 32 is undefined.
PluginInterfaceGUID GuidFromWords(const uint32_t (&words)[4])
{
    return PluginInterfaceGUID{(static_cast<uint64_t>(words[0]) << 32) | words[1],
                               (static_cast<uint64_t>(words[2]) << 32) | words[3]};
}

// Adapts the registration to the void* signature that deferred rows use; the argument is not
// needed.
void RegisterD3D12PluginInterfacesRow(void*)
{
    RegisterD3D12PluginInterfaces();
}

// The module glue's start-up row: its plug-in interfaces join the registry
// that the early row below installs.
[[maybe_unused]] const int s_D3D12Row =
    (RegisterDeferredStaticFunction(&RegisterD3D12PluginInterfacesRow, nullptr, kDeferredOrderNormal, nullptr), 0);

void CreatePluginInterfaceRegistry(void*)
{
    GetPluginInterfaceRegistry();
}

// The native plug-in interface registry is installed early, so that rows of
// order 0 can register with it.
[[maybe_unused]] const int s_RegistryRow =
    (RegisterDeferredStaticFunction(&CreatePluginInterfaceRegistry, nullptr, kDeferredOrderEarly, nullptr), 0);
} // namespace

// Returns the live object by reference. What a caller writes here is what the plug-in functions
// use on their next call.
D3D12PluginDevice& GetD3D12PluginDevice()
{
    return s_D3D12Device;
}

// Registers each table under its own GUID, so a plug-in built for either version gets the layout
// it expects. The tables are static, so the pointers stay valid while the program runs.
void RegisterD3D12PluginInterfaces()
{
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    registry->RegisterInterface(GuidFromWords(kPluginD3D12InterfaceV2Words), &s_D3D12InterfaceV2);
    registry->RegisterInterface(GuidFromWords(kPluginD3D12InterfaceV1Words), &s_D3D12InterfaceV1);
}
