/*
 * Keeps the remote "prefs" values as typed entries that can be read from several threads. The
 * registry calls OnPrefs with the store as owner, which leads to OnPrefsSection; there the JSON
 * nodes are converted, the map is refilled under the lock and a notice to the scripts is queued.
 * The typed getters go through Read and Find, which take the stored kind into account. The update
 * counter and the scripting cache belong to the process and not to a store.
 */
#include "Runtime/OnlineServices/Analytics/RemoteSettingsStore.h"

#include <atomic>
#include <limits>

#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Mono/Json/JsonReadTransfer.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/OnlineServices/Analytics/ConfigSectionRegistry.h"

namespace
{
std::atomic<uint32_t> s_UpdateCount{0};

const ManagedCacheEntryDescription kRemoteSettingsEntries[] = {
    {"RemoteSettings", "CallOnUpdate", false},
};

ManagedCallbackCache& RemoteSettingsScriptingCache()
{
    static ManagedCallbackCache cache("SorviEngine.dll", "SorviEngine", kRemoteSettingsEntries, 1);
    return cache;
}

void OnPrefs(const void* owner, const String& name, JsonReadTransfer& reader)
{
    // The registry hands owners back as const void*. Register passed a non-const this, so casting
    // the const away is valid.
    const_cast<RemoteSettingsStore*>(static_cast<const RemoteSettingsStore*>(owner))->OnPrefsSection(name, reader);
}

void RunOnUpdate(void*)
{
    CallRemoteSettingsOnUpdate();
}

// The store's value of a JSON node; false for the kinds it does not keep.
bool ToValue(const JsonValue& node, RemoteSettingsStore::Value& value)
{
    // The order decides the kind: 7 is kept as an int and 2.5 as a float. A whole number too wide
    // for IsInt, such as 5000000000, fails the float test as well and is dropped instead of being
    // rounded.
    if (node.IsInt())
    {
        value.kind = RemoteSettingsStore::kInt;
        value.integer = node.GetInt();
    }
    else if (node.IsNumber() && !node.IsInt64() && !node.IsUint64())
    {
        value.kind = RemoteSettingsStore::kFloat;
        value.number = static_cast<float>(node.GetDouble());
    }
    else if (node.IsBool())
    {
        value.kind = RemoteSettingsStore::kBool;
        value.flag = node.GetBool();
    }
    else if (node.IsString())
    {
        value.kind = RemoteSettingsStore::kString;
        value.text = String(node.GetString(), node.GetStringLength(), kMemString);
    }
    else
        return false;
    return true;
}
} // namespace

void RemoteSettingsStore::Register(ConfigSectionRegistry& registry)
{
    // The list keeps a bare pointer to this store, so Unregister must run on the same registry
    // before the store is destroyed.
    RegisterSection(registry, "prefs", &OnPrefs, this, m_Registered);
}

void RemoteSettingsStore::Unregister(ConfigSectionRegistry& registry)
{
    UnregisterSection(registry, "prefs", &OnPrefs, this, m_Registered);
}

void RemoteSettingsStore::OnPrefsSection(const String& sectionName, JsonReadTransfer& reader)
{
    if (!(sectionName == "prefs"))
        return;
    const JsonValue& root = reader.GetRoot();
    auto prefs = root.FindMember("prefs");
    // Leaving before the clear keeps the old values when "prefs" is not an object. An empty object
    // does clear them.
    if (prefs == root.MemberEnd() || !prefs->value.IsObject())
        return;
    // Held from the clear to the last insertion, so a getter on another thread sees the old
    // content or the new, never a half-filled map.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Values.clear();
    for (auto member = prefs->value.MemberBegin(); member != prefs->value.MemberEnd(); ++member)
    {
        Value value;
        // A name that occurs twice keeps its first value, because emplace does not overwrite.
        if (ToValue(member->value, value))
            m_Values.emplace(String(member->name.GetString(), member->name.GetStringLength(), kMemString),
                             std::move(value));
    }
    // The callback gets no store pointer, so it can still run after this store is gone. Without a
    // scheduler the values change but no notice is queued.
    if (BackgroundJobScheduler* background = GetBackgroundJobScheduler())
        background->QueueMainThreadCallback(&RunOnUpdate, nullptr);
}

// Takes no lock itself: the caller must hold m_Lock for as long as it uses the returned pointer,
// since a new document clears the map.
const RemoteSettingsStore::Value* RemoteSettingsStore::Find(const String& key, Kind kind) const
{
    auto it = m_Values.find(key);
    return it != m_Values.end() && it->second.kind == kind ? &it->second : nullptr;
}

template <class T>
T RemoteSettingsStore::Read(const String& key, Kind kind, T Value::*member, const T& defaultValue) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const Value* value = Find(key, kind);
    // The value is copied out while the lock is held. Kinds are not converted: GetFloat on a key
    // stored as the int 3 gives the default.
    return value != nullptr ? value->*member : defaultValue;
}

int32_t RemoteSettingsStore::GetInt(const String& key, int32_t defaultValue) const
{
    return Read(key, kInt, &Value::integer, defaultValue);
}

float RemoteSettingsStore::GetFloat(const String& key, float defaultValue) const
{
    return Read(key, kFloat, &Value::number, defaultValue);
}

String RemoteSettingsStore::GetString(const String& key, const String& defaultValue) const
{
    return Read(key, kString, &Value::text, defaultValue);
}

bool RemoteSettingsStore::GetBool(const String& key, bool defaultValue) const
{
    return Read(key, kBool, &Value::flag, defaultValue);
}

bool RemoteSettingsStore::HasKey(const String& key) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Values.count(key) != 0;
}

size_t RemoteSettingsStore::GetCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Values.size();
}

int32_t RemoteSettingsStore::GetKind(const String& key) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_Values.find(key);
    return it != m_Values.end() ? it->second.kind : -1;
}

void CallRemoteSettingsOnUpdate()
{
    // Counted before the lookup is tested, so the number rises even where no scripting is
    // installed.
    s_UpdateCount.fetch_add(1);
    ScriptingLookup* lookup = ScriptingLookupSeam().Installed();
    if (lookup == nullptr)
        return;
    ScriptingMethodPtr method = RemoteSettingsScriptingCache().Get().Entry(0).method;
    if (method != nullptr)
        lookup->InvokeStatic(method, nullptr, 0);
}

uint32_t GetRemoteSettingsUpdateCount()
{
    return s_UpdateCount.load();
}
