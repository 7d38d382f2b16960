/*
 * Moves material values between the saved maps, keyed by property id, and a shader's live value
 * sheet. AddMissingFromShader fills gaps in the saved maps from the shader's defaults, and
 * ApplyToSheet writes saved values back where the sheet declares the property. Saved values win
 * over defaults and over merged ones, because the filling methods insert only absent keys.
 */
#include "Runtime/Rendering/Shaders/SorviPropertySheet.h"

#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
// Turns the flag stored with an entry into the flag the setters take, so a value saved in gamma
// space is marked as such when written.
uint32_t GammaFlags(const PropertyValueSheet& sheet, int32_t entry)
{
    return (sheet.GetWord(entry) & PropertyValueSheet::kGammaFlag) != 0 ? PropertyValueSheet::kSetGamma : 0;
}
} // namespace

bool SorviPropertySheet::AddMissingFromShader(const PropertyValueSheet& defaults)
{
    bool added = false;
    // The sheet's getters give gamma-flagged values in gamma space in a linear
    // project: the space the saved form keeps.
    for (int32_t e = defaults.GetKindBegin(kShaderPropFloat); e < defaults.GetKindEnd(kShaderPropFloat); ++e)
        added |= m_Floats.emplace(defaults.GetId(e), defaults.GetFloat(e)).second;
    for (int32_t e = defaults.GetKindBegin(kShaderPropVector); e < defaults.GetKindEnd(kShaderPropVector); ++e)
    {
        // Derived vectors get no colour entry of their own; the texture loop below asks for the
        // "_ST" one by its texture.
        if ((defaults.GetWord(e) & PropertyValueSheet::kDerivedFlag) != 0)
            continue;
        const Vector4f v = defaults.GetVector(e);
        added |= m_Colors.emplace(defaults.GetId(e), ColorRGBA(v.x, v.y, v.z, v.w)).second;
    }
    for (int32_t e = defaults.GetKindBegin(kShaderPropTexture); e < defaults.GetKindEnd(kShaderPropTexture); ++e)
    {
        const int32_t id = defaults.GetId(e);
        if (m_TexEnvs.count(id) != 0)
            continue;
        SorviTexEnv env;
        const int32_t st = defaults.FindDerivedVector(FastPropertyName{id}, "_ST");
        if (st >= 0)
        {
            // The vector packs scale in x, y and offset in z, w: (2, 2, 0.5, 0) gives scale (2, 2)
            // and offset (0.5, 0). The texture reference stays empty, so ApplyToSheet keeps the
            // declared default.
            const Vector4f v = defaults.GetVector(st);
            env.m_Scale = Vector2f(v.x, v.y);
            env.m_Offset = Vector2f(v.z, v.w);
        }
        m_TexEnvs.emplace(id, env);
        added = true;
    }
    return added;
}

void SorviPropertySheet::ApplyToSheet(PropertyValueSheet& sheet) const
{
    for (const auto& [id, value] : m_Floats)
    {
        // Saved values that this sheet does not declare are skipped but stay in the map.
        const int32_t e = sheet.Find(kShaderPropFloat, id);
        if (e >= 0)
            sheet.SetFloat(FastPropertyName{id}, value, GammaFlags(sheet, e));
    }
    for (const auto& [id, c] : m_Colors)
    {
        const int32_t e = sheet.Find(kShaderPropVector, id);
        if (e >= 0)
            sheet.SetVector(FastPropertyName{id}, Vector4f(c.r, c.g, c.b, c.a), GammaFlags(sheet, e));
    }
    for (const auto& [id, env] : m_TexEnvs)
    {
        if (sheet.Find(kShaderPropTexture, id) < 0)
            continue;
        // No texture (or one that cannot be loaded) leaves the declared
        // default in place.
        if (const Texture* texture = env.m_Texture.Resolve())
            sheet.SetTexture(FastPropertyName{id}, texture);
        sheet.SetTextureScaleAndOffset(FastPropertyName{id}, env.m_Scale.x, env.m_Scale.y, env.m_Offset.x,
                                       env.m_Offset.y);
    }
}

void SorviPropertySheet::Merge(const SorviPropertySheet& other)
{
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

void SorviPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}
