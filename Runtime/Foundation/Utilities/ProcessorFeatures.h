#pragma once

#include <cstdint>

// Instruction-set features of the processor, all false until
// DetectProcessorFeatures fills them. The engine's first static initialiser
// does, so that the player's main routine can refuse a processor without SSE2
// before anything else runs.
struct ProcessorFeatureSet
{
    bool sse2;
    bool sse3;
    bool ssse3;
    bool sse41;
    bool sse42;
    bool fma;
    bool f16c;
    bool avx;
    bool avx2;
    bool avx512f;
    bool avx512dq;
    bool pclmul;
    bool prefetchw;
    bool detected;
};
extern ProcessorFeatureSet ProcessorFeatures;

// The processor's answers the detection reads.
struct CpuidAnswers
{
    uint32_t highestLeaf; // EAX of leaf 0
    uint32_t leaf1Ecx;
    uint32_t leaf1Edx;
    uint32_t leaf7Ebx;         // sub-leaf 0; read only when the highest leaf is 7 or more
    uint64_t extendedControl;  // XGETBV of register 0; read only when OSXSAVE is set
    uint32_t extendedLeaf1Ecx; // leaf 0x80000001; read only when the extended leaves reach it
};
CpuidAnswers ReadCpuidAnswers();
// The features those answers give: AVX needs the AVX and OSXSAVE bits and
// the system saving the SSE and AVX register state (XGETBV bits 1 and 2);
// AVX2 needs AVX and leaf 7; AVX-512F and DQ need AVX, leaf 7 and the system
// saving the opmask and both ZMM halves too (XGETBV bits 5 to 7).
ProcessorFeatureSet FeaturesFromCpuid(const CpuidAnswers& answers);
void DetectProcessorFeatures();
// The same features, detected on the first call from any thread: for code
// that chooses a kernel and may run in a program without the engine's early
// initialiser, or before it.
const ProcessorFeatureSet& DetectedProcessorFeatures();
