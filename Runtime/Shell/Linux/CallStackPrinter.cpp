/*
 * Captures native call stacks and prints them as text, one line per frame. ShowCallstack collects
 * addresses with backtrace, drops the frames of the walk itself and hands the rest to
 * ShowAddresses. That loads the module table on first use, then names each address through the
 * managed lookup or, failing that, through dladdr and the table. Every result passes through a
 * virtual On method, then Output, then OnOutput, so a derived printer can replace one stage and
 * keep the others. In signal-safe mode the frame array and the entry are statics shared by all
 * printers.
 */
#include "Runtime/Shell/Linux/CallStackPrinter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <sys/utsname.h>
#include <unistd.h>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
// ShowCallstack clamps its request to this. The 8 extra slots of s_SignalFrames match the 8 that
// ShowCallstack adds to its capacity, so the two numbers have to change together.
constexpr int kMaxFrames = 1024;
// Address arrays smaller than this live on the stack.
constexpr size_t kStackAddressBytes = 2000;
// These two options are only reported: OnSymbolInit prints their union, 0x210, as "symOptions:
// 528".
constexpr unsigned kSymbolOptionLoadLines = 0x10;
constexpr unsigned kSymbolOptionFailCriticalErrors = 0x200;
const char* const kMissingStackTrace = "<Missing stacktrace information>\n";

// Indexed by symbol type, so the order matters: kSymbolTypeNone (0) must stay "-nosymbols-" and
// kSymbolTypeExported (4) "-exported-".
const char* const kSymbolTypeTexts[] = {"-nosymbols-", "COFF", "CV",  "PDB",    "-exported-",
                                        "-deferred-",  "SYM",  "DIA", "Virtual"};

// The frame storage of the signal-safe printer: one crash is printed at a time.
uintptr_t s_SignalFrames[kMaxFrames + 8];
// The frame being described in signal-safe mode; its six 2048-byte texts make it over 12 KB.
CallStackEntry s_SignalEntry;

const char* SymbolTypeText(int type)
{
    return type >= 0 && type < int(sizeof(kSymbolTypeTexts) / sizeof(kSymbolTypeTexts[0])) ? kSymbolTypeTexts[type]
                                                                                           : nullptr;
}

// Copies at most capacity - 1 bytes and always terminates the target, so longer text is cut. Null
// text gives the empty string. The capacity must be at least 1.
void CopyText(char* target, const char* text, size_t capacity = kCallStackTextCapacity)
{
    size_t length = text ? strlen(text) : 0;
    if (length > capacity - 1)
        length = capacity - 1;
    // With a null text the length is 0, and memcpy must not be given a null pointer even then.
    if (length)
        memcpy(target, text, length);
    target[length] = '\0';
}

// "/usr/lib/libc.so.6" gives "libc.so.6"; a path without a slash comes back whole. The result
// points into the argument.
const char* LastComponent(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Appends text and ';' to a search path of 4096 bytes.
void AppendSearchPart(char* path, const char* part, size_t partLength)
{
    // A part that does not fit with its ';' and terminator is left out whole, never cut. With 4000
    // bytes used, a part of 94 still fits (4000 + 94 + 2 = 4096) and one of 95 does not. A shorter
    // part added later may still find room.
    const size_t used = strlen(path);
    if (used + partLength + 2 > 4096)
        return;
    memcpy(path + used, part, partLength);
    path[used + partLength] = ';';
    path[used + partLength + 1] = '\0';
}

// Kernel release "6.1.0-18-amd64" as three numbers.
void ParseRelease(const char* release, int numbers[3])
{
    numbers[0] = numbers[1] = numbers[2] = 0;
    const char* p = release;
    for (int i = 0; i < 3 && *p; ++i)
    {
        // Reading stops at the first character that is neither a digit nor a dot after one, and
        // numbers not reached stay 0: "5.15-rc1" gives 5, 15, 0.
        while (*p >= '0' && *p <= '9')
            numbers[i] = numbers[i] * 10 + (*p++ - '0');
        if (*p != '.')
            break;
        ++p;
    }
}
} // namespace

SORVI_DEFINE_SEAM(ManagedFrameLookupSeam, ManagedFrameLookupInterface, NullManagedFrameLookupInterface, Shell,
                  kRequired)

