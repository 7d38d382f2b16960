#include "Runtime/Shell/Settings/BuildSettings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/EngineVersion.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Utilities/Terminator.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Shell/Settings/SettingsTransfer.h"

namespace
{
bool IsRegistered(const GlobalCallbackListBase& list, GlobalCallbackListBase::AnyFunction function)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.EntryAt(i).function == function && !list.EntryAt(i).takesUserData)
            return true;
    return false;
}

// One stored class hash: the class as its persistent type id (-1 for none).
struct StoredClassHash
{
    int32_t classID = -1;
    Hash128 hash;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(classID, "first", "Type*");
        transfer.Transfer(hash, "second");
    }
};

struct StoredScriptHash
{
    Hash128 first;
    Hash128 second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The two tables are stored as maps.
template <class T> class StoredMap : public TransferVector<T>
{
};

bool HashLess(const Hash128& a, const Hash128& b)
{
    if (a.u64[0] != b.u64[0])
        return a.u64[0] < b.u64[0];
    return a.u64[1] < b.u64[1];
}

uintptr_t Address(const TypeDescriptor* type)
{
    return reinterpret_cast<uintptr_t>(type);
}

using ClassHash = std::pair<const TypeDescriptor*, Hash128>;

bool ClassHashLess(const ClassHash& a, const ClassHash& b)
{
    if (a.first != b.first)
        return Address(a.first) < Address(b.first);
    return HashLess(a.second, b.second);
}

// The class of a stored id: by persistent id, else by runtime index.
const TypeDescriptor* ClassFromStoredID(int32_t classID)
{
    const TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr || classID == -1)
        return nullptr;
    if (const TypeDescriptor* type = registry->FindByPersistentTypeID(classID))
        return type;
    // A runtime index from a live build; one outside the table names nothing.
    const uint32_t index = static_cast<uint32_t>(classID);
    return index < registry->GetRuntimeTypeCount() ? registry->GetTypeByRuntimeIndex(index) : nullptr;
}

// The scene's path without extension, without a leading "Assets/".
String PathWithoutAssetsFolder(const String& path)
{
    String result = DeletePathNameExtension(path);
    if (BeginsWithCaseInsensitive(result.CStr(), "Assets/"))
        result.Erase(0, result.Find('/') + 1);
    return result;
}

bool SameText(const char* a, const char* b)
{
    return CaseInsensitiveCompare(a, b) == 0;
}
} // namespace

template <class T> struct SerializeTraits<StoredMap<T>> : SerializeTraits<TransferVector<T>>
{
    static const char* GetTypeString() { return "map"; }
};

BuildSettings* GetBuildSettings()
{
    return ObjectCast<BuildSettings>(GlobalManagerSlots::GetManager(kBuildSettingsSlot));
}

void PreloadNativePlugins()
{
    if (const BuildSettings* settings = GetBuildSettings())
        PreloadNativePluginList(settings->preloadedPlugins);
}

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // A second registration would load every plug-in a second time.
    GlobalCallbackList<>& list = GetGlobalCallbacks().earlyGlobalManagersLoaded;
    if (!IsRegistered(list, &PreloadNativePlugins))
        list.Register(&PreloadNativePlugins);
}

bool BuildSettings::CheckReadVersion() const
{
    if (!EngineVersion(m_Version.CStr()).IsLess(EngineVersion(kOldestReadableVersion)))
        return true;
    ErrorString("Incompatible build settings.");
    TerminateProcess(1);
    return false;
}

