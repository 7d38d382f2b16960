/*
 * Sleeps the calling thread for the given seconds, as the seam's own implementation of the wait.
 */
#include "Runtime/GfxDevice/direct3d/D3DFrameQueryWait.h"

#include "Runtime/Foundation/Threads/CurrentThread.h"

void NullD3DFrameQueryWaitInterface::Wait(double seconds)
{
    ThreadSleep(seconds);
}

SORVI_DEFINE_SEAM(D3DFrameQueryWaitSeam, D3DFrameQueryWaitInterface, NullD3DFrameQueryWaitInterface, GfxDevice,
                  NullInPlayer)
