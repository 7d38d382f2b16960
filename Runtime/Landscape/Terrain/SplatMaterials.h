#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"

class Material;
class Shader;
class TerrainData;
struct SplatPrototype;

// The first-pass, add-pass and base-map shader names of a material type.
struct TerrainShaderNames
{
    const char* firstPass;
    const char* addPass;
    const char* baseMap;
};
// Type 0 standard, 2 specular, everything else (1 built-in diffuse, 3
// custom) the diffuse triple.
const TerrainShaderNames& GetTerrainShaderNames(int materialType);

// The tiling scale and offset of a splat layer on a terrain of the given
// world size along X and Z.
void ComputeSplatTiling(const SplatPrototype& layer, float sizeX, float sizeZ, Vector2f& outScale, Vector2f& outOffset);

// A terrain's splat pass materials (each blends four layers weighted by one
// alpha map; up to eight) and its base-map material, created from the
// shaders of its material type or its custom template and refreshed from its
// splat data.
class SplatMaterials
{
public:
    static constexpr int kMaxPasses = 8;

    SplatMaterials(PPtr<TerrainData> terrainData, PPtr<Material> materialTemplate, const TerrainShaderNames& names,
                   uint32_t legacySpecularColor, float legacyShininess);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void SetMaterialSettings(int materialType, PPtr<Material> materialTemplate);
    // A changed specular colour or shininess is taken and the materials updated.
    void SetLegacySettings(uint32_t specularColor, float shininess);
    PPtr<TerrainData> GetTerrainDataReference() const { return m_TerrainData; }
    void Update();
    void GetPassMaterials(std::vector<Material*>& out) const;
    Material* GetPassMaterial(int i) const { return m_PassMaterials[i]; }
    Material* GetBaseMapMaterial() const { return m_BaseMapMaterial; }
    void DestroyMaterials();
    void Reset();
    bool AnyPassHas(const char* property) const;

private:
    void SelectShaders();
    void UpdatePassMaterials(Material* materialTemplate, bool changed, bool legacy);
    void UpdateBaseMapMaterial(Material* materialTemplate, bool changed, bool legacy);
    void SetupPass(Material& material, int pass);
    void ApplyLegacy(Material& material) const;

    PPtr<TerrainData> m_TerrainData;
    PPtr<Material> m_MaterialTemplate;
    uint32_t m_TemplateChecksum = 0xFFFFFFFFu;
    Shader* m_TemplateShader = nullptr;
    const TerrainShaderNames* m_ShaderNames;
    uint32_t m_LegacySpecularColor;
    float m_LegacyShininess;
    Shader* m_BaseMapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    std::array<Material*, kMaxPasses> m_PassMaterials{};
    Material* m_BaseMapMaterial = nullptr;
};
