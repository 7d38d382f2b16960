#pragma once

#include "Runtime/Foundation/Utilities/Terminator.h"

// Replaces the process terminator for the lifetime of the object and records
// each request to end the process instead of ending it.
class TerminateCapture
{
public:
    TerminateCapture()
    {
        s_Calls = 0;
        s_LastExitCode = 0;
        m_Previous = SetTerminateHandler(&Record);
    }
    ~TerminateCapture() { SetTerminateHandler(m_Previous); }
    TerminateCapture(const TerminateCapture&) = delete;
    TerminateCapture& operator=(const TerminateCapture&) = delete;

    int Calls() const { return s_Calls; }
    int LastExitCode() const { return s_LastExitCode; }

private:
    static void Record(int exitCode)
    {
        ++s_Calls;
        s_LastExitCode = exitCode;
    }

    static inline int s_Calls = 0;
    static inline int s_LastExitCode = 0;
    TerminateHandler m_Previous;
};