template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    // The settings hold no persistent pointers.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;

    transfer.Transfer(scenes, "scenes");
    TransferVector<String> plugins;
    if constexpr (!TransferFunction::IsReading())
        plugins.assign(preloadedPlugins.begin(), preloadedPlugins.end());
    transfer.Transfer(plugins, "preloadedPlugins");
    if constexpr (TransferFunction::IsReading())
        preloadedPlugins.assign(plugins.begin(), plugins.end());
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Transfer(buildTags, "buildTags");
    transfer.Transfer(buildGUID, "buildGUID");
    transfer.Transfer(reservedFlags[0], "reservedFlag0");
    transfer.Transfer(reservedFlags[1], "reservedFlag1");
    transfer.Transfer(reservedFlags[2], "reservedFlag2");
    transfer.Transfer(reservedFlags[3], "reservedFlag3");
    transfer.Transfer(reservedFlags[4], "reservedFlag4");
    transfer.Transfer(reservedFlags[5], "reservedFlag5");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(reservedFlags[6], "reservedFlag6");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    if constexpr (TransferFunction::IsReading())
    {
        // Nothing after the version is read from data this old.
        if (!CheckReadVersion())
            return;
    }

    StoredMap<StoredClassHash> classHashes;
    StoredMap<StoredScriptHash> scripts;
    if constexpr (!TransferFunction::IsReading())
    {
        for (const ClassHash& entry : runtimeClassHashes)
            classHashes.push_back({entry.first != nullptr ? entry.first->persistentId : -1, entry.second});
        for (const auto& entry : scriptHashes)
            scripts.push_back({entry.first, entry.second});
    }
    transfer.Transfer(classHashes, "runtimeClassHashes");
    transfer.Transfer(scripts, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    if constexpr (TransferFunction::IsReading())
    {
        runtimeClassHashes.clear();
        for (const StoredClassHash& entry : classHashes)
            runtimeClassHashes.emplace_back(ClassFromStoredID(entry.classID), entry.hash);
        std::sort(runtimeClassHashes.begin(), runtimeClassHashes.end(), ClassHashLess);
        scriptHashes.clear();
        for (const StoredScriptHash& entry : scripts)
            scriptHashes.emplace_back(entry.first, entry.second);
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

void BuildSettings::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    levels.clear();
    levels.reserve(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
        levels.push_back(FormatString("level%d", static_cast<int>(i)));
}

int BuildSettings::GetSceneIndex(const char* name) const
{
    if (name == nullptr)
        return -1;
    const int count = static_cast<int>(scenes.size());
    if (std::strchr(name, '/') != nullptr)
    {
        for (int i = 0; i < count; ++i)
            if (SameText(scenes[static_cast<size_t>(i)].CStr(), name))
                return i;
        for (int i = 0; i < count; ++i)
            if (SameText(PathWithoutAssetsFolder(scenes[static_cast<size_t>(i)]).CStr(), name))
                return i;
        return -1;
    }
    for (int i = 0; i < count; ++i)
    {
        const String file = DeletePathNameExtension(GetLastPathNameComponent(scenes[static_cast<size_t>(i)]));
        if (SameText(file.CStr(), name))
            return i;
    }
    return -1;
}

String BuildSettings::GetScenePathFromName(const char* name)
{
    String path(name != nullptr ? name : "");
    if (!BeginsWithCaseInsensitive(path.CStr(), "Assets/"))
        path.Insert(0, "Assets/", 7);
    if (!EndsWithCaseInsensitive(path.CStr(), path.Length(), ".sorvi", 6))
        path.Append(".sorvi");
    return path;
}

Hash128 BuildSettings::GetRuntimeClassHash(const TypeDescriptor* type) const
{
    auto found = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), type,
                                  [](const ClassHash& entry, const TypeDescriptor* key)
                                  { return Address(entry.first) < Address(key); });
    return found != runtimeClassHashes.end() && found->first == type ? found->second : Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& key) const
{
    auto found = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), key,
                                  [](const std::pair<Hash128, Hash128>& entry, const Hash128& wanted)
                                  { return HashLess(entry.first, wanted); });
    return found != scriptHashes.end() && found->first == key ? found->second : Hash128();
}

void BuildSettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kClassID, "BuildSettings"};
    info.facts.globalManagerSlot = kBuildSettingsSlot;
    RegisterObjectClass<BuildSettings>(registry, info);
}