bool LoadedModuleTable::AddMapping(const MemoryMapping& mapping, void* user)
{
    // The user pointer is the table that Load passed in. Mappings without an absolute path, such
    // as anonymous memory, [heap] and [stack], belong to no file and are passed over.
    LoadedModuleTable& table = *static_cast<LoadedModuleTable*>(user);
    if (mapping.pathLength == 0 || mapping.path[0] != '/')
        return true;
    if (table.m_Count > 0)
    {
        Module& last = table.m_Modules[table.m_Count - 1];
        // The loader maps one file in several pieces, listed one after another, so comparing with
        // the last module is enough. Pieces at 0x1000-0x2000 and 0x2000-0x5000 become one module
        // 0x1000-0x5000. This must come before the offset test below, which would reject the later
        // pieces because their offsets are not 0.
        if (last.pathLength == mapping.pathLength &&
            memcmp(table.m_Paths + last.pathOffset, mapping.path, mapping.pathLength) == 0)
        {
            if (mapping.end > last.end)
                last.end = mapping.end;
            return true;
        }
    }
    // A new module starts at file offset 0 and must be readable for its header to be checked. When
    // the module slots or the path storage run out, further modules are left out rather than
    // stored in part.
    if (mapping.offset != 0 || mapping.permissions[0] != 'r' || table.m_Count == kMaxModules ||
        table.m_PathUsed + mapping.pathLength + 1 > kPathStorage)
        return true;
    // Only files that begin with an ELF header are modules (fonts, locale
    // archives and other mapped data are not).
    char magic[4];
    // The bytes are fetched through the reader that Load opened, not by dereferencing the mapping.
    // The literal is split because 'E' is a hex digit and would otherwise be taken into the \x7f
    // escape.
    const bool elf = table.m_Reader && table.m_Reader->Read(reinterpret_cast<const void*>(mapping.start), magic, 4) &&
                     memcmp(magic,
                            "\x7f"
                            "ELF",
                            4) == 0;
    if (!elf)
        return true;
    Module& module = table.m_Modules[table.m_Count++];
    module.base = mapping.start;
    module.end = mapping.end;
    // Paths lie back to back in m_Paths, each with its own terminator, so GetPath can return a
    // plain C string from the offset.
    module.pathOffset = uint32_t(table.m_PathUsed);
    module.pathLength = uint32_t(mapping.pathLength);
    memcpy(table.m_Paths + table.m_PathUsed, mapping.path, mapping.pathLength);
    table.m_Paths[table.m_PathUsed + mapping.pathLength] = '\0';
    table.m_PathUsed += mapping.pathLength + 1;
    return true;
}

bool LoadedModuleTable::Load(int pid)
{
    // Loading again replaces the old contents instead of adding to them.
    Clear();
    SafeMemoryReader reader;
    if (!reader.Open())
        return false;
    // AddMapping needs the reader, which lives on this stack frame, so the pointer is reset before
    // returning.
    m_Reader = &reader;
    const bool read = ForEachMemoryMapping(AddMapping, this, pid);
    m_Reader = nullptr;
    return read;
}

int LoadedModuleTable::Find(uintptr_t address) const
{
    // The end address is exclusive. Gaps between the pieces of one file count as part of it, since
    // only the lowest and highest addresses are kept.
    for (int i = 0; i < m_Count; ++i)
    {
        if (address >= m_Modules[i].base && address < m_Modules[i].end)
            return i;
    }
    return -1;
}

CallStackPrinter::CallStackPrinter(int options, const char* extraSearchPath, pid_t processId)
    : m_Options(options), m_ProcessId(processId)
{
    m_ExtraSearchPath[0] = '\0';
    m_SearchPath[0] = '\0';
    if (extraSearchPath)
        CopyText(m_ExtraSearchPath, extraSearchPath, sizeof(m_ExtraSearchPath));
}

CallStackPrinter::~CallStackPrinter()
{
    // Only a table that LoadModules allocated is freed. It was built with placement new, so its
    // destructor runs by hand before the memory goes back under the same label.
    if (m_OwnsTable && m_Modules)
    {
        m_Modules->~LoadedModuleTable();
        LabelFree(m_Modules, kMemUtility);
    }
}

void CallStackPrinter::UseSignalSafeMode(LoadedModuleTable* table)
{
    // Call this before LoadModules, which allocates a table when none is set. The given table
    // stays the caller's and must outlive the printer's work.
    m_SignalSafe = true;
    m_Modules = table;
    m_OwnsTable = false;
}

