/*
 * Turns a fatal signal into a folder with a text report, then ends the process or passes the
 * signal on. The CrashHandler constructor works out names and paths in advance, and Install routes
 * the crash signals to SignalHandler. From there, or from ProcessCrash, control reaches
 * WriteReport, which opens the log and has WriteTextReport fill it. The text passes through one
 * process-wide buffer, so s_ReportInProgress admits one report at a time. Memory of the crashed
 * process is read through s_MemoryProbe, and a failed read is answered in the text or by leaving
 * the item out.
 */
#include "Runtime/Shell/Crash/CrashReporter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Linux/SignalSafe.h"

const int kCrashSignals[kCrashSignalCount] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

namespace
{
constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kBreakpoint = 0x80000003;
constexpr uint32_t kStackOverflow = 0xC00000FD;
// What abort() raises on the desktop the codes come from.
constexpr uint32_t kFatalApplicationExit = 0x40000015;
constexpr size_t kReportBufferSize = 8192;
// 7168 plus one piece of 1024 is exactly the 8192 of the buffer, so at or below this fill a whole
// piece still fits. Change the three sizes together.
constexpr size_t kReportFlushThreshold = 7168;
constexpr size_t kReportPieceSize = 1024;
// At most 1024 words of 8 bytes, or 256 lines of four.
constexpr size_t kStackDumpBytes = 8192;
constexpr size_t kSignalStackSize = 256 * 1024;
// x86-64 user space: 47 address bits.
constexpr uint64_t kUserAddressSpaceBytes = uint64_t(1) << 47;

struct ExceptionDescription
{
    uint32_t code;
    const char* text;
};

// Each text brings its own article because the report places it straight after "caused".
const ExceptionDescription kExceptionDescriptions[] = {
    {0x40010005, "a Control-C"},
    {0x40010008, "a Control-Break"},
    {0x80000002, "a Datatype Misalignment"},
    {0x80000003, "a Breakpoint"},
    {0xC0000005, "an Access Violation"},
    {0xC0000006, "an In Page Error"},
    {0xC0000017, "a No Memory"},
    {0xC000001D, "an Illegal Instruction"},
    {0xC0000025, "a Noncontinuable Exception"},
    {0xC0000026, "an Invalid Disposition"},
    {0xC000008C, "a Array Bounds Exceeded"},
    {0xC000008D, "a Float Denormal Operand"},
    {0xC000008E, "a Float Divide by Zero"},
    {0xC000008F, "a Float Inexact Result"},
    {0xC0000090, "a Float Invalid Operation"},
    {0xC0000091, "a Float Overflow"},
    {0xC0000092, "a Float Stack Check"},
    {0xC0000093, "a Float Underflow"},
    {0xC0000094, "an Integer Divide by Zero"},
    {0xC0000095, "an Integer Overflow"},
    {0xC0000096, "a Privileged Instruction"},
    {0xC00000FD, "a Stack Overflow"},
    {0xC0000142, "a DLL Initialization Failed"},
    {0xE06D7363, "a Microsoft C++ Exception"},
};

// A crash inside one of these is left alone.
const char* const kIgnoredModules[] = {
    "iexplore.exe",
    "firefox.exe",
    "Flash9.ocx",
    "ntdll.dll",
    "Explorer.EXE",
    "QuickTimeH264.qtx",
    "wmnetmgr.dll",
    "RPCRT4.dll",
    "mshtml.dll",
    "ieframe.dll",
    "dirapi.dll",
    "mswsock.dll",
    "ole32.dll",
    "Download.dll",
    "WebHelper.dll",
    "AcroIEHelper.dll",
    "Shockwave 3d Asset.x32",
    "Flash9b.ocx",
    "Flash9c.ocx",
    "Flash9d.ocx",
    "Flash9e.ocx",
    "Flash9f.ocx",
    "Flash9g.ocx",
};

// The handler that the signals go to: set by Install, cleared by the destructor of that same
// handler.
std::atomic<CrashHandler*> s_Installed{nullptr};
std::atomic<bool> s_ReportInProgress{false};
SafeMemoryReader s_MemoryProbe;

// The report text: one process-wide buffer written to the file in pieces.
char s_ReportText[kReportBufferSize];
size_t s_ReportFill = 0;
// Stays -1, with a null tool, outside WriteTextReport; FlushReport then discards the text instead
// of writing it.
int s_ReportFile = -1;
sorvi::WindowsFileTool* s_ReportTool = nullptr;

void FlushReport()
{
    if (s_ReportFill > 0 && s_ReportFile >= 0 && s_ReportTool)
    {
        size_t written = 0;
        s_ReportTool->Write(s_ReportFile, s_ReportText, s_ReportFill, &written);
    }
    // Emptied even when the write failed or there is no file, so the fill cannot grow past the
    // buffer.
    s_ReportFill = 0;
}

void ReportPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportPrintf(const char* format, ...)
{
    // Flushing comes before formatting, which guarantees room for a full piece. Text below the
    // threshold stays in memory, so a report needs a final FlushReport.
    if (s_ReportFill > kReportFlushThreshold)
        FlushReport();
    va_list args;
    va_start(args, format);
    const int length = SafeVFormat(s_ReportText + s_ReportFill, kReportPieceSize, format, args);
    va_end(args);
    s_ReportFill += size_t(length);
}

// Folds ASCII letters only and does not depend on the locale. Both strings must end together:
// "OLE32.DLL" equals "ole32.dll", while "ole32" does not.
bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return *a == *b;
}

