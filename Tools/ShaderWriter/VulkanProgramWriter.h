#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/Shaders/ShaderWriter.h"

// Vulkan programs of our sample shaders, made from their GLSL 3.30 texts: the
// loose uniforms of both stages become one std140 block (set 0, binding 0,
// "$Globals"), each sampler a combined image sampler at the next binding, the
// vertex inputs take the location of their vertex channel, the varyings
// locations in declaration order, and the clip-space y is turned to Vulkan's.
// glslangValidator compiles each stage to SPIR-V; the blob holds the flags
// word and the five stage entries before the code.

// The program type of Vulkan programs.
constexpr int32_t kVulkanProgramType = 25;

// The Vulkan GLSL 4.50 of each stage of a combined GLSL 3.30 program text
// (empty when the text has no such stage), with the description the program
// record carries.
struct VulkanProgramSource
{
    std::string vertex;
    std::string fragment;
    std::vector<std::pair<uint32_t, uint32_t>> channels;
    std::vector<ShaderConstantBufferText> constantBuffers;
    std::vector<ShaderBindingText> bindings;
};
VulkanProgramSource TranslateToVulkanGLSL(const std::string& glsl330);

// SPIR-V of one stage ("vert", "frag") from glslangValidator; empty (and the
// compiler's complaint in error) when it fails or is not installed.
std::vector<uint32_t> CompileVulkanGLSL(const std::string& source, const char* stage, std::string* error = nullptr);
bool VulkanCompilerAvailable();

// The program blob of the stages' code (vertex, fragment, hull, domain, geometry).
std::vector<uint8_t> BuildVulkanProgramBlob(uint32_t flags, const std::vector<uint32_t>* stages[5]);

// The Vulkan program of a combined GLSL 3.30 text; false when it cannot be compiled.
bool MakeVulkanProgram(const std::string& glsl330, ShaderProgramText& out, std::string* error = nullptr);

// Gives every variant that has an OpenGL core program of the GLSL 3.30 kind a
// Vulkan program, and the shader the Vulkan platform; nothing when the
// compiler is not installed.
void AddVulkanPrograms(ShaderText& text);
inline ShaderText WithVulkanPrograms(ShaderText text)
{
    AddVulkanPrograms(text);
    return text;
}
