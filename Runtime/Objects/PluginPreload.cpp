/*
 * Finds native plug-ins by bare file name, loads them with dlopen and keeps one record per library
 * with the entry points it exports. A load resolves the name through a cached path table, opens
 * the file, and registers the module, which runs the plug-in's own load function. Later calls walk
 * the records in load order to pass on graphics device events or to ask for audio effects.
 * Plug-ins and engine code exchange interface tables through a map keyed by 128-bit id. All of
 * this shares one process-wide state object.
 */
#include "Runtime/Objects/PluginPreload.h"

#include <dlfcn.h>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GlobalManagers.h"

namespace
{
using SetGraphicsDeviceFunction = void (*)(void* device, int deviceType, int eventType);
using RenderEventFunction = void (*)(int eventID);
using GetAudioEffectDefinitionsFunction = int (*)(void* definitions);
using PluginLoadFunction = void (*)(PluginInterfaceRegistry* registry);
using PluginUnloadFunction = void (*)();

constexpr int kNullDeviceType = 4;
constexpr int kGraphicsDeviceEventInitialize = 0;

// Every function pointer is null when the library lacks that export, so callers test before
// calling.
struct NativePluginRecord
{
    // The dlopen handle, which also serves as the plug-in's identity when looking for duplicates.
    void* module;
    SetGraphicsDeviceFunction setGraphicsDevice;
    RenderEventFunction renderEvent;
    GetAudioEffectDefinitionsFunction getAudioEffectDefinitions;
    PluginLoadFunction pluginLoad;
    PluginUnloadFunction pluginUnload;
};

struct PluginState
{
    // Guards pathTable; it is released before any library is opened.
    CriticalSection pathLock;
    std::map<String, String> pathTable;
    // Append-only, so an index stays valid for the whole run, while a reference may dangle after a
    // load.
    std::vector<NativePluginRecord> records;
    // Keyed by {high, low}. The table pointers are stored as given, so a table must outlive its
    // entry.
    std::map<std::pair<uint64_t, uint64_t>, void*> interfaces;
    int deviceType = -1;
};

PluginState& GetPluginState()
{
    static PluginState state;
    return state;
}

void* GetInterfaceEntry(PluginInterfaceGUID guid)
{
    auto& interfaces = GetPluginState().interfaces;
    auto found = interfaces.find({guid.high, guid.low});
    return found != interfaces.end() ? found->second : nullptr;
}

void RegisterInterfaceEntry(PluginInterfaceGUID guid, void* table)
{
    // emplace leaves an existing entry alone, so replacing a table takes RemovePluginInterface
    // first.
    GetPluginState().interfaces.emplace(std::make_pair(guid.high, guid.low), table);
}

} // namespace

String ResolvePluginPath(const char* name)
{
    String fileName(name);
    // "foo" becomes "foo.so" and "foo.1" becomes "foo.1.so", while "foo.so" stays as it is.
    if (GetPathNameExtension(fileName) != "so")
        fileName += ".so";
    const String plugins = AppendPathName(GetDataPath(), "Plugins");
    const String architectureFolder = AppendPathName(plugins, "x86_64");
    for (const String& folder : {architectureFolder, plugins})
    {
        const String candidate = AppendPathName(folder, fileName);
        // Without a data path neither candidate is accepted and the name comes back unchanged.
        if (!GetDataPath().Empty() && IsFileCreated(candidate))
            return candidate;
    }
    return String(name);
}