bool IsIgnoredModule(const char* name)
{
    for (const char* ignored : kIgnoredModules)
    {
        if (EqualsIgnoringCase(name, ignored))
            return true;
    }
    return false;
}

// Returns a pointer into path, not a copy: "/usr/lib/libc.so" gives "libc.so", and a name without
// a slash comes back whole.
const char* LastComponent(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Cuts the text to capacity - 1 characters and always terminates it; null gives an empty text. The
// capacity must be at least 1, or the subtraction wraps.
void CopyCut(char* target, size_t capacity, const char* text)
{
    size_t length = text ? strlen(text) : 0;
    if (length >= capacity)
        length = capacity - 1;
    memcpy(target, text ? text : "", length);
    target[length] = '\0';
}

// Rounds up, so 1 byte counts as 1 MB and 1048577 bytes as 2 MB.
uint64_t Megabytes(uint64_t bytes)
{
    return (bytes + 0xFFFFF) >> 20;
}

// Without a context every register reads as 0, so the report can still be written.
uint64_t Register(const ucontext_t* context, int index)
{
    return context ? uint64_t(context->uc_mcontext.gregs[index]) : 0;
}

void WriteMachineBlock(const char* timeStamp, const char* executable, const char* user)
{
    ReportPrintf("Error occurred at %s.\r\n", timeStamp);
    ReportPrintf("%s, run by %s.\r\n", executable, user);
    uint64_t totalKb = 0, availableKb = 0, commitLimitKb = 0, committedKb = 0, virtualKb = 0;
    ReadProcNumber("/proc/meminfo", "MemTotal", totalKb);
    // Kernels that do not report MemAvailable still have MemFree, which leaves out reclaimable
    // cache and so shows less free memory.
    if (!ReadProcNumber("/proc/meminfo", "MemAvailable", availableKb))
        ReadProcNumber("/proc/meminfo", "MemFree", availableKb);
    ReadProcNumber("/proc/meminfo", "CommitLimit", commitLimitKb);
    ReadProcNumber("/proc/meminfo", "Committed_AS", committedKb);
    ReadProcNumber("/proc/self/status", "VmSize", virtualKb);
    // A total that could not be read stays 0 and must not become a divisor. With 16000 kB in total
    // and 4000 available the load is 75.
    const uint64_t load = totalKb ? (totalKb - availableKb) * 100 / totalKb : 0;
    // With overcommit the committed amount can exceed the limit. The values are unsigned, so the
    // comparison gives 0 where a plain subtraction would wrap to a huge number.
    const uint64_t commitFree = commitLimitKb > committedKb ? commitLimitKb - committedKb : 0;
    const uint64_t virtualBytes = virtualKb * 1024;
    const uint64_t addressFree = virtualBytes < kUserAddressSpaceBytes ? kUserAddressSpaceBytes - virtualBytes : 0;
    ReportPrintf("%d%% memory in use.\r\n", int(load));
    ReportPrintf("%llu MB physical memory [%llu MB free].\r\n", (unsigned long long)Megabytes(totalKb * 1024),
                 (unsigned long long)Megabytes(availableKb * 1024));
    // These figures are the kernel's commit limit and what is left of it, not the size of the swap
    // space.
    ReportPrintf("%llu MB paging file [%llu MB free].\r\n", (unsigned long long)Megabytes(commitLimitKb * 1024),
                 (unsigned long long)Megabytes(commitFree * 1024));
    ReportPrintf("%llu MB user address space [%llu MB free].\r\n",
                 (unsigned long long)Megabytes(kUserAddressSpaceBytes), (unsigned long long)Megabytes(addressFree));
}

void WriteRegisters(const ucontext_t* c)
{
    // The kernel packs four 16-bit selectors into this one slot, CS lowest and SS highest:
    // 0x002b000000000033 gives CS 0x33 and SS 0x2b.
    const uint64_t segments = Register(c, REG_CSGSFS);
    const unsigned cs = unsigned(segments & 0xffff);
    const unsigned ss = unsigned((segments >> 48) & 0xffff);
    ReportPrintf("\r\n");
    ReportPrintf("Context:\r\n");
    ReportPrintf("RDI:    0x%016llx  RSI: 0x%016llx  RAX:   0x%016llx\r\n", (unsigned long long)Register(c, REG_RDI),
                 (unsigned long long)Register(c, REG_RSI), (unsigned long long)Register(c, REG_RAX));
    ReportPrintf("RBX:    0x%016llx  RCX: 0x%016llx  RDX:   0x%016llx\r\n", (unsigned long long)Register(c, REG_RBX),
                 (unsigned long long)Register(c, REG_RCX), (unsigned long long)Register(c, REG_RDX));
    ReportPrintf("RIP:    0x%016llx  RBP: 0x%016llx  SegCs: 0x%08x\r\n", (unsigned long long)Register(c, REG_RIP),
                 (unsigned long long)Register(c, REG_RBP), cs);
    ReportPrintf("EFlags: 0x%08x  RSP: 0x%016llx  SegSs: 0x%08x\r\n", unsigned(Register(c, REG_EFL)),
                 (unsigned long long)Register(c, REG_RSP), ss);
    ReportPrintf("R8:     0x%016llx  R9:  0x%016llx  R10:   0x%016llx\r\n", (unsigned long long)Register(c, REG_R8),
                 (unsigned long long)Register(c, REG_R9), (unsigned long long)Register(c, REG_R10));
    ReportPrintf("R11:    0x%016llx  R12: 0x%016llx  R13:   0x%016llx\r\n", (unsigned long long)Register(c, REG_R11),
                 (unsigned long long)Register(c, REG_R12), (unsigned long long)Register(c, REG_R13));
    ReportPrintf("R14:    0x%016llx  R15: 0x%016llx\r\n", (unsigned long long)Register(c, REG_R14),
                 (unsigned long long)Register(c, REG_R15));
}

void WriteCodeBytes(uintptr_t pc)
{
    ReportPrintf("\r\nBytes at CS:RIP:\r\n");
    for (uintptr_t i = 0; i < 16; ++i)
    {
        // Reads one byte at a time, so where the 16 bytes run into an unreadable page only the
        // missing ones show as question marks. A jump to a bad address gives a full row of them.
        unsigned char byte;
        if (s_MemoryProbe.Read(reinterpret_cast<const void*>(pc + i), &byte, 1))
            ReportPrintf("%02x ", unsigned(byte));
        else
            ReportPrintf("?? ");
    }
}

// Words of 8 bytes, four to a line, each line followed by its bytes as
// characters.
void WriteStackDump(uintptr_t sp)
{
    ReportPrintf("\r\n\r\nStack:\r\n");
    MemoryMapping mapping;
    char path[8];
    // The dump climbs from the stack pointer towards the older frames and stops at the end of the
    // stack's mapping if that comes first. The mapping's path is not used.
    uintptr_t limit = sp + kStackDumpBytes;
    if (FindMemoryMapping(sp, mapping, path, sizeof(path)) && mapping.end < limit)
        limit = mapping.end;
    constexpr int kWordsPerLine = 4;
    unsigned char lineBytes[kWordsPerLine * sizeof(uint64_t)];
    int inLine = 0;
    // Only whole words below the limit are printed; at >= sp ends the loop should the address wrap
    // around.
    for (uintptr_t at = sp; at + sizeof(uint64_t) <= limit && at >= sp; at += sizeof(uint64_t))
    {
        if (inLine == 0)
            ReportPrintf("0x%016llx: ", (unsigned long long)at);
        uint64_t word;
        if (!s_MemoryProbe.Read(reinterpret_cast<const void*>(at), &word, sizeof(word)))
        {
            ReportPrintf("Exception encountered during stack dump.\r\n");
            return;
        }
        ReportPrintf("%016llx ", (unsigned long long)word);
        // Copied in memory order, while the word is printed as a value: on x86-64 the bytes 48 69
        // end the number as 6948 but read "Hi" in the characters.
        memcpy(lineBytes + inLine * sizeof(word), &word, sizeof(word));
        ++inLine;
        // True when no further word fits, so a short last line is still finished. With 40 bytes to
        // dump, the fifth word, at sp + 32, is the last because 32 + 16 exceeds 40.
        const bool last = at + 2 * sizeof(uint64_t) > limit;
        if (inLine == kWordsPerLine || last)
        {
            // Blanks stand in for the absent words, to keep the character column in line.
            for (int missing = inLine; missing < kWordsPerLine; ++missing)
                ReportPrintf("                 ");
            char characters[sizeof(lineBytes) + 1];
            const size_t count = size_t(inLine) * sizeof(uint64_t);
            // Anything but printable ASCII becomes a dot, so control bytes in the stack cannot
            // break up the line.
            for (size_t i = 0; i < count; ++i)
                characters[i] = lineBytes[i] >= 0x20 && lineBytes[i] <= 0x7E ? char(lineBytes[i]) : '.';
            characters[count] = '\0';
            ReportPrintf("%s\r\n", characters);
            inLine = 0;
        }
    }
    ReportPrintf("\r\n");
}

// The preferred load address and the extent of the loadable segments from
// an ELF header in memory; false when the header cannot be read.
bool ReadImageExtent(uintptr_t base, uint64_t& preferredBase, uint64_t& size)
{
    Elf64_Ehdr header;
    // The loop below steps by the size of Elf64_Phdr, so a header of another class or entry size
    // would be misread and is refused.
    if (!s_MemoryProbe.Read(reinterpret_cast<const void*>(base), &header, sizeof(header)) ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    uint64_t low = UINT64_MAX, high = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i)
    {
        Elf64_Phdr segment;
        const uintptr_t at = base + uintptr_t(header.e_phoff) + i * sizeof(Elf64_Phdr);
        if (!s_MemoryProbe.Read(reinterpret_cast<const void*>(at), &segment, sizeof(segment)))
            return false;
        if (segment.p_type != PT_LOAD)
            continue;
        if (segment.p_vaddr < low)
            low = segment.p_vaddr;
        if (segment.p_vaddr + segment.p_memsz > high)
            high = segment.p_vaddr + segment.p_memsz;
    }
    // With no loadable segment low keeps its starting maximum and the image is refused. Segments
    // at 0 with size 0x1000 and at 0x2000 with size 0x500 give base 0 and size 0x2500.
    if (low > high)
        return false;
    preferredBase = low;
    size = high - low;
    return true;
}

// What the walk carries from one mapping to the next. While pending is set, base, end and path
// describe an image whose last mapping may still be to come.
struct ModuleWalk
{
    long utcOffset;
    int number;
    uintptr_t lastBase;
    bool pending;
    uintptr_t base;
    uintptr_t end;
    char path[4096];
};

void WriteModuleBlock(ModuleWalk& walk)
{
    uint64_t preferredBase = 0, imageSize = walk.end - walk.base;
    // The result can be ignored: on failure the outputs are untouched, and the image size stays
    // the extent of the mappings.
    ReadImageExtent(walk.base, preferredBase, imageSize);
    long long fileSize = 0;
    char fileTime[64] = "";
    // A file that can no longer be opened is still listed, with size 0 and an empty time.
    const int descriptor = open(walk.path, O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        struct stat info;
        if (fstat(descriptor, &info) == 0)
        {
            fileSize = (long long)info.st_size;
            FormatCrashTimeStamp(fileTime, sizeof(fileTime), info.st_mtime, walk.utcOffset);
        }
        close(descriptor);
    }
    ++walk.number;
    ReportPrintf("Module %d\r\n", walk.number);
    ReportPrintf("%.*s\r\n", 1039, walk.path);
    // The load address: what an offline symboliser needs of a relocatable
    // image (the preferred base of one is usually 0).
    ReportPrintf("Image Base: 0x%016llx  Image Size: 0x%08llx\r\n", (unsigned long long)walk.base,
                 (unsigned long long)imageSize);
    ReportPrintf("File Size:  %-10lld  File Time:  %s\r\n", fileSize, fileTime);
    // Shared objects carry no version resource: the texts stay empty and the
    // versions 0.
    ReportPrintf("Version:\r\n");
    ReportPrintf("   Company:    %s\r\n", "");
    ReportPrintf("   Product:    %s\r\n", "");
    ReportPrintf("   FileDesc:   %s\r\n", "");
    ReportPrintf("   FileVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
    ReportPrintf("   ProdVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
    ReportPrintf("\r\n");
}

// Joins the neighbouring mappings of one file into one module. A library mapped in three pieces
// starts at its offset 0 piece, the other two move the end up, and the next mapping with another
// path or none has the block written.
bool ModuleWalkCallback(const MemoryMapping& mapping, void* user)
{
    ModuleWalk& walk = *static_cast<ModuleWalk*>(user);
    const bool named = mapping.pathLength > 0 && mapping.path[0] == '/';
    if (walk.pending)
    {
        if (named && strlen(walk.path) == mapping.pathLength &&
            memcmp(walk.path, mapping.path, mapping.pathLength) == 0)
        {
            walk.end = mapping.end;
            return true;
        }
        // After writing the finished image the code goes on, because the current mapping may
        // itself begin the next one.
        WriteModuleBlock(walk);
        walk.pending = false;
    }
    // An image begins at file offset 0, above the last accepted start. A path must leave room for
    // its terminator, so one of 4096 characters or more is passed over.
    if (!named || mapping.offset != 0 || mapping.start <= walk.lastBase || mapping.pathLength >= sizeof(walk.path))
        return true;
    walk.lastBase = mapping.start;
    char magic[4];
    // Data files are mapped from offset 0 as well; the ELF magic keeps them out of the module
    // list.
    if (!s_MemoryProbe.Read(reinterpret_cast<const void*>(mapping.start), magic, sizeof(magic)) || memcmp(magic,
                                                                                                          "\x7f"
                                                                                                          "ELF",
                                                                                                          4) != 0)
        return true;
    memcpy(walk.path, mapping.path, mapping.pathLength);
    walk.path[mapping.pathLength] = '\0';
    walk.base = mapping.start;
    walk.end = mapping.end;
    walk.pending = true;
    return true;
}

void WriteModuleList(long utcOffset)
{
    // Static so that the 4 KB path takes no room on the signal stack. It survives between calls,
    // which is why the walk's state is set afresh each time.
    static ModuleWalk walk;
    walk.utcOffset = utcOffset;
    walk.number = 0;
    walk.lastBase = 0;
    walk.pending = false;
    ForEachMemoryMapping(ModuleWalkCallback, &walk);
    // The last image has no following mapping to trigger its block.
    if (walk.pending)
        WriteModuleBlock(walk);
}

// Puts the given action in place, then makes sure the signal reaches it. A bad memory access has a
// positive si_code, so returning from the handler repeats it; abort() sends its signal with a
// negative one, so it must be raised again.
void RestoreAndRedeliver(int signalNumber, const struct sigaction& action, const siginfo_t* info)
{
    sigaction(signalNumber, &action, nullptr);
    // A fault happens again when the instruction is retried; a signal that
    // was sent is sent again.
    if (!info || info->si_code <= 0)
        raise(signalNumber);
}
} // namespace

// Maps a signal and its si_code to the Windows-style code that the report prints. An integer
// division by zero arrives as SIGFPE with FPE_INTDIV, becomes 0xC0000094 and is described as "an
// Integer Divide by Zero". SIGABRT takes the default branch.
uint32_t GetCrashExceptionCode(int signalNumber, int signalCode)
{
    switch (signalNumber)
    {
    case SIGSEGV:
        return kAccessViolation;
    case SIGBUS:
        return signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (signalCode)
        {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return 0xC0000090;
        }
    case SIGTRAP:
        return kBreakpoint;
    case SIGINT:
        return 0x40010005;
    default:
        return kFatalApplicationExit;
    }
}

const char* DescribeExceptionCode(uint32_t code)
{
    for (const ExceptionDescription& description : kExceptionDescriptions)
    {
        if (description.code == code)
            return description.text;
    }
    // Also the answer for kFatalApplicationExit, which has no row in the table.
    return "an Unknown exception type";
}

namespace
{
// A fault next to the stack pointer is the stack running into its guard.
uint32_t CrashCode(const CrashSignalInfo& crash)
{
    const int code = crash.info ? crash.info->si_code : 0;
    uint32_t exceptionCode = GetCrashExceptionCode(crash.signalNumber, code);
    if (exceptionCode == kAccessViolation && crash.info && crash.context)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(crash.info->si_addr);
        const uintptr_t sp = uintptr_t(crash.context->uc_mcontext.gregs[REG_RSP]);
        // Subtracts the smaller from the larger, as the values are unsigned. A fault at 0x7ffd0ff8
        // with the stack pointer at 0x7ffd1000 is 8 bytes away, within the 64 KB window, and
        // counts as a stack overflow; a null address never does.
        const uintptr_t distance = address > sp ? address - sp : sp - address;
        if (address != 0 && distance < 65536)
            exceptionCode = kStackOverflow;
    }
    return exceptionCode;
}
} // namespace

namespace sorvi
{
bool DefaultExecutionEnvironment::IsDebuggerPresent()
{
    // The kernel gives the tracing process's id here, 0 when there is none. An unreadable file
    // counts as no debugger.
    uint64_t tracer = 0;
    return ReadProcNumber("/proc/self/status", "TracerPid", tracer) && tracer != 0;
}

int detail::WindowsFileToolImpl::CreateFile(const char* path)
{
    // An existing log is emptied. O_DSYNC makes each write wait until its data has reached the
    // storage, so finished pieces do not depend on what happens next.
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_DSYNC | O_CLOEXEC, 0644);
}

bool detail::WindowsFileToolImpl::Write(int file, const void* buffer, size_t size, size_t* bytesWritten)
{
    const bool written = SafeWrite(file, buffer, size);
    // All or nothing: a write that fails part way is reported as 0 bytes.
    if (bytesWritten)
        *bytesWritten = written ? size : 0;
    return written;
}

bool detail::WindowsFileToolImpl::CloseFile(int file)
{
    return close(file) == 0;
}

bool detail::WindowsFileToolImpl::DeleteFile(const char* path)
{
    return unlink(path) == 0;
}

bool detail::WindowsFileToolImpl::CreateDirectory(const char* path)
{
    return mkdir(path, 0755) == 0;
}

bool detail::WindowsFileToolImpl::RemoveDirectory(const char* path)
{
    return rmdir(path) == 0;
}

namespace
{
DefaultExecutionEnvironment s_DefaultEnvironment;
DefaultCrashReporter s_DefaultReporter;
detail::WindowsFileToolImpl s_DefaultFileTool;
} // namespace

ExecutionEnvironment& GetDefaultExecutionEnvironment()
{
    return s_DefaultEnvironment;
}

CrashReporter& GetDefaultCrashReporter()
{
    return s_DefaultReporter;
}

WindowsFileTool& GetDefaultFileTool()
{
    return s_DefaultFileTool;
}
} // namespace sorvi

