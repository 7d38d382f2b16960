#pragma once

#include <cstdint>

struct GraphicsCaps;

// The bit sets the device information and the hardware report share, read
// from the graphics capabilities given, the input devices and the processor.
uint32_t GetGfxTextureFormatBits(const GraphicsCaps& caps);
uint32_t GetGfxRenderTextureFormatBits(const GraphicsCaps& caps);
// With bit 15 when the graphics device runs as a threaded client.
uint32_t GetGfxFlagBits(const GraphicsCaps& caps, bool threadedClient);
uint32_t GetSensorBits(bool touchAvailable);
// The processor features of CPUID leaves 1 and 7 (AVX only where the
// operating system saves its registers), and two graphics features.
uint32_t GetProcessorFlagBits(const GraphicsCaps& caps);
// The processor part alone, from the registers of those leaves: leaf 1 ECX and
// EDX, leaf 7 EBX, and XCR0 (0 when the system does not enable XSAVE).
uint32_t ProcessorFeatureBits(uint32_t leaf1Ecx, uint32_t leaf1Edx, uint32_t leaf7Ebx, uint64_t xcr0);
