#pragma once

#include <cstdint>

// A program of one shader stage as a device made it.
// STAND-IN: the program's parameter state and the per-API program kinds
class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;
};

// The set of parameters of a program.
// STAND-IN: the value, texture and buffer parameter tables
class GpuProgramParameters
{
public:
    virtual ~GpuProgramParameters() = default;
};