CrashHandler::CrashHandler(const char* applicationName, const char* info, const char* baseFolder)
    : CrashHandler(applicationName, info, baseFolder, sorvi::GetDefaultExecutionEnvironment(),
                   sorvi::GetDefaultCrashReporter(), sorvi::GetDefaultFileTool(), time(nullptr))
{
}

// Gathers in advance what would be risky to look up inside a signal handler; getpwuid_r, for one,
// is not async-signal-safe. The three services are kept as pointers and must outlive the handler.
CrashHandler::CrashHandler(const char* applicationName, const char* info, const char* baseFolder,
                           sorvi::ExecutionEnvironment& environment, sorvi::CrashReporter& reporter,
                           sorvi::WindowsFileTool& fileTool, time_t constructionTime)
    : m_Environment(&environment), m_Reporter(&reporter), m_FileTool(&fileTool)
{
    CopyCut(m_ApplicationName, sizeof(m_ApplicationName), applicationName);
    CopyCut(m_Info, sizeof(m_Info), info);
    m_UtcOffset = GetUtcOffsetSeconds(constructionTime);
    char stamp[48];
    FormatCrashTimeStamp(stamp, sizeof(stamp), constructionTime, m_UtcOffset);
    // The folder carries the time of construction, while the report's text gives the time of the
    // crash.
    SafeFormat(m_FolderName, sizeof(m_FolderName), "Crash_%s", stamp);
    const char* base = baseFolder ? baseFolder : "";
    const size_t baseLength = strlen(base);
    const bool slash = baseLength > 0 && base[baseLength - 1] == '/';
    // Adds a slash only where one is needed: "/opt/game" and "/opt/game/" both give
    // "/opt/game/Crash_<stamp>/", and an empty base gives a relative path. The paths below rely on
    // the closing slash.
    SafeFormat(m_FolderPath, sizeof(m_FolderPath), "%s%s%s/", base, slash || baseLength == 0 ? "" : "/", m_FolderName);
    SafeFormat(m_ErrorLogPath, sizeof(m_ErrorLogPath), "%serror.log", m_FolderPath);
    SafeFormat(m_DumpPath, sizeof(m_DumpPath), "%scrash.dmp", m_FolderPath);

    // readlink does not terminate its result. The terminator can land at index 1038, so the array
    // needs at least 1039 bytes.
    const ssize_t length = readlink("/proc/self/exe", m_ExecutablePath, 1038);
    if (length > 0)
        m_ExecutablePath[length] = '\0';
    else
        CopyCut(m_ExecutablePath, sizeof(m_ExecutablePath), "Unknown");
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry, leaving found null, so both are tested
    // before falling back to USER.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_name)
        CopyCut(m_UserName, 198, found->pw_name);
    else if (const char* user = getenv("USER"); user && user[0])
        CopyCut(m_UserName, 198, user);
    else
        CopyCut(m_UserName, sizeof(m_UserName), "Unknown");
    // A zeroed action means the default one, so an entry that Install has not filled still leads
    // to the default handling.
    memset(m_PreviousActions, 0, sizeof(m_PreviousActions));
    s_MemoryProbe.Open();
}

