#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

// The wait between polls of a frame query that a present limits its frames
// ahead with: the thread sleeps, which device tests replace through the seam
// to count the polls without the second they take.
class D3DFrameQueryWaitInterface
{
public:
    virtual void Wait(double seconds) = 0;

protected:
    ~D3DFrameQueryWaitInterface() = default;
};

class NullD3DFrameQueryWaitInterface final : public D3DFrameQueryWaitInterface
{
public:
    void Wait(double seconds) override;
};

Seam<D3DFrameQueryWaitInterface>& D3DFrameQueryWaitSeam();
