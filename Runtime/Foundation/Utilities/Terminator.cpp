#include "Runtime/Foundation/Utilities/Terminator.h"

#include <cstdio>
#include <unistd.h>

namespace
{
constinit ProcessTerminator s_ProcessTerminator;
constinit Seam<TerminatorInterface> s_TerminatorSeam("Foundation", "TerminatorInterface", SeamNeed::kOptional,
                                                     s_ProcessTerminator);
} // namespace

void ProcessTerminator::Terminate(int exitCode)
{
    // No exit-time destructors: the process ends where it stands, but what was
    // written to the standard streams is not lost.
    fflush(nullptr);
    _exit(exitCode);
}

Seam<TerminatorInterface>& TerminatorSeam()
{
    return s_TerminatorSeam;
}

void TerminateProcess(int exitCode)
{
    s_TerminatorSeam->Terminate(exitCode);
}