CrashHandler::~CrashHandler()
{
    CrashHandler* self = this;
    // Only the installed handler puts the earlier actions back; destroying any other leaves the
    // signals as they are.
    if (s_Installed.compare_exchange_strong(self, nullptr))
    {
        for (int signalNumber : kCrashSignals)
            if (HandlesCrashSignal(signalNumber))
                sigaction(signalNumber, &m_PreviousActions[signalNumber], nullptr);
    }
    if (m_AttachedFiles)
        LabelFree(m_AttachedFiles, kMemUtility);
}

void CrashHandler::SetCrashCallback(CrashCallback callback, bool silent)
{
    m_Callback = callback;
    m_Silent = silent;
}

bool CrashHandler::Install()
{
    // The first handler stays installed: a repeated call on it answers true, a call on another
    // answers false.
    if (CrashHandler* installed = s_Installed.load())
        return installed == this;
    s_MemoryProbe.Open();
    EnsureCrashSignalStack();
    SetCrashSignalActions(SignalHandler, m_PreviousActions);
    // Published last, once the previous actions are saved. A crash just before this finds no
    // handler and ends with the default action.
    s_Installed.store(this);
    return true;
}

bool CrashHandler::IsInstalled() const
{
    return s_Installed.load() == this;
}

CrashHandler* CrashHandler::GetInstalled()
{
    return s_Installed.load();
}

