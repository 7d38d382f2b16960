#pragma once

#include <cstddef>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// The allocation router: maps every label to the allocator that serves it.
class MemorySystem
{
public:
    // Per-thread set-up and tear-down; the thread start routine calls these
    // around the thread body.
    static void ThreadInitialize(size_t tempSize);
    static void ThreadCleanup();
};

// The router, built on first use.
MemorySystem* GetMemorySystem();
// Gives the main thread its temporary stack; called once at start-up.
void ThreadInitializeMemory();
// Last step of the runtime clean-up on the main thread.
void ShutdownMemorySystem();
