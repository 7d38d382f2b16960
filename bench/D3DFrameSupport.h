#pragma once

// What the Direct3D cube frames share: the property names and program
// parameters of the composer's records (ShaderProgramParameters.h), and the
// packed "_Color" value of each material.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Tools/Shaders/ShaderProgramParameters.h"
#include "Tools/Shaders/ShaderWriter.h"
#include "bench/BenchSupport.h"
#include "bench/CubeFrameGeometry.h"

namespace CubeFrame
{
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