// Only copies of the path and description are kept until a report is written, so the file need not
// exist yet. The array is allocated on first use; once it is full, further files are dropped
// silently.
void CrashHandler::AttachFile(const char* path, const char* description)
{
    if (!m_AttachedFiles)
    {
        m_AttachedFiles = static_cast<AttachedFile*>(LabelAlloc(
            sizeof(AttachedFile) * kMaxAttachedFiles, alignof(AttachedFile), kMemUtility, 1, __FILE__, __LINE__));
        if (!m_AttachedFiles)
            return;
    }
    if (m_AttachedCount == kMaxAttachedFiles)
        return;
    AttachedFile& file = m_AttachedFiles[m_AttachedCount++];
    CopyCut(file.path, sizeof(file.path), path);
    CopyCut(file.description, sizeof(file.description), description);
}

bool CrashHandler::ProcessCrash(const CrashSignalInfo& crash)
{
    if (m_Environment->IsDebuggerPresent())
        return false;
    return WriteReport(crash);
}

void CrashHandler::SignalHandler(int signalNumber, siginfo_t* info, void* context)
{
    CrashHandler* handler = s_Installed.load();
    const CrashSignalInfo crash = {signalNumber, info, static_cast<const ucontext_t*>(context)};
    bool handled = false;
    if (handler && CrashCode(crash) != kBreakpoint && !sorvi::GetDefaultExecutionEnvironment().IsDebuggerPresent())
        handled = handler->WriteReport(crash);
    // A written report ends the process. When none was written, the action that was in place
    // before Install gets the signal.
    if (handled || !handler)
        EndWithDefaultSignalAction(signalNumber, info);
    else
        RestoreAndRedeliver(signalNumber, handler->m_PreviousActions[signalNumber], info);
}

