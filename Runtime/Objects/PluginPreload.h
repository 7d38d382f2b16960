#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"

// Native plug-ins: shared libraries in the data folder's "Plugins" folder
// (its "x86_64" sub-folder first), loaded once and kept for the whole run.

// The 128-bit id of an interface plug-ins exchange, as two 64-bit halves.
struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

// The table handed to SorviPluginLoad: look an interface up, register one
// (the first registration of an id stays).
struct PluginInterfaceRegistry
{
    void* (*GetInterface)(PluginInterfaceGUID guid);
    void (*RegisterInterface)(PluginInterfaceGUID guid, void* table);
};
PluginInterfaceRegistry* GetPluginInterfaceRegistry();
// The plug-in file for the name: "Plugins/x86_64/<name>.so", else
// "Plugins/<name>.so" in the data folder; the name itself when neither exists.
String ResolvePluginPath(const char* name);
// Forgets an interface, so that the owner of one that goes away leaves no
// stale entry behind.
void RemovePluginInterface(PluginInterfaceGUID guid);

// The engine's plug-in event queue, handed to every plug-in registered while
// it exists that exports SorviSetEventQueue; the shell installs it. Without
// it (or while it answers null) no queue is handed out.
class NativePluginEventQueueInterface
{
public:
    virtual void* GetEventQueue() = 0;

protected:
    ~NativePluginEventQueueInterface() = default;
};

class NullNativePluginEventQueueInterface final : public NativePluginEventQueueInterface
{
public:
    void* GetEventQueue() override { return nullptr; }
};

Seam<NativePluginEventQueueInterface>& NativePluginEventQueueSeam();

// The processor architecture of an ELF file.
enum PluginMachineType
{
    kPluginMachineUnknown = 0, // no machine found
    kPluginMachineX86 = 1,
    kPluginMachineX86_64 = 2,
    kPluginMachineARM = 3,
    kPluginMachineARM64 = 4,
};
PluginMachineType GetPluginMachineType(const String& path);
const char* GetPluginMachineTypeName(int type);
// Logs the architecture refusal for an ELF file built for another processor;
// true when it did.
bool CheckPluginArchitecture(const String& path);

// The path the name resolves to (the name itself when no file was found or
// loading failed, and for a name that is not a bare file name: one with a
// separator or ".."). When a file was found the library is loaded, and
// registered unless its module is known already; handle, when given,
// receives the module.
String FindOrLoadNativePlugin(const char* name, void** handle);
// Event 0 (initialise) records the device type. Calls SorviSetGraphicsDevice
// (device, device type, event type) of every loaded plug-in that exports it,
// in load order. Returns the number of loaded plug-ins.
int SendGraphicsDeviceEventToPlugins(void* device, int deviceType, int eventType);
int GetNativePluginCount();
// Calls SorviGetAudioEffectDefinitions (definitions) of the plug-in at the
// load-order index and returns the count it answers; 0 when the index is out
// of range or the plug-in does not export it. The layout behind
// `definitions` belongs to the audio layer.
int GetNativePluginAudioEffectDefinitions(int index, void* definitions);
// The device type of the last initialise event (-1 before the first).
int GetPluginDeviceType();

// Loads the given plug-ins in order, before any graphics device exists; each
// newly loaded plug-in is told once of the initialise event of the null
// device (type 4). Only bare file names are taken.
void PreloadNativePluginList(const std::vector<String>& names);
