/*
 * Captures the calling thread's stack, resolves each address to a module and symbol, and hands the
 * frames one by one to a walker that turns them into lines of text. Walk drives the capture and
 * calls the virtual OnFrame and OnOutput; the string walker appends to a String, the buffer walker
 * fills a fixed array. GetCallStackText shares one string walker between all its callers, so it
 * holds a lock from setting the target until clearing it.
 */
#include "Runtime/Foundation/Logging/CallStack.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

namespace
{
constexpr int kMaxCallStackFrames = 1024;
// Frame buffers up to this many entries live on the stack.
constexpr int kStackFrameBuffer = 64;
constexpr size_t kFrameLineCapacity = 4096;

// Addresses are written as "0x" and the zero-padded upper-case hex digits of a
// pointer (glibc's %p would add its own "0x" and drop the padding).
constexpr int kAddressDigits = static_cast<int>(2 * sizeof(void*));

const char* const kMissingStackTrace = "<Missing stacktrace information>\n";

// Writes one frame as a line: the long form when a source file is known.
void FormatFrame(const CallStackFrame& frame, char* line, size_t capacity)
{
    const char* module = frame.moduleName ? frame.moduleName : "(<unknown>)";
    const char* function = frame.undecoratedName ? frame.undecoratedName : "";
    if (frame.sourceFile && frame.sourceFile[0])
    {
        // The slashes are converted in place, so this works on a copy; name points into that copy
        // and must be used within this block.
        char file[kFrameLineCapacity];
        snprintf(file, sizeof(file), "%s", frame.sourceFile);
        ConvertBackslashesToSlashes(file);
        const char* name = GetLastPathNameComponent(file, strlen(file));
        snprintf(line, capacity, "0x%0*" PRIXPTR " (%s) [%s:%d] %s \n", kAddressDigits, frame.address, module, name,
                 frame.line, function);
    }
    else
    {
        // On a 64-bit build the address 0x401A2B is written as 0x0000000000401A2B.
        snprintf(line, capacity, "0x%0*" PRIXPTR " (%s) %s\n", kAddressDigits, frame.address, module, function);
    }
}

// Fills a frame record from dladdr; the demangled name is malloc'ed.
void DescribeFrame(void* address, CallStackFrame& frame, char*& demangled)
{
    // The record is complete before the lookup starts, so an address that dladdr cannot resolve
    // still gives a usable frame with null names.
    frame = CallStackFrame{reinterpret_cast<uintptr_t>(address), nullptr, nullptr, nullptr, 0, nullptr};
    demangled = nullptr;
    Dl_info info;
    if (!address || dladdr(address, &info) == 0)
        return;
    if (info.dli_fname && info.dli_fname[0])
        frame.moduleName = GetLastPathNameComponent(info.dli_fname, strlen(info.dli_fname));
    if (info.dli_sname)
    {
        frame.functionName = info.dli_sname;
        int status = 0;
        demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        // A plain C symbol such as main does not demangle and keeps its raw name, while _Z3foov
        // becomes foo().
        frame.undecoratedName = status == 0 && demangled ? demangled : info.dli_sname;
    }
}

CriticalSection& CallStackLock()
{
    static CriticalSection s_Lock;
    return s_Lock;
}

struct CallStackWalkers
{
    CallStackStringWalker stringWalker;
    CallStackBufferWalker bufferWalker;
};
CallStackWalkers* s_Walkers = nullptr;
} // namespace

// Must stay out of line: entry 0 of the capture is taken to be this function, and if it were
// inlined the loop below would drop its caller instead.
__attribute__((noinline)) void CallStackWalker::Walk(const void*, int maxFrames)
{
    if (maxFrames <= 0)
        maxFrames = 1;
    if (maxFrames > kMaxCallStackFrames)
        maxFrames = kMaxCallStackFrames;
    // One extra entry for this function's own frame, which is not reported.
    const int capacity = maxFrames + 1;
    void* stackFrames[kStackFrameBuffer + 1];
    void** frames = stackFrames;
    // Up to 64 frames fit the local array together with the extra entry. The 1024 frames
    // GetCallStackText asks for need 1025 entries and go to the heap.
    if (capacity > kStackFrameBuffer + 1)
    {
        frames = static_cast<void**>(
            LabelAlloc(capacity * sizeof(void*), alignof(void*), kMemTempAlloc, 0, __FILE__, __LINE__));
        if (!frames)
        {
            OnOutput(kMissingStackTrace);
            return;
        }
    }
    const int count = backtrace(frames, capacity);
    // A count of 1 is this function's own frame alone, which is as good as no capture.
    if (count <= 1)
        OnOutput(kMissingStackTrace);
    for (int i = 1; i < count; ++i)
    {
        CallStackFrame frame;
        char* demangled;
        DescribeFrame(frames[i], frame, demangled);
        OnFrame(frame, false);
        // The frame's undecorated name may point into this buffer, so OnFrame has to copy what it
        // wants to keep. Freeing null is harmless.
        free(demangled);
    }
    if (count > 1)
    {
        const CallStackFrame closing = {0, nullptr, nullptr, nullptr, 0, nullptr};
        OnFrame(closing, true);
    }
    if (frames != stackFrames)
        LabelFree(frames, kMemTempAlloc);
}

void CallStackStringWalker::OnFrame(const CallStackFrame& frame, bool closing)
{
    // The closing report uses up a skip as well, which does not matter because it adds no text.
    if (m_SkipCount > 0)
    {
        --m_SkipCount;
        return;
    }
    if (closing || frame.address == 0 || !m_Target)
        return;
    char line[kFrameLineCapacity];
    FormatFrame(frame, line, sizeof(line));
    m_Target->Append(line);
}

void CallStackStringWalker::OnOutput(const char* text)
{
    if (m_Target)
        m_Target->Append(text);
}

void CallStackBufferWalker::SetTarget(char* buffer, size_t capacity)
{
    m_Buffer = buffer;
    m_Capacity = capacity;
    m_Used = 0;
    if (m_Buffer && m_Capacity)
        m_Buffer[0] = '\0';
}

void CallStackBufferWalker::OnFrame(const CallStackFrame& frame, bool closing)
{
    if (closing || frame.address == 0)
        return;
    char line[kFrameLineCapacity];
    FormatFrame(frame, line, sizeof(line));
    OnOutput(line);
}

void CallStackBufferWalker::OnOutput(const char* text)
{
    if (!m_Buffer || m_Capacity == 0)
        return;
    // Copy while more than one byte of room is left; the last byte holds the NUL.
    while (*text && m_Capacity - m_Used > 1)
        m_Buffer[m_Used++] = *text++;
    m_Buffer[m_Used] = '\0';
}

String& GetCallStackText(String& outText, int skipCount)
{
    outText.Clear();
    CriticalSection::AutoLock lock(CallStackLock());
    if (!s_Walkers)
    {
        // Kept for the process's life.
        void* p = LabelAlloc(sizeof(CallStackWalkers), 16, kMemMemoryProfiler, 0, __FILE__, __LINE__);
        // Without memory for the walkers the caller gets the emptied string, not an error.
        if (!p)
            return outText;
        s_Walkers = new (p) CallStackWalkers();
    }
    s_Walkers->stringWalker.SetTarget(&outText, skipCount);
    s_Walkers->stringWalker.Walk(nullptr, kMaxCallStackFrames);
    // The target belongs to the caller, so the shared walker must not hold on to it after the
    // walk.
    s_Walkers->stringWalker.SetTarget(nullptr, 0);
    return outText;
}