bool CrashHandler::WriteReport(const CrashSignalInfo& crash)
{
    // Each handler makes one attempt. A crash inside the report writing comes back here through
    // SignalHandler, gets false and goes on to the previous action instead of looping.
    if (m_Handled)
        return false;
    m_Handled = true;
    if (s_ReportInProgress.exchange(true))
        return false;

    const uintptr_t pc = uintptr_t(Register(crash.context, REG_RIP));
    MemoryMapping mapping;
    char mappingPath[4096];
    const char* moduleName = "Unknown";
    // Code outside any mapping, or in memory without a name, keeps the module name "Unknown".
    if (FindMemoryMapping(pc, mapping, mappingPath, sizeof(mappingPath)) && mapping.pathLength > 0)
        moduleName = LastComponent(mappingPath);
    if (IsIgnoredModule(moduleName))
        return false;

    // The folder must exist before the callback runs, so that the callback can put files of its
    // own in it. Failure shows up when the log is created.
    m_FileTool->CreateDirectory(m_FolderPath);
    if (m_Callback)
        m_Callback(m_FolderPath);
    m_Reporter->AddProperty("AppName", m_ApplicationName);
    m_Reporter->AddProperty("Info", m_Info);
    m_Reporter->AddProperty("FilesPath", m_FolderPath);

    const int file = m_FileTool->CreateFile(m_ErrorLogPath);
    if (file < 0)
    {
        // Removes an empty folder only; with files from the callback in it, it stays.
        m_FileTool->RemoveDirectory(m_FolderPath);
        s_ReportInProgress.store(false);
        return false;
    }
    m_Reporter->AddFile("Error log", m_ErrorLogPath);
    WriteTextReport(file, crash, moduleName);
    m_FileTool->CloseFile(file);

    // No minidump writer exists here: "crash.dmp" (m_DumpPath) is not written.
    for (size_t i = 0; i < m_AttachedCount; ++i)
        m_Reporter->AddFile(m_AttachedFiles[i].description, m_AttachedFiles[i].path);
    if (!m_Silent)
    {
        char text[2048];
        SafeFormat(text, sizeof(text),
                   "The game crashed.\nThe crash report folder named \"%s\" next to game executable.\nIt would be "
                   "great if you'd send it to the developer of the game!",
                   m_FolderName);
        // Comes after the log is closed, so the report is complete however long the box stays
        // open.
        ShowMessageBox("Oops!", text);
    }
    s_ReportInProgress.store(false);
    return true;
}

