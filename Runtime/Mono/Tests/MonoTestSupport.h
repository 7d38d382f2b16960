#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

class MonoManager;

// The scripting runtime's tests. Mono starts once per process: the tests of
// this program share one runtime (MonoTestRuntime), and start-up failures,
// other data folders and shut-down run in a child process of this program
// ("<program> --mono-child <role> <arguments...>").
constexpr char kMonoChildOption[] = "--mono-child";
int RunMonoChild(int argc, char** argv);

struct ChildResult
{
    int exitCode = -1;
    std::string output; // standard output and error together
};
ChildResult RunChild(const std::string& role, const std::vector<std::string>& arguments);

// A fresh data folder under the system temporary folder with a "Managed"
// folder holding the given files (name -> source file or literal bytes).
struct DataFile
{
    std::string name;
    std::string sourcePath; // copied when set
    std::string bytes;      // written otherwise
};
std::string MakeDataFolder(const std::vector<DataFile>& managedFiles);
DataFile EngineAssembly();
DataFile GameAssembly(const char* name = "Game.dll");

// Points the engine at the data folder (the data path and the current folder).
void UseDataFolder(const std::string& folder);
// Starts the system's Mono for the data folder; false when it did not start.
bool StartMono(const std::string& dataFolder);
// A MonoManager with the assembly names, loaded (ReloadAllAssemblies runs
// through its after-load operation); the result of that reload in *result.
MonoManager* CreateMonoManager(const std::vector<String>& names, int* result);

// The shared runtime of this process: the engine assembly, Game.dll and no
// Extra.dll, loaded by a MonoManager in slot 5.
struct MonoTestRuntime
{
    std::string dataFolder;
    MonoManager* manager = nullptr;
    int reloadResult = -1;
};
const MonoTestRuntime& GetMonoTestRuntime();

// Counts the lines of text equal to line.
int CountLines(const std::string& text, const std::string& line);

// Registers the test environment that builds the engine's type system as the
// player does before scripting loads (for test programs with a main of their own).
void AddMonoTypeSystemTestEnvironment();
