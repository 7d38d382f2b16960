#pragma once

#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"

// Short names of the registers shader model 2/3 tests write most.
namespace D3D9Registers
{
inline D3D9Operand R(uint32_t i)
{
    return D3D9Register(kD3D9Temp, i);
}
inline D3D9Operand C(uint32_t i)
{
    return D3D9Register(kD3D9Const, i);
}
inline D3D9Operand V(uint32_t i)
{
    return D3D9Register(kD3D9Input, i);
}
inline D3D9Operand O(uint32_t i)
{
    return D3D9Register(kD3D9Output, i);
}
inline D3D9Operand S(uint32_t i)
{
    return D3D9Register(kD3D9Sampler, i);
}
} // namespace D3D9Registers
