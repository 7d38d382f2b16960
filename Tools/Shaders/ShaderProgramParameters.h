#pragma once

// What the draw tests and the frame benchmarks that feed the composer's
// program records to a device share: property names numbered as the shader
// code's registry numbers them, and a record's parameters as the shader
// loader fills them.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Tools/Shaders/ShaderWriter.h"

// Property names numbered from 1 in the order they are first asked for, as
// the shader code's registry numbers them.
class NumberedNames final : public ShaderPropertyNameInterface
{
public:
    int32_t Resolve(const char* name) override
    {
        auto [at, added] = m_Ids.emplace(name, int32_t(m_Ids.size()) + 1);
        return at->second;
    }

private:
    std::map<std::string, int32_t> m_Ids;
};

// The parameters a program record describes, as the shader loader fills
// them: each constant buffer at the slot its binding names, with its values.
inline GpuProgramParameters* ParametersOf(const ShaderProgramText& record)
{
    auto* parameters = new GpuProgramParameters();
    parameters->constantBuffers.resize(record.constantBuffers.size());
    for (size_t i = 0; i < record.constantBuffers.size(); ++i)
    {
        const ShaderConstantBufferText& text = record.constantBuffers[i];
        ConstantBufferParameters& cb = parameters->constantBuffers[i];
        cb.nameId = ResolveShaderPropertyName(text.name.c_str());
        cb.size = int32_t((text.size + 15) & ~15u);
        for (const ShaderBindingText& binding : record.bindings)
            if (binding.kind == 1 && binding.name == text.name)
                cb.bindIndex = binding.index;
        for (const ShaderParameterText& p : text.parameters)
        {
            if (p.isMatrix)
                parameters->AddMatrixParam(p.name.c_str(), p.index, p.arraySize, p.dataType, p.rows, int32_t(i),
                                           nullptr);
            else
                parameters->AddVectorParam(p.name.c_str(), p.index, p.arraySize, p.dataType, p.columns, int32_t(i),
                                           nullptr);
        }
    }
    parameters->Finalize();
    return parameters;
}
