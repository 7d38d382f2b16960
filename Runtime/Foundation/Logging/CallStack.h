#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// One frame as the stack walker reports it.
struct CallStackFrame
{
    uintptr_t address;
    const char* functionName;    // as the symbol table has it, or null
    const char* undecoratedName; // the full demangled function name, or null
    const char* sourceFile;      // null or empty when unknown
    int line;
    const char* moduleName; // null when unknown
};

// Walks the calling thread's native stack (backtrace and dladdr) and reports
// each frame to OnFrame, then one closing report (closing = true). When no
// frame can be captured it sends "<Missing stacktrace information>\n" to
// OnOutput instead.
class CallStackWalker
{
public:
    virtual ~CallStackWalker() = default;
    // context is unused on this platform; frames from the walk itself are not reported.
    void Walk(const void* context, int maxFrames);

protected:
    virtual void OnFrame(const CallStackFrame& frame, bool closing) = 0;
    virtual void OnOutput(const char* text) = 0;
};

// Appends each frame as a line of text to a target String, dropping the
// first skip-count frames.
class CallStackStringWalker : public CallStackWalker
{
public:
    void SetTarget(String* target, int skipCount)
    {
        m_Target = target;
        m_SkipCount = skipCount;
    }

    void OnFrame(const CallStackFrame& frame, bool closing) override;
    void OnOutput(const char* text) override;

private:
    String* m_Target = nullptr;
    int m_SkipCount = 0;
};

// Writes the lines into a character buffer of fixed capacity, always
// leaving it NUL-terminated.
class CallStackBufferWalker : public CallStackWalker
{
public:
    void SetTarget(char* buffer, size_t capacity);

    void OnFrame(const CallStackFrame& frame, bool closing) override;
    void OnOutput(const char* text) override;

private:
    char* m_Buffer = nullptr;
    size_t m_Capacity = 0;
    size_t m_Used = 0;
};

// Fills outText (label String) with the calling thread's call stack, skipping
// the skipCount innermost frames, and returns it.
String& GetCallStackText(String& outText, int skipCount);
