#include "Runtime/Objects/ModuleRegistration.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
ModuleCallbacks s_ModuleCallbacks;
ScriptingLookup* s_Lookup = nullptr;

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
    return s_Lookup != nullptr ? s_Lookup->FindClass(assembly, nameSpace, className) : nullptr;
}

constexpr const char* kEngineAssembly = "SorviEngine.dll";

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
const ManagedCacheEntryDescription kInputEntries[] = {
    {"NativeInputSystem", "NotifyUpdate", true},
    {"NativeInputSystem", "NotifyEvents", true},
    {"NativeInputSystem", "NotifyDeviceDiscovered", true},
};

template <int N> constexpr int Count(const ManagedCacheEntryDescription (&)[N])
{
    return N;
}

ManagedCallbackCache s_Caches[kManagedCacheModuleCount] = {
    {kEngineAssembly, "SorviEngine", kClothEntries, Count(kClothEntries)},
    {kEngineAssembly, "SorviEngine.AI", kNavigationEntries, Count(kNavigationEntries)},
    {kEngineAssembly, "SorviEngine", kAudioEntries, Count(kAudioEntries)},
    {kEngineAssembly, "SorviEngine", kIMGUIEntries, Count(kIMGUIEntries)},
    {kEngineAssembly, "SorviEngine.Video", kVideoEntries, Count(kVideoEntries)},
    {"SorviEngine", "SorviEngineInternal.Input", kInputEntries, Count(kInputEntries)},
};

template <int Module> void BuildCache()
{
    s_Caches[Module].Build();
}

template <int Module> void ClearCache()
{
    s_Caches[Module].Clear();
}

const ScriptingClassCacheFunction kBuilders[kManagedCacheModuleCount] = {
    &BuildCache<0>, &BuildCache<1>, &BuildCache<2>, &BuildCache<3>, &BuildCache<4>, &BuildCache<5>};
const ScriptingClassCacheFunction kClearers[kManagedCacheModuleCount] = {
    &ClearCache<0>, &ClearCache<1>, &ClearCache<2>, &ClearCache<3>, &ClearCache<4>, &ClearCache<5>};
} // namespace

ModuleCallbacks& GetModuleCallbacks()
{
    return s_ModuleCallbacks;
}

ScriptingLookup* SetScriptingLookup(ScriptingLookup* lookup)
{
    ScriptingLookup* previous = s_Lookup;
    s_Lookup = lookup;
    return previous;
}

void ScriptingAddInternalCall(const char* name, const void* function)
{
    if (s_Lookup != nullptr)
        s_Lookup->AddInternalCall(name, function);
}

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

ScriptingMethodPtr GetScriptingMethodChecked(const char* assembly, const char* nameSpace, const char* className,
                                             const char* methodName)
{
    ScriptingClassPtr klass = FindClass(assembly, nameSpace, className);
    ScriptingMethodPtr method =
        klass != nullptr && s_Lookup != nullptr ? s_Lookup->FindMethod(klass, methodName) : nullptr;
    if (method == nullptr)
        ErrorString(FormatString("Unable to find method %s in [%s]%s.%s", methodName, assembly, nameSpace, className));
    return method;
}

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

void RebuildScriptingClassCaches()
{
    for (int i = 0; i < s_CacheCallbackCount; ++i)
        if (s_CacheCallbacks[i].build != nullptr)
            s_CacheCallbacks[i].build();
}

ManagedCallbackCache::ManagedCallbackCache(const char* assembly, const char* nameSpace,
                                           const ManagedCacheEntryDescription* entries, int count)
    : m_Assembly(assembly), m_Namespace(nameSpace), m_Descriptions(entries),
      m_Count(count < kMaxEntries ? count : kMaxEntries)
{
}

ManagedCallbackCache& ManagedCallbackCache::Get()
{
    if (!m_Built)
    {
        Build();
        if (!m_CallbacksRegistered)
        {
            m_CallbacksRegistered = true;
            const int module = static_cast<int>(this - s_Caches);
            if (module >= 0 && module < kManagedCacheModuleCount)
                RegisterScriptingClassCacheCallbacks(kBuilders[module], kClearers[module]);
        }
    }
    return *this;
}

void ManagedCallbackCache::Build()
{
    for (int i = 0; i < m_Count; ++i)
    {
        const ManagedCacheEntryDescription& d = m_Descriptions[i];
        ManagedCacheEntry& entry = m_Entries[i];
        entry = ManagedCacheEntry{};
        if (d.methodName != nullptr)
            entry.method = GetScriptingMethodChecked(m_Assembly, m_Namespace, d.className, d.methodName);
        else
            entry.klass = d.logWhenMissing ? GetScriptingTypeChecked(m_Assembly, m_Namespace, d.className)
                                           : GetScriptingType(m_Assembly, m_Namespace, d.className);
    }
    m_Built = true;
}

void ManagedCallbackCache::Clear()
{
    for (ManagedCacheEntry& entry : m_Entries)
        entry = ManagedCacheEntry{};
    m_Built = false;
}

ManagedCallbackCache& GetManagedCallbackCache(ManagedCacheModule module)
{
    return s_Caches[module];
}
