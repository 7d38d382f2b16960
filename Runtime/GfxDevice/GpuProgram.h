#pragma once

#include <cstdint>

// A program of one shader stage as a device made it.
// STAND-IN: GpuProgram: no per-API program kinds and no parameter state; only the destructor
class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;
};

// The set of parameters of a program.
// STAND-IN: GpuProgramParameters: no value, texture or buffer parameter tables
class GpuProgramParameters
{
public:
    virtual ~GpuProgramParameters() = default;
};
