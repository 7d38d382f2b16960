/*
 * Drops a reference and, on the last one, destroys the object through its virtual destructor and
 * frees its block.
 */
#include "Runtime/Foundation/Utilities/RefCounted.h"

void RefCounted::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder.
    // Acquire-release ordering makes the other holders' earlier writes visible to the destructor.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Copied first, because m_Label is gone once the destructor has run.
        const MemoryLabel label = m_Label;
        this->~RefCounted();
        LabelFree(this, label);
    }
}
