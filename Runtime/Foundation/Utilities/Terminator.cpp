#include "Runtime/Foundation/Utilities/Terminator.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace
{
void DefaultTerminate(int exitCode)
{
    // No exit-time destructors: the process ends where it stands, but what was
    // written to the standard streams is not lost.
    fflush(nullptr);
    _exit(exitCode);
}

// Constant-initialised, so the handler works during static initialisation.
std::atomic<TerminateHandler> s_Handler{nullptr};
} // namespace

void TerminateProcess(int exitCode)
{
    TerminateHandler handler = s_Handler.load(std::memory_order_acquire);
    (handler ? handler : DefaultTerminate)(exitCode);
}

TerminateHandler SetTerminateHandler(TerminateHandler handler)
{
    TerminateHandler previous = s_Handler.exchange(handler, std::memory_order_acq_rel);
    return previous ? previous : DefaultTerminate;
}