void CallStackPrinter::Output(const char* format, ...)
{
    char line[kCallStackTextCapacity];
    va_list args;
    va_start(args, format);
    SafeVFormat(line, sizeof(line), format, args);
    va_end(args);
    OnOutput(line);
}

void CallStackPrinter::BuildSearchPath()
{
    // The path is built in a fixed order: extra path, ".", working directory, executable's folder,
    // then servers. Each part ends in ';', for example "/dbg;.;/home/u;/opt/game;". It is only
    // reported through OnSymbolInit; address lookup does not use it.
    m_SearchPath[0] = '\0';
    if (!(m_Options & kCallStackBuildSearchPath))
        return;
    if (m_ExtraSearchPath[0])
        AppendSearchPart(m_SearchPath, m_ExtraSearchPath, strlen(m_ExtraSearchPath));
    AppendSearchPart(m_SearchPath, ".", 1);
    char folder[4096];
    if (getcwd(folder, sizeof(folder)))
        AppendSearchPart(m_SearchPath, folder, strlen(folder));
    // readlink does not terminate its result, so one byte is kept back for that.
    const ssize_t length = readlink("/proc/self/exe", folder, sizeof(folder) - 1);
    if (length > 0)
    {
        folder[length] = '\0';
        const char* slash = strrchr(folder, '/');
        // An executable directly under the root has no folder name before its slash, so nothing is
        // added.
        if (slash && slash != folder)
            AppendSearchPart(m_SearchPath, folder, size_t(slash - folder));
    }
    // The debuginfod servers stand where a symbol server would.
    if (m_Options & kCallStackUseSymbolServer)
    {
        if (const char* servers = getenv("DEBUGINFOD_URLS"); servers && servers[0])
        {
            char entry[1100];
            const int n = SafeFormat(entry, sizeof(entry), "SRV*%s", servers);
            AppendSearchPart(m_SearchPath, entry, size_t(n));
        }
    }
}

bool CallStackPrinter::LoadModules()
{
    if (m_Initialised)
        return true;
    // The table takes about 280 KB, mostly path storage, so it is allocated rather than kept
    // inside the printer. If loading fails below, it is kept and the next call tries again with
    // it.
    if (!m_Modules)
    {
        void* storage = LabelAlloc(sizeof(LoadedModuleTable), 16, kMemUtility, 1, __FILE__, __LINE__);
        if (!storage)
            return false;
        m_Modules = new (storage) LoadedModuleTable();
        m_OwnsTable = true;
    }
    // The caller's own process is passed as 0, the value Load takes for itself.
    if (!m_Modules->Load(m_ProcessId == getpid() ? 0 : int(m_ProcessId)))
    {
        OnDebugHelpError("Error while reading the process's module list", errno, 0);
        return false;
    }
    BuildSearchPath();
    const char* user = getenv("USER");
    OnSymbolInit(m_SearchPath, kSymbolOptionLoadLines | kSymbolOptionFailCriticalErrors, user ? user : "");
    for (int i = 0; i < m_Modules->GetCount(); ++i)
    {
        const LoadedModuleTable::Module& module = m_Modules->Get(i);
        const char* path = m_Modules->GetPath(i);
        // Result 0, an empty PDB name and version 0 are fixed here, and every module is reported
        // as "-exported-", because the printer reads only the dynamic symbols.
        OnLoadModule(path, LastComponent(path), module.base, uint32_t(module.end - module.base), 0,
                     SymbolTypeText(kSymbolTypeExported), "", 0);
    }
    // Set only after everything was reported, so a failed load is not remembered as done.
    m_Initialised = true;
    return true;
}

void CallStackPrinter::OnSymbolInit(const char* searchPath, unsigned symbolOptions, const char* userName)
{
    Output("SymInit: Symbol-SearchPath: '%s', symOptions: %u, UserName: '%s'\n", searchPath, symbolOptions, userName);
    struct utsname name;
    if (uname(&name) == 0)
    {
        int numbers[3];
        ParseRelease(name.release, numbers);
        Output("OS-Version: %d.%d.%d (%s) 0x%x-0x%x\n", numbers[0], numbers[1], numbers[2], name.version, 0u, 0u);
    }
}

