#pragma once

// What the Direct3D cube frames share: property names numbered in the order
// they are first asked for, a program record's parameters as the shader
// loader fills them, and the packed "_Color" value of each material.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Tools/Shaders/ShaderWriter.h"
#include "bench/BenchSupport.h"
#include "bench/CubeFrameGeometry.h"

namespace CubeFrame
{
class BenchNames final : public ShaderPropertyNameInterface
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

// The packed values of each material for a pixel program whose first
// constant buffer holds "_Color" (none when it does not); the colour's byte
// offset in that buffer in `colourOffset`.
inline std::vector<std::vector<uint8_t>> MaterialValues(const GpuProgramParameters& pixel,
                                                        const ShaderProgramText& record, uint32_t& colourOffset)
{
    const int32_t colourId = ResolveShaderPropertyName("_Color");
    int colourIndex = -1;
    const DynamicArray<ValueParameter>& values = pixel.constantBuffers.at(0).values;
    for (size_t i = 0; i < values.Size(); ++i)
        if (values[i].nameId == colourId)
            colourIndex = int(i);
    for (const ShaderParameterText& p : record.constantBuffers.at(0).parameters)
        if (p.name == "_Color")
            colourOffset = p.index;
    std::vector<std::vector<uint8_t>> out;
    for (int m = 0; m < kMaterials && colourIndex >= 0; ++m)
    {
        float rgba[4];
        MaterialColour(m, rgba);
        std::vector<uint8_t> packed;
        auto word = [&](uint32_t w)
        { packed.insert(packed.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4); };
        word(kPackedValueSectionEnd);
        word(uint32_t(colourIndex) | (1u << 16));
        packed.insert(packed.end(), reinterpret_cast<const uint8_t*>(rgba),
                      reinterpret_cast<const uint8_t*>(rgba) + 16);
        word(kPackedValueSectionEnd);
        word(0);
        out.push_back(packed);
    }
    return out;
}

// The row of a frame: ours and the peer's loop, each a member of the one
// frame `get` makes on first use (its `error` fails both); the driver
// rasterises on threads of its own.
template <class Frame>
void RegisterFrameRow(const std::string& name, const std::string& peer, Frame& (*get)(), void (Frame::*ours)(),
                      void (Frame::*theirs)(), const char* target)
{
    auto run = [get](benchmark::State& state, void (Frame::*loop)())
    {
        Frame& frame = get();
        if (!frame.error.empty())
            return Bench::Fail(state, frame.error);
        for (auto _ : state)
            (frame.*loop)();
    };
    Bench::Register(name, Bench::kOurs, [run, ours](benchmark::State& state) { run(state, ours); });
    Bench::Register(
        name, peer, [run, theirs](benchmark::State& state) { run(state, theirs); }, target);
    Bench::MarkParallel(name);
}
} // namespace CubeFrame