void CrashHandler::WriteTextReport(int file, const CrashSignalInfo& crash, const char* moduleName)
{
    // The shared buffer must point at this file and be empty before the first ReportPrintf.
    s_ReportFile = file;
    s_ReportTool = m_FileTool;
    s_ReportFill = 0;
    const uint32_t code = CrashCode(crash);
    const ucontext_t* context = crash.context;
    ReportPrintf("%s [version: %s]\r\n\r\n", m_ApplicationName, m_Info);
    ReportPrintf("%s caused %s (0x%08x)\r\n  in module %s at %04x:%016llx.\r\n\r\n", moduleName,
                 DescribeExceptionCode(code), code, moduleName, unsigned(Register(context, REG_CSGSFS) & 0xffff),
                 (unsigned long long)Register(context, REG_RIP));

    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    char stamp[48];
    // Reuses the offset found at construction, which spares the handler a time zone lookup.
    FormatCrashTimeStamp(stamp, sizeof(stamp), now.tv_sec, m_UtcOffset);
    m_Reporter->AddProperty("Time", stamp);
    WriteMachineBlock(stamp, m_ExecutablePath, m_UserName);

    // A stack overflow has a code of its own and gets no such line. An error code of 6 has bit 1
    // set and reads as a write, 4 as a read.
    if (code == kAccessViolation && crash.info)
    {
        // Bit 1 of the page-fault error code marks a write.
        const bool write = (Register(context, REG_ERR) & 2) != 0;
        ReportPrintf("%s location %016llx caused an access violation.\r\n", write ? "Write to" : "Read from",
                     (unsigned long long)reinterpret_cast<uintptr_t>(crash.info->si_addr));
    }
    WriteRegisters(context);
    WriteCodeBytes(uintptr_t(Register(context, REG_RIP)));
    WriteStackDump(uintptr_t(Register(context, REG_RSP)));
    WriteModuleList(m_UtcOffset);
    ReportPrintf("\r\n== [end of %s] ==\r\n", "error.log");
    // Writes what is still below the flush threshold; without it the end of the report would be
    // lost.
    FlushReport();
    s_ReportFile = -1;
    s_ReportTool = nullptr;
}