void CallStackPrinter::OnLoadModule(const char* imageName, const char* moduleName, uint64_t base, uint32_t size,
                                    int result, const char* symbolTypeText, const char* pdbName, uint64_t fileVersion)
{
    const void* address = reinterpret_cast<const void*>(uintptr_t(base));
    // Version 0 means not known, and the line leaves the field out. Otherwise it holds four 16-bit
    // numbers, highest first: 0x0001000200030004 prints as 1.2.3.4.
    if (fileVersion == 0)
    {
        Output("%s:%s (%p), size: %u (result: %d), SymType: '%s', PDB: '%s'\n", imageName, moduleName, address, size,
               result, symbolTypeText, pdbName);
        return;
    }
    Output("%s:%s (%p), size: %u (result: %d), SymType: '%s', PDB: '%s', fileVersion: %d.%d.%d.%d\n", imageName,
           moduleName, address, size, result, symbolTypeText, pdbName, int(fileVersion >> 48),
           int((fileVersion >> 32) & 0xffff), int((fileVersion >> 16) & 0xffff), int(fileVersion & 0xffff));
}

void CallStackPrinter::OnCallstackEntry(EntryKind kind, const CallStackEntry& entry)
{
    // The closing entry carries no frame and prints nothing.
    if (kind == kLastEntry || entry.offset == 0)
        return;
    // The most readable name wins: demangled or managed full name, then the symbol as dladdr gave
    // it, then the short name. C functions such as "main" do not demangle, and signal-safe mode
    // skips demangling, so both fall back to the raw symbol.
    const char* name = entry.undecoratedFullName[0] ? entry.undecoratedFullName
                       : entry.undecoratedName[0]   ? entry.undecoratedName
                       : entry.name[0]              ? entry.name
                                                    : "(function-name not available)";
    const char* module = entry.moduleName[0] ? entry.moduleName : "(<unknown>)";
    const void* address = reinterpret_cast<const void*>(uintptr_t(entry.offset));
    if (entry.lineFileName[0])
        Output("0x%p (%s) [%s:%d] %s \n", address, module, entry.lineFileName, entry.lineNumber, name);
    else
        Output("0x%p (%s) %s\n", address, module, name);
}

void CallStackPrinter::OnDebugHelpError(const char* functionName, int errorCode, uint64_t address)
{
    Output("ERROR: %s, GetLastError: %d (Address: %p)\n", functionName, errorCode,
           reinterpret_cast<const void*>(uintptr_t(address)));
}

void CallStackPrinter::OnOutput(const char* text)
{
    SafeWriteText(STDERR_FILENO, text);
}

bool CallStackPrinter::LookupManagedFrame(uintptr_t address, CallStackEntry& entry)
{
    // The strings in info are copied into the entry at once. The entry is left untouched when the
    // lookup answers false, so DescribeAddress can then fill it.
    ManagedFrameInfo info = {};
    if (!ManagedFrameLookupSeam()->LookupManagedFrame(address, info))
        return false;
    CopyText(entry.name, info.methodName);
    CopyText(entry.undecoratedFullName, info.fullName);
    CopyText(entry.moduleName, "Mono JIT Code");
    if (info.sourceFile)
    {
        CopyText(entry.lineFileName, info.sourceFile);
        entry.lineNumber = info.line;
    }
    return true;
}

void CallStackPrinter::DescribeAddress(uintptr_t address, CallStackEntry& entry)
{
    // Zeroed first, because dli_sname is tested again further down even when dladdr failed.
    Dl_info info = {};
    if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_sname)
    {
        CopyText(entry.name, info.dli_sname);
        CopyText(entry.undecoratedName, info.dli_sname);
        entry.offsetFromSymbol = address - reinterpret_cast<uintptr_t>(info.dli_saddr);
        if (!m_SignalSafe)
        {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            if (status == 0 && demangled)
                CopyText(entry.undecoratedFullName, demangled);
            // Freeing null is allowed, so a failed demangling needs no branch of its own.
            free(demangled);
        }
    }
    else
    {
        // Symbols of the executable itself are not exported unless it was
        // linked for it; the module and the address still name the place.
        OnDebugHelpError("dladdr", ENODATA, address);
    }
    // The table must be loaded by now, which ShowAddresses sees to. Without a match, any symbol
    // name found above stays and the module prints as "(<unknown>)".
    const int module = m_Modules->Find(address);
    if (module < 0)
    {
        OnDebugHelpError("FindModule", ENODATA, address);
        return;
    }
    const char* path = m_Modules->GetPath(module);
    entry.symbolType = info.dli_sname ? kSymbolTypeExported : kSymbolTypeNone;
    entry.symbolTypeText = SymbolTypeText(entry.symbolType);
    CopyText(entry.moduleName, LastComponent(path));
    CopyText(entry.loadedImageName, path);
    entry.baseOfImage = m_Modules->Get(module).base;
}

