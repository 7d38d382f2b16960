#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLDefinitions.h"

class DataBufferGLES;

// Compute buffer types.
constexpr uint32_t kComputeBufferAppend = 0x2;
constexpr uint32_t kComputeBufferCounter = 0x4;
constexpr uint32_t kComputeBufferIndirectArguments = 0x100;

// A compute program: one linked GL program and what it reads.
struct GLComputeProgram
{
    GLuint program = 0;
    GpuProgramParameters parameters;
};

// One compute buffer: the storage, its optional counter and where the last
// program that used it expects that counter.
struct GLComputeBuffer
{
    DataBufferGLES* storage = nullptr;
    int count = 0;
    int stride = 0;
    uint32_t flags = 0;
    uint64_t lastWrite = 0;
    DataBufferGLES* counter = nullptr;
    int counterBinding = -1;
    int counterOffset = 0;
    int sharedSlot = -1;
    uint64_t counterLastWrite = 0;
    DeviceTextureId textureView;
};

// The device knows compute buffers by the 32-bit id their handle carries.
inline uint32_t ComputeBufferIdOf(ComputeBufferHandle handle)
{
    return uint32_t(uintptr_t(handle.object));
}
