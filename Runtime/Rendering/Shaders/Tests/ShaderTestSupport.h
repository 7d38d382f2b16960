#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Tools/Shaders/ShaderWriter.h"

// A Shader object read from our writer's bytes and awoken as a loaded one;
// the caller destroys it.
inline Shader* LoadTestShader(const ShaderText& text)
{
    Shader* shader = Object::Produce<Shader>();
    const std::vector<uint8_t> data = WriteShaderObjectData(BuildShader(text), text.name);
    DynamicArray<uint8_t> buffer(kMemSerialization);
    buffer.Assign(data.data(), data.size());
    EXPECT_TRUE(ReadObjectFromBuffer(*shader, buffer, 0));
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    return shader;
}