// Installing and restoring both ask this function, so a signal whose action was never replaced is
// not overwritten with a blank saved one.
bool HandlesCrashSignal(int signalNumber)
{
#if defined(SORVI_SANITIZER_BUILD)
    if (signalNumber == SIGSEGV || signalNumber == SIGBUS)
        return false;
#endif
    return std::find(std::begin(kCrashSignals), std::end(kCrashSignals), signalNumber) != std::end(kCrashSignals);
}

// previous is indexed by signal number, not by position in kCrashSignals, so it must reach the
// highest of them; null discards the old actions.
void SetCrashSignalActions(void (*handler)(int, siginfo_t*, void*), struct sigaction* previous)
{
    struct sigaction action = {};
    action.sa_sigaction = handler;
    // SA_ONSTACK lets the handler run after a stack overflow, when the normal stack has no room.
    // SA_NODEFER keeps the signal unblocked, so a raise inside the handler acts at once and a
    // second fault enters the handler again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCrashSignals)
        if (HandlesCrashSignal(signalNumber))
            sigaction(signalNumber, &action, previous ? &previous[signalNumber] : nullptr);
}

// An alternate stack belongs to the calling thread alone, so other threads need a call of their
// own. One that is already large enough is kept.
void EnsureCrashSignalStack()
{
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kSignalStackSize)
        return;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // One page more than the stack needs: with 4096-byte pages 266240 bytes are mapped and the
    // upper 262144 are used. Stacks grow down, so the spare page lies at the bottom.
    void* memory = mmap(nullptr, kSignalStackSize + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    // The lowest page stays unmapped so an overflowing handler faults.
    mprotect(memory, page, PROT_NONE);
    stack_t stack = {};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = kSignalStackSize;
    // Once accepted, the mapping must stay for as long as the thread may use it; it is released
    // here only on refusal.
    if (sigaltstack(&stack, nullptr) != 0)
        munmap(memory, kSignalStackSize + page);
}

// For the crash signals the default action ends the process. After a hardware fault this function
// returns, and the end comes when the signal handler returns and the instruction faults again.
void EndWithDefaultSignalAction(int signalNumber, const siginfo_t* info)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    RestoreAndRedeliver(signalNumber, action, info);
}
