// The capability bit sets of the device information: each set is one table
// of (bit, what sets it), so the report's layout reads in one place.
#include "Runtime/OnlineServices/Analytics/DeviceCapabilityBits.h"

#include <cstddef>
#include <iterator>

#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// Bits 1 to 9: the texture formats of the script's numbering.
constexpr int kReportedTextureFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
// Bits 1 to 7: the render-texture formats of the script's numbering.
constexpr int kReportedRenderTextureFormats[] = {1, 3, 2, 11, 8, 14, 13};

// Bits 2 to 13 of the graphics flags (bit 1 is full non-power-of-two support).
constexpr bool GraphicsCaps::*kReportedGraphicsFlags[] = {
    &GraphicsCaps::hasRenderToTexture,    &GraphicsCaps::hasRenderToCubemap,    &GraphicsCaps::has3DTexture,
    &GraphicsCaps::supportsDepthTextures, &GraphicsCaps::hasNativeShadowMap,    &GraphicsCaps::hasSRGB,
    &GraphicsCaps::hasComputeShaders,     &GraphicsCaps::hasInstancing,         &GraphicsCaps::supports2DArrayTextures,
    &GraphicsCaps::hasMultiSample,        &GraphicsCaps::hasSeparateAlphaBlend, &GraphicsCaps::hasAnisoFilter};
static_assert(std::size(kReportedGraphicsFlags) == 12);

constexpr uint32_t kTouchSensorBit = 1u << 4;

struct CpuFeature
{
    int bit;
    int leaf;     // 1: leaf 1, 7: leaf 7
    int reg;      // 0 EBX, 1 ECX, 2 EDX
    int position; // the feature's bit in that register
};
constexpr CpuFeature kCpuFeatures[] = {
    {7, 1, 2, 26},  // SSE2
    {8, 1, 1, 19},  // SSE4.1
    {9, 1, 1, 20},  // SSE4.2
    {12, 1, 1, 0},  // SSE3
    {13, 1, 1, 9},  // SSSE3
    {16, 1, 1, 29}, // F16C
    {17, 1, 1, 12}, // FMA
};
// Features that use the AVX registers count only where the system saves them.
constexpr CpuFeature kAvxFeatures[] = {
    {10, 1, 1, 28}, // AVX
    {14, 7, 0, 5},  // AVX2
};
constexpr int kAvx512Bit = 15; // leaf 7 EBX bit 16, with the AVX-512 state saved too

bool Has(uint32_t value, int position)
{
    return (value >> position) & 1u;
}

// Bit 0 always, then bit 1 + i for entry i of the table that is set.
template <size_t N, class IsSet> uint32_t TableBits(const int (&table)[N], IsSet isSet)
{
    uint32_t bits = 1u;
    for (size_t i = 0; i < N; ++i)
        if (isSet(table[i]))
            bits |= 1u << (i + 1);
    return bits;
}
} // namespace

uint32_t GetGfxTextureFormatBits(const GraphicsCaps& caps)
{
    return TableBits(kReportedTextureFormats, [&](int format) { return caps.supportsTextureFormat[format]; });
}

uint32_t GetGfxRenderTextureFormatBits(const GraphicsCaps& caps)
{
    return TableBits(kReportedRenderTextureFormats,
                     [&](int format) { return caps.supportsRenderTextureFormat[format]; });
}

uint32_t GetGfxFlagBits(const GraphicsCaps& caps, bool threadedClient)
{
    uint32_t bits = 1u | (1u << 14);
    if (caps.npotRenderTextureSupport == 2)
        bits |= 1u << 1;
    for (size_t i = 0; i < std::size(kReportedGraphicsFlags); ++i)
        if (caps.*kReportedGraphicsFlags[i])
            bits |= 1u << (i + 2);
    if (threadedClient)
        bits |= 1u << 15;
    return bits;
}

uint32_t GetSensorBits(bool touchAvailable)
{
    return touchAvailable ? kTouchSensorBit : 0u;
}

uint32_t ProcessorFeatureBits(uint32_t leaf1Ecx, uint32_t leaf1Edx, uint32_t leaf7Ebx, uint64_t xcr0)
{
    auto registerOf = [&](const CpuFeature& f) { return f.leaf == 7 ? leaf7Ebx : f.reg == 1 ? leaf1Ecx : leaf1Edx; };
    uint32_t bits = 1u << 6;
    for (const CpuFeature& f : kCpuFeatures)
        if (Has(registerOf(f), f.position))
            bits |= 1u << f.bit;
    // XMM and YMM state (XCR0 bits 1 and 2), enabled through OSXSAVE.
    const bool avxState = Has(leaf1Ecx, 27) && (xcr0 & 0x6u) == 0x6u;
    if (avxState)
        for (const CpuFeature& f : kAvxFeatures)
            if (Has(registerOf(f), f.position))
                bits |= 1u << f.bit;
    // Opmask and both ZMM halves as well (XCR0 bits 5 to 7).
    if (avxState && (xcr0 & 0xE0u) == 0xE0u && Has(leaf7Ebx, 16))
        bits |= 1u << kAvx512Bit;
    return bits;
}

uint32_t GetProcessorFlagBits(const GraphicsCaps& caps)
{
    const CpuidAnswers answers = ReadCpuidAnswers();
    uint32_t bits = ProcessorFeatureBits(answers.leaf1Ecx, answers.leaf1Edx, answers.leaf7Ebx, answers.extendedControl);
    // Two graphics features ride in the processor flags.
    if (caps.supportsCubemapArrayTextures)
        bits |= 1u << 24;
    if (caps.copyTextureSupport != 0)
        bits |= 1u << 25;
    return bits;
}
