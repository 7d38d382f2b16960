// Materials for the fuzz programs: the readers that make or copy one (fonts,
// terrain prototypes) find no shader, properties or textures, and nothing is
// kept or drawn.

#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"

Material* Material::CreateCopy(Material&, uint32_t)
{
    return nullptr;
}

Shader* Material::GetShader() const
{
    return nullptr;
}

void Material::SetShader(Shader*) {}

bool Material::HasProperty(FastPropertyName)
{
    return false;
}

float Material::GetFloat(FastPropertyName)
{
    return 0.0f;
}

ColorRGBA Material::GetColor(FastPropertyName)
{
    return ColorRGBA();
}

Texture* Material::GetTexture(FastPropertyName)
{
    return nullptr;
}

void Material::SetTexture(FastPropertyName, Texture*) {}

void Material::SetColor(FastPropertyName, const ColorRGBA&) {}

void Material::SetFloat(FastPropertyName, float) {}

void Material::SetMatrix(FastPropertyName, const Matrix4x4f&) {}
