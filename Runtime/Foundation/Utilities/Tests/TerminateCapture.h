#pragma once

#include "Runtime/Foundation/Utilities/Terminator.h"

// Hands every request to end the process to the function instead, for the
// lifetime of the object.
class ScopedTerminateRedirect final : public TerminatorInterface
{
public:
    explicit ScopedTerminateRedirect(void (*record)(int exitCode)) : m_Record(record) {}
    void Terminate(int exitCode) override { m_Record(exitCode); }

private:
    void (*m_Record)(int exitCode);
    ScopedSeamInstall<TerminatorInterface> m_Install{TerminatorSeam(), this};
};

// Records each request to end the process instead of ending it, for the
// lifetime of the object.
class TerminateCapture
{
public:
    TerminateCapture()
    {
        s_Calls = 0;
        s_LastExitCode = 0;
    }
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
    ScopedTerminateRedirect m_Redirect{&Record};
};
