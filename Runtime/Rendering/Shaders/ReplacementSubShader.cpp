/*
 * Picks the subshader index to draw a material with: the shader's own active one, or, under a
 * replacement shader, one matched by tag value; -1 means none.
 */
#include "Runtime/Rendering/Shaders/ReplacementSubShader.h"

#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"

// The index refers to the replacement's subshaders when one is given, otherwise to
// materialShader's.
int SelectReplacementSubShader(Shader* materialShader, Shader* replacement, int32_t replacementTagID,
                               Material* material)
{
    if (replacement == nullptr)
    {
        const ParsedShader* form = materialShader != nullptr ? materialShader->GetParsedForm() : nullptr;
        return form != nullptr && form->GetSubShaderCount() > 0 ? form->GetActiveSubShaderIndex() : -1;
    }
    const ParsedShader* form = replacement->GetParsedForm();
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return -1;
    // Without a tag to match, the first subshader is taken before material is looked at, so
    // material may be null here.
    if (replacementTagID < 0)
        return 0;
    if (material == nullptr)
        return -1;
    const ShaderTagID value = material->GetTag(replacementTagID, true);
    if (value < 0)
        return -1;
    // The first match wins: values 5, 7, 7 against a material value of 7 give 1.
    for (int i = 0; i < form->GetSubShaderCount(); ++i)
    {
        const ShaderTagMap& tags = form->GetSubShader(i).tags;
        const auto it = tags.find(replacementTagID);
        if (it != tags.end() && it->second == value)
            return i;
    }
    return -1;
}
