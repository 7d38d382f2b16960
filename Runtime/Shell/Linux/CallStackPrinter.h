#pragma once

#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <sys/types.h>
#include <ucontext.h>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Shell/Linux/SignalSafe.h"

// The executable and the shared objects mapped into a process, read from its
// mapping list into fixed storage: filling and searching the table allocate
// nothing, so a crash handler can use it.
class LoadedModuleTable
{
public:
    static constexpr int kMaxModules = 1024;
    static constexpr size_t kPathStorage = 256 * 1024;

    struct Module
    {
        uintptr_t base; // lowest mapped address of the file
        uintptr_t end;  // end of its highest mapping
        uint32_t pathOffset;
        uint32_t pathLength;
    };

    // Reads the modules of the process (0: the calling one): every mapped
    // file that starts with an ELF header at offset 0. False when the
    // mapping list cannot be read.
    bool Load(int pid = 0);
    void Clear() { m_Count = 0, m_PathUsed = 0; }

    int GetCount() const { return m_Count; }
    const Module& Get(int index) const { return m_Modules[index]; }
    const char* GetPath(int index) const { return m_Paths + m_Modules[index].pathOffset; }
    // The module whose mapped range holds address, or -1.
    int Find(uintptr_t address) const;

private:
    static bool AddMapping(const MemoryMapping& mapping, void* user);

    Module m_Modules[kMaxModules];
    char m_Paths[kPathStorage];
    int m_Count = 0;
    size_t m_PathUsed = 0;
    const SafeMemoryReader* m_Reader = nullptr; // while loading
};

// Symbol types of a frame's module, as the printer names them.
enum CallStackSymbolType
{
    kSymbolTypeNone = 0,
    kSymbolTypeExported = 4,
};

constexpr size_t kCallStackTextCapacity = 2048;

// One frame as the printer hands it to OnCallstackEntry.
struct CallStackEntry
{
    uint64_t offset;
    char name[kCallStackTextCapacity];
    char undecoratedName[kCallStackTextCapacity];
    char undecoratedFullName[kCallStackTextCapacity];
    uint64_t offsetFromSymbol;
    uint32_t offsetFromLine;
    int lineNumber;
    char lineFileName[kCallStackTextCapacity];
    int symbolType;
    const char* symbolTypeText; // null for an unknown type
    char moduleName[kCallStackTextCapacity];
    uint64_t baseOfImage;
    char loadedImageName[kCallStackTextCapacity];
};

// What the scripting runtime knows of an address inside code its compiler
// produced.
struct ManagedFrameInfo
{
    const char* methodName;
    const char* fullName;
    const char* assemblyDescription;
    const char* sourceFile; // null when unknown
    int line;
};
// Installed by the scripting layer; answers false for an address outside
// compiled managed code, as it does while no runtime is loaded.
class ManagedFrameLookupInterface
{
public:
    virtual bool LookupManagedFrame(uintptr_t, ManagedFrameInfo&) = 0;

protected:
    ~ManagedFrameLookupInterface() = default;
};

class NullManagedFrameLookupInterface final : public ManagedFrameLookupInterface
{
public:
    bool LookupManagedFrame(uintptr_t, ManagedFrameInfo&) override { return false; }
};

Seam<ManagedFrameLookupInterface>& ManagedFrameLookupSeam();

// Options of the printer. The player passes kCallStackAllOptions; bits 0 to 2
// are carried but not tested.
enum CallStackPrinterOptions
{
    kCallStackReadFileVersion = 8,
    kCallStackBuildSearchPath = 16,
    kCallStackUseSymbolServer = 32,
    kCallStackAllOptions = 63,
};

// Turns native call stacks into text lines naming function, module and
// address, through the unwinder (backtrace) and the dynamic loader's symbol
// lookup (dladdr). Frames of just-in-time compiled managed code are named by
// the scripting runtime. Derived printers change where the lines go.
class CallStackPrinter
{
public:
    enum EntryKind
    {
        kFirstEntry = 0,
        kNextEntry = 1,
        kLastEntry = 2,
    };

    // The extra search path is copied (cut to 4095 bytes). A process id other
    // than the caller's can have its modules listed but not its stacks shown.
    CallStackPrinter(int options, const char* extraSearchPath, pid_t processId);
    virtual ~CallStackPrinter();
    CallStackPrinter(const CallStackPrinter&) = delete;
    CallStackPrinter& operator=(const CallStackPrinter&) = delete;

    // Reads the module list once and reports it (later calls answer at once).
    bool LoadModules();
    // Prints up to maxFrames frames of a thread: from the interrupted point of
    // a signal context when one is given, else from the caller. Only the
    // calling thread's stack can be read.
    bool ShowCallstack(pthread_t thread, const ucontext_t* context, int maxFrames);
    // Prints the given return addresses (up to count, or the first 0).
    bool ShowAddresses(const uintptr_t* addresses, int count);

protected:
    virtual void OnSymbolInit(const char* searchPath, unsigned symbolOptions, const char* userName);
    virtual void OnLoadModule(const char* imageName, const char* moduleName, uint64_t base, uint32_t size, int result,
                              const char* symbolTypeText, const char* pdbName, uint64_t fileVersion);
    virtual void OnCallstackEntry(EntryKind kind, const CallStackEntry& entry);
    virtual void OnDebugHelpError(const char* functionName, int errorCode, uint64_t address);
    // The base sends the text to standard error.
    virtual void OnOutput(const char* text);
    virtual bool LookupManagedFrame(uintptr_t address, CallStackEntry& entry);

    // A printer made inside a signal handler: no demangling (it allocates)
    // and no memory besides the given module table and static frame storage.
    // Only one such printer may be working at a time.
    void UseSignalSafeMode(LoadedModuleTable* table);
    // Formats a line into a 2048-byte buffer and sends it to OnOutput.
    void Output(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void BuildSearchPath();
    void DescribeAddress(uintptr_t address, CallStackEntry& entry);

    int m_Options;
    pid_t m_ProcessId;
    bool m_Initialised = false;
    bool m_SignalSafe = false;
    bool m_OwnsTable = false;
    LoadedModuleTable* m_Modules = nullptr;
    char m_ExtraSearchPath[4096];
    char m_SearchPath[4096];
};
