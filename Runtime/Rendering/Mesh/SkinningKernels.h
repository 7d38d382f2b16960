#pragma once

#include "Runtime/Rendering/Mesh/Skinning.h"

// The kernel sets GetSkinKernel chooses between: AVX where the processor has
// it (CpuHasAVX), SSE2 otherwise. Both give the same values bit for bit; the
// AVX set needs a processor with AVX.
enum class SkinKernelSet
{
    SSE2,
    AVX,
};

SkinKernel GetSkinKernelOf(SkinKernelSet set, int channels, int bonesPerVertex);
