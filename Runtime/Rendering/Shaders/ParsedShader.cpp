#include "Runtime/Rendering/Shaders/ParsedShader.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderProgramBlob.h"

ParsedShader::ParsedShader(Shader& owner, SerializedShader&& description, const DynamicArray<uint8_t>& blob)
    : m_Description(std::move(description))
{
    ReadVariants(blob);
    FindFallbackAndDependencies(owner);
}

void ParsedShader::ReadVariants(const DynamicArray<uint8_t>& blob)
{
    for (SerializedSubShader& subShader : m_Description.m_SubShaders)
        for (SerializedPass& pass : subShader.m_Passes)
            for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
            {
                if ((pass.m_ProgramMask & (1u << slot)) == 0)
                    continue;
                for (SerializedSubProgram& variant : pass.programs[slot].m_SubPrograms)
                {
                    if (variant.m_BlobIndex == SerializedSubProgram::kNoBlobIndex)
                        continue;
                    // A bad table entry or record counts as no blob.
                    const uint8_t* record = nullptr;
                    size_t size = 0;
                    if (!GetProgramBlobRecord(blob.Data(), blob.Size(), variant.m_BlobIndex, &record, &size) ||
                        !ParseProgramRecord(record, size, variant))
                        ++m_FailedVariants;
                }
            }
}

void ParsedShader::FindFallbackAndDependencies(Shader& owner)
{
    const char* name = owner.GetName();
    const String& fallback = m_Description.m_FallbackName;
    if (!fallback.Empty() && strcmp(fallback.CStr(), name) != 0)
    {
        m_Fallback = owner.FindShaderWhileParsing(fallback.CStr());
        if (m_Fallback == nullptr)
            PrintfConsole("Shader '%s': fallback shader '%s' not found\n", name, fallback.CStr());
    }
    for (const SerializedShaderDependency& dependency : m_Description.m_Dependencies)
    {
        if (owner.FindShaderWhileParsing(dependency.to.CStr()) == nullptr)
            PrintfConsole("Shader '%s': dependency '%s' shader '%s' not found\n", name, dependency.from.CStr(),
                          dependency.to.CStr());
    }
}
