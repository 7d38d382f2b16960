#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// A Direct3D 9 program of one stage: its native shader (null when the
// layer refused the token stream, the program is then unsupported) and the
// application of a packed parameter buffer: values as shader constants,
// textures through the device's SetTextures.
class D3D9GpuProgram : public GpuProgram
{
public:
    static constexpr int32_t kVertexKind = 1;
    static constexpr int32_t kPixelKind = 2;

    ~D3D9GpuProgram() override;
    virtual void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* buffer) = 0;
    IUnknown* GetShader() const { return m_Shader; }

protected:
    D3D9GpuProgram() = default;
    // The stage's constants and, when `bindTextures`, its texture section.
    void ApplyStage(const GpuProgramParameters& parameters, const uint8_t* buffer, int32_t stage, bool bindTextures);

    IUnknown* m_Shader = nullptr;
};

class D3D9VertexProgram final : public D3D9GpuProgram
{
public:
    // Program types 9 and 10; `code` is the shader model 2/3 token stream.
    D3D9VertexProgram(int32_t programType, const DWORD* code);
    void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* buffer) override;
};

class D3D9PixelProgram final : public D3D9GpuProgram
{
public:
    // Program types 11 and 12.
    D3D9PixelProgram(int32_t programType, const DWORD* code);
    void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* buffer) override;
};

// Installs the Direct3D 9 program makers (the source's first word points at
// the token stream).
void RegisterD3D9GpuProgramMakers();