namespace
{
void* LoadPluginLibrary(const String& path)
{
    // RTLD_NOW makes unresolved symbols fail here instead of at a first call; RTLD_LOCAL keeps one
    // plug-in's symbols from resolving those of libraries loaded later.
    void* module = dlopen(path.CStr(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        const char* error = dlerror();
        // Copied at once, since a later loader call may overwrite the text behind the pointer.
        const String reason(error != nullptr ? error : "");
        if (!CheckPluginArchitecture(path))
            ErrorString(String("Failed to load '") + path + "' with error '" + reason + "'.");
    }
    return module;
}

template <class Function> Function FindExport(void* module, const char* name)
{
    return reinterpret_cast<Function>(dlsym(module, name));
}

// Records the module unless it is known; the new record's index, or -1.
int RegisterNativePlugin(void* module)
{
    PluginState& state = GetPluginState();
    // dlopen answers the same handle for a library already open, so "foo" and "foo.so", which
    // resolve to one file, give one record.
    for (const NativePluginRecord& record : state.records)
        if (record.module == module)
            return -1;
    NativePluginRecord record;
    record.module = module;
    record.setGraphicsDevice = FindExport<SetGraphicsDeviceFunction>(module, "SorviSetGraphicsDevice");
    record.renderEvent = FindExport<RenderEventFunction>(module, "SorviRenderEvent");
    record.getAudioEffectDefinitions =
        FindExport<GetAudioEffectDefinitionsFunction>(module, "SorviGetAudioEffectDefinitions");
    record.pluginLoad = FindExport<PluginLoadFunction>(module, "SorviPluginLoad");
    record.pluginUnload = FindExport<PluginUnloadFunction>(module, "SorviPluginUnload");
    state.records.push_back(record);
    // Taken before the plug-in's code runs: its load function may load further plug-ins, which
    // append behind this one.
    const int index = static_cast<int>(state.records.size()) - 1;
    // The record is already in the list, so a nested load of the same library finds it and does
    // not register it twice.
    if (record.pluginLoad != nullptr)
        record.pluginLoad(GetPluginInterfaceRegistry());
    using SetEventQueueFunction = void (*)(void* queue);
    if (auto setEventQueue = FindExport<SetEventQueueFunction>(module, "SorviSetEventQueue"))
        if (void* queue = NativePluginEventQueueSeam()->GetEventQueue())
            setEventQueue(queue);
    return index;
}

// A bare file name: not empty, no folder separator, no "..".
bool IsBareFileName(const String& name)
{
    // Any ".." is refused, even inside a name such as "a..b"; "foo.so" passes.
    return !name.Empty() && name.FindFirstOf("/\\") == String::npos && name != "." && name.Find("..") == String::npos;
}

String LoadNativePlugin(const char* name, void** handle, int* addedIndex)
{
    // Cleared first, so that every early return leaves the caller a null handle.
    if (handle != nullptr)
        *handle = nullptr;
    // Only bare names are plug-ins; the scripting runtime also asks here for
    // paths of its own (ahead-of-time images), which are simply not found.
    if (!IsBareFileName(String(name)))
        return String(name);
    PluginState& state = GetPluginState();
    String path;
    {
        state.pathLock.Lock();
        const String key(name);
        auto found = state.pathTable.find(key);
        // Misses are cached too: a name without a file maps to itself, and a file added later in
        // the run is not noticed.
        if (found == state.pathTable.end())
            found = state.pathTable.emplace(key, ResolvePluginPath(name)).first;
        path = found->second;
        state.pathLock.Unlock();
    }
    // A path equal to the name means no file was found. Returning here keeps the bare name from
    // dlopen, which would search the system's library folders for it.
    if (path.Empty() || path == name)
        return path;
    void* module = LoadPluginLibrary(path);
    if (module == nullptr)
        return String(name);
    const int index = RegisterNativePlugin(module);
    // Is -1 for a library already registered. The returns above leave it untouched, so the caller
    // sets its own starting value.
    if (addedIndex != nullptr)
        *addedIndex = index;
    if (handle != nullptr)
        *handle = module;
    return path;
}

} // namespace

PluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    static PluginInterfaceRegistry registry{&GetInterfaceEntry, &RegisterInterfaceEntry};
    return &registry;
}

void RemovePluginInterface(PluginInterfaceGUID guid)
{
    GetPluginState().interfaces.erase({guid.high, guid.low});
}

SORVI_DEFINE_SEAM(NativePluginEventQueueSeam, NativePluginEventQueueInterface, NullNativePluginEventQueueInterface,
                  Objects, kRequired)

