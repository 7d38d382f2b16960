#pragma once

#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

// The processor's vector features, asked once when the program starts. The
// 256-bit kernels are compiled for AVX or AVX2 next to their SSE2 twins and
// chosen at run time. Fused multiply-add is used only where the product is
// exact (a float times a float, formed in double), so every path rounds the
// same way (a caller running before the answer is in takes the SSE2 twin and
// gets the same values).
namespace SimdSupportDetail
{
inline const bool s_HasAVX = DetectedProcessorFeatures().avx;
inline const bool s_HasAVX2 = DetectedProcessorFeatures().avx2;
inline const bool s_HasFMA = DetectedProcessorFeatures().fma;
} // namespace SimdSupportDetail

inline bool CpuHasAVX()
{
    return SimdSupportDetail::s_HasAVX;
}

inline bool CpuHasAVX2()
{
    return SimdSupportDetail::s_HasAVX2;
}

inline bool CpuHasFMA()
{
    return SimdSupportDetail::s_HasFMA;
}