bool CallStackPrinter::ShowAddresses(const uintptr_t* addresses, int count)
{
    if (!LoadModules())
        return false;
    CallStackEntry* entry = &s_SignalEntry;
    CallStackEntry ownEntry;
    if (!m_SignalSafe)
        entry = &ownEntry;
    int shown = 0;
    for (int i = 0; i < count && addresses[i] != 0; ++i)
    {
        // The entry is reused for each frame. Without clearing, a native frame after a managed one
        // would keep the earlier source file and line.
        memset(entry, 0, sizeof(*entry));
        entry->offset = addresses[i];
        if (!LookupManagedFrame(addresses[i], *entry))
            DescribeAddress(addresses[i], *entry);
        OnCallstackEntry(shown == 0 ? kFirstEntry : kNextEntry, *entry);
        ++shown;
    }
    // Tells a derived printer that the stack is finished. It is sent even when no frame was shown.
    memset(entry, 0, sizeof(*entry));
    OnCallstackEntry(kLastEntry, *entry);
    return true;
}

bool CallStackPrinter::ShowCallstack(pthread_t thread, const ucontext_t* context, int maxFrames)
{
    if (maxFrames <= 0)
        return false;
    if (maxFrames > kMaxFrames)
        maxFrames = kMaxFrames;
    if (!pthread_equal(thread, pthread_self()) || m_ProcessId != getpid())
    {
        // Stacks of other threads and processes cannot be read from here.
        OnDebugHelpError("ShowCallstack", ENOTSUP, 0);
        return false;
    }
    // Room for the walk's own frames, which are not shown.
    const int capacity = maxFrames + 8;
    // Room for 250 addresses of 8 bytes. A request of 241 frames needs 249 slots (1992 bytes) and
    // stays here; 242 needs 250 (2000 bytes) and is allocated.
    uintptr_t stackAddresses[kStackAddressBytes / sizeof(uintptr_t)];
    uintptr_t* addresses = stackAddresses;
    bool allocated = false;
    if (m_SignalSafe)
        addresses = s_SignalFrames;
    else if (size_t(capacity) * sizeof(uintptr_t) >= kStackAddressBytes)
    {
        addresses = static_cast<uintptr_t*>(
            LabelAlloc(size_t(capacity) * sizeof(uintptr_t), alignof(uintptr_t), kMemTempAlloc, 1, __FILE__, __LINE__));
        if (!addresses)
        {
            OnOutput(kMissingStackTrace);
            return false;
        }
        allocated = true;
    }
    const int captured = backtrace(reinterpret_cast<void**>(addresses), capacity);
    int first = 1; // this function's own frame
    // If backtrace finds nothing this is -1, which ends in the missing-stack text below.
    int count = captured - first;
    if (context)
    {
        // The unwinder passes through the signal frame; the interrupted
        // instruction is the first frame to show.
        const uintptr_t pc = uintptr_t(context->uc_mcontext.gregs[REG_RIP]);
        // An exact match works because the unwinder reports the interrupted instruction itself for
        // a signal frame, not a return address. With five addresses and the match at index 3, the
        // three handler frames before it are dropped and two are shown.
        int found = -1;
        for (int i = 0; i < captured; ++i)
        {
            if (addresses[i] == pc)
            {
                found = i;
                break;
            }
        }
        if (found < 0)
        {
            // Not reached through the signal frame: show the interrupted
            // instruction, then what the walk found.
            const int kept = captured < capacity ? captured : capacity - 1;
            // Shifts the walk up by one to make room for the interrupted instruction. When the
            // array is full, its last address is given up so the move stays inside the capacity.
            memmove(addresses + 1, addresses, size_t(kept) * sizeof(uintptr_t));
            addresses[0] = pc;
            found = 0;
            count = kept + 1;
        }
        else
            count = captured - found;
        first = found;
    }
    // The extra slots may have caught more frames than were asked for.
    if (count > maxFrames)
        count = maxFrames;
    bool shown = false;
    if (count > 0)
        shown = ShowAddresses(addresses + first, count);
    else
        OnOutput(kMissingStackTrace);
    // Only the allocated array is freed; the local and static ones are not. The label must match
    // the allocation's.
    if (allocated)
        LabelFree(addresses, kMemTempAlloc);
    return shown;
}