PluginMachineType GetPluginMachineType(const String& path)
{
    FILE* file = fopen(path.CStr(), "rb");
    if (file == nullptr)
        return kPluginMachineUnknown;
    unsigned char header[20] = {};
    const size_t got = fread(header, 1, sizeof header, file);
    fclose(file);
    // The machine field ends at byte 20, so a shorter file cannot be judged.
    if (got < sizeof header || header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
        return kPluginMachineUnknown;
    // e_machine at offset 18, in the file's own byte order (EI_DATA 2: big-endian).
    const unsigned machine = header[5] == 2 ? (header[18] << 8 | header[19]) : (header[19] << 8 | header[18]);
    // A little-endian file with the bytes 3E 00 at offsets 18 and 19 gives 0x00 << 8 | 0x3E =
    // 0x3E, which is x86-64.
    switch (machine)
    {
    // Unknown without a message, unlike the unlisted values in the default case.
    case 0:
        return kPluginMachineUnknown;
    case 0x03:
        return kPluginMachineX86;
    case 0x3E:
        return kPluginMachineX86_64;
    case 0x28:
        return kPluginMachineARM;
    case 0xB7:
        return kPluginMachineARM64;
    default:
        ErrorString(FormatString("Failed to determine '%s' machine type, the value vas 0x%04x", path.CStr(), machine));
        return kPluginMachineUnknown;
    }
}

const char* GetPluginMachineTypeName(int type)
{
    switch (type)
    {
    case kPluginMachineUnknown:
        return "Unknown";
    case kPluginMachineX86:
        return "x86";
    case kPluginMachineX86_64:
        return "x86-64";
    case kPluginMachineARM:
        return "ARM";
    case kPluginMachineARM64:
        return "ARM64";
    default:
        return "Unidentified";
    }
}

bool CheckPluginArchitecture(const String& path)
{
    // A file that is no library of any machine gets the loader's own error.
    const PluginMachineType type = GetPluginMachineType(path);
    // The right architecture also answers false: the load then failed for another reason, and
    // LoadPluginLibrary logs the loader's text instead.
    if (type == kPluginMachineX86_64 || type == kPluginMachineUnknown)
        return false;
    ErrorString(FormatString("Failed to load '%s', expected x86-64 architecture, but was %s architecture. You must "
                             "recompile your plugin for x86-64 architecture.",
                             path.CStr(), GetPluginMachineTypeName(type)));
    return true;
}

String FindOrLoadNativePlugin(const char* name, void** handle)
{
    // A null name becomes the empty string, which is not a bare name, so the result is empty and
    // the handle null.
    return LoadNativePlugin(name != nullptr ? name : "", handle, nullptr);
}

int SendGraphicsDeviceEventToPlugins(void* device, int deviceType, int eventType)
{
    PluginState& state = GetPluginState();
    // Stored before anyone is called, so that a listener asking GetPluginDeviceType sees the new
    // type.
    if (eventType == kGraphicsDeviceEventInitialize)
        state.deviceType = deviceType;
    // Engine listeners hear of the event before the plug-ins do.
    GetGlobalCallbacks().graphicsDeviceEvent.Invoke(device, deviceType, eventType);
    // By index: a plug-in may load another one from inside the call.
    for (size_t i = 0; i < state.records.size(); ++i)
        if (SetGraphicsDeviceFunction function = state.records[i].setGraphicsDevice)
            function(device, deviceType, eventType);
    // Counts plug-ins without the export as well, and those loaded during the loop.
    return static_cast<int>(state.records.size());
}

int GetNativePluginCount()
{
    return static_cast<int>(GetPluginState().records.size());
}

int GetNativePluginAudioEffectDefinitions(int index, void* definitions)
{
    const std::vector<NativePluginRecord>& records = GetPluginState().records;
    // The range is checked before the record is read, and a negative index is rejected before the
    // cast to size_t.
    if (index < 0 || size_t(index) >= records.size() || records[size_t(index)].getAudioEffectDefinitions == nullptr)
        return 0;
    return records[size_t(index)].getAudioEffectDefinitions(definitions);
}

int GetPluginDeviceType()
{
    return GetPluginState().deviceType;
}

void PreloadNativePluginList(const std::vector<String>& names)
{
    PluginState& state = GetPluginState();
    for (const String& name : names)
    {
        // LoadNativePlugin would pass over such a name silently; checking here gets it logged.
        if (!IsBareFileName(name))
        {
            ErrorString(String("Refusing to preload the native plug-in '") + name +
                        "': only file names inside the Plugins folder are taken.");
            continue;
        }
        // Stays -1 when no file is found or loading fails. For the list "a", "a.so" the second
        // entry opens a known module, gets -1 and causes no second event.
        int added = -1;
        LoadNativePlugin(name.CStr(), nullptr, &added);
        if (added < 0)
            continue;
        // Only the plug-in just loaded hears of the initialise event; those
        // loaded before it heard of it already.
        state.deviceType = kNullDeviceType;
        // The record is looked up by index after the load, because nested loads may have moved the
        // vector's storage.
        if (SetGraphicsDeviceFunction function = state.records[static_cast<size_t>(added)].setGraphicsDevice)
            function(nullptr, kNullDeviceType, kGraphicsDeviceEventInitialize);
    }
}
