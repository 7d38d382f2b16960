/*
 * Waits for a fence by polling its completed value, sleeping between looks and repeating the
 * queue's signal when the resignal clock comes due.
 */
#include "Runtime/GfxDevice/d3dplatform/D3D12FenceResignal.h"

#include <unistd.h>

void PollD3D12Fence(ID3D12CommandQueue* queue, ID3D12Fence* fence, uint64_t value, uint32_t pollMicroseconds,
                    uint32_t intervalMilliseconds)
{
    D3D12FenceResignal resignal(intervalMilliseconds);
    while (fence->GetCompletedValue() < value)
    {
        if (resignal.Due())
            queue->Signal(fence, value);
        else
            usleep(pollMicroseconds);
    }
}
