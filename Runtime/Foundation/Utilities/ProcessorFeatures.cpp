/*
 * Turns the processor's CPUID and XGETBV answers into feature flags in two steps: ReadCpuidAnswers
 * runs the instructions, and FeaturesFromCpuid is a pure function of what they returned, so it can
 * be fed made-up answers. Two independent copies of the result exist. DetectProcessorFeatures
 * fills the global with a plain assignment, which must finish before other threads read it, while
 * DetectedProcessorFeatures keeps its own copy behind a thread-safe static.
 */
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

#include <cpuid.h>

// Zero from static storage: no initialiser runs for it, so the early
// detection is never overwritten.
ProcessorFeatureSet ProcessorFeatures = {};

CpuidAnswers ReadCpuidAnswers()
{
    CpuidAnswers answers = {};
    unsigned eax, ebx, ecx, edx;
    // Returns 0 when the processor cannot answer leaf 0; the zeroed answers then yield no
    // features.
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
        return answers;
    answers.highestLeaf = eax;
    if (answers.highestLeaf == 0)
        return answers;
    __cpuid(1, eax, ebx, ecx, edx);
    answers.leaf1Ecx = ecx;
    answers.leaf1Edx = edx;
    // Intel processors answer a leaf above their highest with the data of another leaf, so the
    // range is checked before asking.
    if (answers.highestLeaf >= 7)
    {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        answers.leaf7Ebx = ebx;
    }
    // Extended leaves have a range of their own, whose top is reported here in EAX.
    __cpuid(0x80000000u, eax, ebx, ecx, edx);
    if (eax >= 0x80000001u)
    {
        __cpuid(0x80000001u, eax, ebx, ecx, edx);
        answers.extendedLeaf1Ecx = ecx;
    }
    // XGETBV raises an invalid-opcode fault unless the system has set OSXSAVE, bit 27.
    if (answers.leaf1Ecx & (1u << 27))
    {
        uint32_t low, high;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        answers.extendedControl = (uint64_t(high) << 32) | low;
    }
    return answers;
}

ProcessorFeatureSet FeaturesFromCpuid(const CpuidAnswers& answers)
{
    ProcessorFeatureSet features = {};
    if (answers.highestLeaf != 0)
    {
        const uint32_t ecx = answers.leaf1Ecx;
        features.sse2 = (answers.leaf1Edx >> 26) & 1;
        features.sse3 = ecx & 1;
        features.ssse3 = (ecx >> 9) & 1;
        features.sse41 = (ecx >> 19) & 1;
        features.sse42 = (ecx >> 20) & 1;
        features.fma = (ecx >> 12) & 1;
        features.f16c = (ecx >> 29) & 1;
        features.pclmul = (ecx >> 1) & 1;
        features.prefetchw = (answers.extendedLeaf1Ecx >> 8) & 1;
        // An extendedControl of 7 passes this test (7 & 6 is 6) but fails the next one (7 & 0xE6
        // is 6, not 0xE6), giving AVX without AVX-512.
        const bool osSavesAvxState = (answers.extendedControl & 6) == 6;
        const bool osSavesAvx512State = (answers.extendedControl & 0xE6) == 0xE6;
        features.avx = ((ecx >> 28) & 1) && ((ecx >> 27) & 1) && osSavesAvxState;
        if (features.avx && answers.highestLeaf >= 7)
        {
            features.avx2 = (answers.leaf7Ebx >> 5) & 1;
            features.avx512f = osSavesAvx512State && ((answers.leaf7Ebx >> 16) & 1);
            features.avx512dq = features.avx512f && ((answers.leaf7Ebx >> 17) & 1);
        }
    }
    // Set even when CPUID gave nothing, which tells a processor without features from a detection
    // that has not run.
    features.detected = true;
    return features;
}

void DetectProcessorFeatures()
{
    ProcessorFeatures = FeaturesFromCpuid(ReadCpuidAnswers());
}

const ProcessorFeatureSet& DetectedProcessorFeatures()
{
    static const ProcessorFeatureSet s_Features = FeaturesFromCpuid(ReadCpuidAnswers());
    return s_Features;
}
