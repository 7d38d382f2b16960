#pragma once

#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// Loading the scripting runtime library, binding its entry points, starting
// the root domain and shutting it down again.

// The runtime folder (the data folder's "Mono") and the runtime library: the
// data folder's own copy when it ships one, else the system's Mono.
void GetMonoPaths(String& libraryPath, String& runtimeFolder);
// The folders PlayerMain hands to LoadMono: the data folder's "Managed",
// then the runtime folder; and the configuration folder (runtime + "etc").
std::vector<String> GetMonoSearchPaths(const String& runtimeFolder);
String GetMonoConfigFolder(const String& runtimeFolder);

// Opens the library and binds the entry point table ahead of LoadMono,
// silently: a failure leaves the library unbound, for LoadMono to try again
// and report.
bool MapMonoLibrary(const String& libraryPath);
// Opens the library (never closed again) unless it is mapped, binds the entry
// point table and starts the runtime. logFile and flag are accepted and not
// used.
bool LoadMono(const std::vector<String>& searchPaths, const String& configFolder, const String& libraryPath,
              const char* logFile, int flag);
bool InitializeMonoRuntime(const std::vector<String>& searchPaths, const String& configFolder, int argc,
                           const char** argv);
void SetMonoPaths(const std::vector<String>& searchPaths, const String& configFolder);
// Shuts the runtime down once; the library stays mapped.
void CleanupMono();
// Clears every slot of the table and forgets the library handle.
void UnloadMono();
bool IsMonoLoaded();

// The file of a native plug-in under the data folder's "Plugins" folder (its
// "x86_64" sub-folder when that exists), or the name unchanged.
String FindNativePluginFile(const char* name);

// The runtime's native library folder: the runtime folder's "x86_64" when it
// exists, else the runtime folder.
String GetMonoLibraryFolder();
// The exported symbol of a loaded module, or null (no module, no symbol).
void* GetProcAddressByName(void* module, const String& name);

// Whether the folder, made a full path, is one of the runtime's search paths.
bool IsPlatformAssemblyFolder(const String& folder);
// The callback handed to the runtime: the assembly file's folder is asked
// with IsPlatformAssemblyFolder; the answer is printed and returned.
int PlatformAssemblyCallback(const char* imageName);
// The abort signal's handler: prints and returns.
void OnAbortSignal(int signal);
