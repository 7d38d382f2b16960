#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

// Every path that ends the process (fatal errors, failed start-up, exit codes
// of loaders) goes through TerminateProcess, so that tests can install their
// terminator and observe the exit code instead of losing the test process.
//
// Callers must not assume TerminateProcess returns never: an installed
// terminator may return, and the caller then refuses the work it could not do.

class TerminatorInterface
{
public:
    virtual void Terminate(int exitCode) = 0;

protected:
    ~TerminatorInterface() = default;
};

// Flushes the standard streams and ends the process at once.
class ProcessTerminator final : public TerminatorInterface
{
public:
    void Terminate(int exitCode) override;
};

// The process terminator by default; constant-initialised, so it works during
// static initialisation.
Seam<TerminatorInterface>& TerminatorSeam();

// Ends the process with the exit code through the installed terminator.
void TerminateProcess(int exitCode);
