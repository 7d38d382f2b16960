#pragma once

#include "Runtime/Rendering/Shaders/SerializedShader.h"

class Shader;

// The runtime form of a shader.
// The description is kept whole with the variants' programs read from the blob.
// STAND-IN: ParsedShader: no pass selection, device programs or fallback subshaders
class ParsedShader
{
public:
    // Takes the description; reads every variant that refers to the blob, then
    // looks up the fallback and the named dependencies by name.
    ParsedShader(Shader& owner, SerializedShader&& description, const DynamicArray<uint8_t>& blob);

    int GetSubShaderCount() const { return static_cast<int>(m_Description.m_SubShaders.size()); }
    const SerializedShader& GetDescription() const { return m_Description; }
    SerializedShader& GetDescription() { return m_Description; }
    // Variants whose blob record was missing or malformed.
    int GetFailedVariantCount() const { return m_FailedVariants; }
    // The fallback found by name, or null.
    Shader* GetFallback() const { return m_Fallback; }

private:
    void ReadVariants(const DynamicArray<uint8_t>& blob);
    void FindFallbackAndDependencies(Shader& owner);

    SerializedShader m_Description;
    int m_FailedVariants = 0;
    Shader* m_Fallback = nullptr;
};
