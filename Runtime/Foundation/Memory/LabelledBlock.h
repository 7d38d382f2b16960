#pragma once

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// A heap block together with the label it was allocated under.
struct LabelledBlock
{
    void* pointer = nullptr;
    MemoryLabel label = kMemDefault;

    // Frees the block under its label; the pointer is left as it was.
    void Release() { LabelFree(pointer, label); }
};
