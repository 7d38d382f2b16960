#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Rendering/Shaders/SerializedShader.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

// Our writer of Shader assets for test data and the sample game. A shader is
// described in plain C++ records: its properties, subshaders, passes with
// their state and tags, and for every variant of every stage the program text
// of each compiler platform (GLSL for the OpenGL platforms). A platform
// without a text gets a trivial program, which the null device accepts.

// Compiler platform ids of the OpenGL devices.
constexpr uint32_t kShaderPlatformGLES20 = 5;
constexpr uint32_t kShaderPlatformGLES3 = 9;
constexpr uint32_t kShaderPlatformGLCore = 15;
// The compiler platform of the Vulkan device.
constexpr uint32_t kShaderPlatformVulkan = 18;

// A parameter of a program record: loose, or inside constant buffer `buffer`.
struct ShaderParameterText
{
    std::string name;
    int32_t dataType = 0;
    int32_t rows = 1;
    int32_t columns = 4;
    bool isMatrix = false;
    int32_t arraySize = 0;
    int32_t index = 0;
};

struct ShaderConstantBufferText
{
    std::string name;
    uint32_t size = 0;
    std::vector<ShaderParameterText> parameters;
};

// A binding: kind 0 texture (extra = sampler << 8 | dimension), 1 constant
// buffer, 2 buffer, 3 random-write target (extra = original index).
struct ShaderBindingText
{
    std::string name;
    int32_t kind = 0;
    int32_t index = 0;
    uint32_t extra = 0;
};

// The program of one platform. A program with its own description (binary
// programs, whose parameters the device cannot look up) writes it in place of
// the variant's channels, parameters, constant buffers and bindings.
struct ShaderProgramText
{
    int32_t programType = 0;
    std::string code;
    bool ownDescription = false;
    std::vector<std::pair<uint32_t, uint32_t>> channels{};
    std::vector<ShaderParameterText> parameters{};
    std::vector<ShaderConstantBufferText> constantBuffers{};
    std::vector<ShaderBindingText> bindings{};
};

// One variant of one stage.
struct ShaderVariantText
{
    std::vector<std::string> keywords;
    int8_t hardwareTier = 3;
    std::map<uint32_t, ShaderProgramText> programs;
    uint32_t sourceMask = 0;
    std::vector<std::pair<uint32_t, uint32_t>> channels;
    std::vector<ShaderParameterText> parameters;
    std::vector<ShaderConstantBufferText> constantBuffers;
    std::vector<ShaderBindingText> bindings;
};

struct ShaderPassText
{
    int32_t type = kSerializedPassNormal;
    // The state carries the pass's name and tags for a normal pass.
    SerializedShaderState state;
    // Use-pass: "Shader/PASS"; grab pass: name, texture and tags.
    std::string useName;
    std::string grabName;
    std::string grabTextureName;
    std::vector<std::pair<std::string, std::string>> grabTags;
    std::vector<ShaderVariantText> stages[kShaderStageSlotCount];
};

struct ShaderSubShaderText
{
    int32_t lod = 0;
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<ShaderPassText> passes;
};

struct ShaderText
{
    std::string name;
    std::string fallback;
    std::vector<SerializedProperty> properties;
    std::vector<ShaderSubShaderText> subShaders;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool disableNoSubshadersMessage = false;
    // Blob entries, in this order.
    std::vector<uint32_t> platforms{kShaderPlatformGLCore, kShaderPlatformGLES3, kShaderPlatformGLES20};
};

// A property declaration in one line.
SerializedProperty MakeShaderProperty(const char* name, int type, float x = 0, float y = 0, float z = 0, float w = 0,
                                      const char* defaultTexture = "", int textureDimension = 2);

// A shader of one subshader with one pass whose vertex and fragment stages
// each have one variant with the given GLSL texts on the OpenGL platforms.
ShaderText MakeSimpleShaderText(const char* name, const char* glslVertex, const char* glslFragment);

// The bytes of one program record.
std::vector<uint8_t> BuildProgramRecord(const ShaderVariantText& variant, const ShaderProgramText& program);
// A decompressed blob holding the records in order.
std::vector<uint8_t> BuildProgramBlob(const std::vector<std::vector<uint8_t>>& records);
// LZ4-compressed bytes of a blob (empty on failure).
std::vector<uint8_t> CompressProgramBlob(const std::vector<uint8_t>& blob);

// The serialized description and the per-platform compressed programs of a shader.
struct BuiltShader
{
    SerializedShader description;
    std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
    std::vector<uint8_t> compressedBlob;
    // Per platform, the decompressed blob.
    std::vector<std::vector<uint8_t>> blobs;
};
BuiltShader BuildShader(const ShaderText& text);

// The object data of a Shader (little-endian, as the binary writer lays it);
// dependencies are the local ids of shaders in the same file.
std::vector<uint8_t> WriteShaderObjectData(const BuiltShader& shader, const std::string& name, bool baked = false,
                                           const std::vector<int64_t>& dependencies = {});

// Adds the shader to a serialized file as class 48 with its type tree. With
// dependencies (shaders of the same file) it is written baked: its named
// dependencies are then found among them, not by name in the player.
SerializedFileWriter::ObjectEntry& AddShaderObject(SerializedFileWriter& writer, const ShaderText& text,
                                                   int64_t localID, const std::vector<int64_t>& dependencies = {});
