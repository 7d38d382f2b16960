/*
 * Builds and refreshes the materials a terrain is drawn with: up to eight splat passes and one
 * base-map material. SelectShaders picks the three shaders, Update creates or refreshes the
 * materials from them, and SetupPass copies the splat layers into each pass. The checksum and
 * shader remembered from the custom template decide whether materials are kept, given fresh
 * properties or rebuilt. The pass materials must be brought up to date before the base-map
 * material, because AnyPassHas reads them to choose the base map's second texture slot and to tell
 * the splat database which channels are needed.
 */
#include "Runtime/Landscape/Terrain/SplatMaterials.h"

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
constexpr uint32_t kHiddenFlags = 61;
constexpr const char* kNormalMapKeyword = "_TERRAIN_NORMAL_MAP";

constexpr TerrainShaderNames kStandardNames{"Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass",
                                            "Diffuse"};
constexpr TerrainShaderNames kSpecularNames{"Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass",
                                            "Hidden/TerrainEngine/Splatmap/Specular-Base"};
constexpr TerrainShaderNames kDiffuseNames{"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass",
                                           "Diffuse"};

FastPropertyName Id(const std::string& name)
{
    FastPropertyName id;
    id.Init(name.c_str());
    return id;
}

// Builds a per-layer property name by appending one digit, so "_Splat" with k = 2 gives "_Splat2".
// The digit comes from adding k to '0', so k has to stay within 0 to 9; callers pass 0 to 3.
FastPropertyName LayerId(const char* stem, int k)
{
    return Id(std::string(stem) + char('0' + k));
}

Shader* FindShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// Takes the pointer by reference so the caller's slot is nulled along with the object. That makes
// a repeated call harmless and lets a null slot mean "not created yet" elsewhere.
void Destroy(Material*& material)
{
    if (material != nullptr)
        DestroyObjectInstance(material);
    material = nullptr;
}

// Texture format 5 stands in for a texture without a stored format.
bool CarriesAlpha(const Texture2D* texture)
{
    return texture != nullptr && HasAlphaTextureFormat(texture->GetTextureFormat());
}
} // namespace

// The returned reference is to a constant that lives as long as the program, so SplatMaterials can
// keep its address and compare addresses to detect a change of type.
const TerrainShaderNames& GetTerrainShaderNames(int materialType)
{
    switch (materialType)
    {
    case 0:
        return kStandardNames;
    case 2:
        return kSpecularNames;
    default:
        return kDiffuseNames;
    }
}

// Scale is the number of tile repeats across the terrain, and offset is the tile offset expressed
// in tiles. With sizeX = 1000, tileSize.x = 10 and tileOffset.x = 5, the scale is 100 and the
// offset is 5 / 1000 * 100 = 0.5, half a tile. Tile sizes and terrain sizes are divisors here and
// must not be zero.
void ComputeSplatTiling(const SplatPrototype& layer, float sizeX, float sizeZ, Vector2f& outScale, Vector2f& outOffset)
{
    outScale = Vector2f(sizeX / layer.tileSize.x, sizeZ / layer.tileSize.y);
    outOffset = Vector2f(layer.tileOffset.x / sizeX * outScale.x, layer.tileOffset.y / sizeZ * outScale.y);
}

SplatMaterials::SplatMaterials(PPtr<TerrainData> terrainData, PPtr<Material> materialTemplate,
                               const TerrainShaderNames& names, uint32_t legacySpecularColor, float legacyShininess)
    : m_TerrainData(terrainData), m_MaterialTemplate(materialTemplate), m_ShaderNames(&names),
      m_LegacySpecularColor(legacySpecularColor), m_LegacyShininess(legacyShininess)
{
    SelectShaders();
    Update();
}

SplatMaterials::~SplatMaterials()
{
    DestroyMaterials();
}

// Rebuilds the materials only if the effective template or the name triple differs. Types 1 and 3
// share the diffuse names, so switching between them with no template changes nothing.
void SplatMaterials::SetMaterialSettings(int materialType, PPtr<Material> materialTemplate)
{
    // A template counts only for type 3; for the other types it is dropped, so the built-in
    // shaders are used even while the terrain still stores a template.
    const PPtr<Material> used = materialType == 3 ? materialTemplate : PPtr<Material>();
    const TerrainShaderNames* names = &GetTerrainShaderNames(materialType);
    if (used == m_MaterialTemplate && names == m_ShaderNames)
        return;
    m_MaterialTemplate = used;
    m_ShaderNames = names;
    // Existing materials were created from the old shaders, so they go before the new selection.
    // This also resets the remembered checksum and shader, which makes the following Update treat
    // everything as changed.
    DestroyMaterials();
    SelectShaders();
    Update();
}

// The first-pass shader comes from the template if there is one, otherwise by name. Its declared
// dependencies then supply the add-pass and base-map shaders, and the name triple fills in
// whatever the dependencies leave null.
void SplatMaterials::SelectShaders()
{
    Material* materialTemplate = m_MaterialTemplate.Resolve();
    m_FirstPassShader =
        materialTemplate != nullptr ? materialTemplate->GetShader() : FindShader(m_ShaderNames->firstPass);
    m_AddPassShader = m_FirstPassShader != nullptr ? m_FirstPassShader->GetDependency("AddPassShader") : nullptr;
    m_BaseMapShader = m_FirstPassShader != nullptr ? m_FirstPassShader->GetDependency("BaseMapShader") : nullptr;
    if (m_AddPassShader == nullptr)
        m_AddPassShader = FindShader(m_ShaderNames->addPass);
    if (m_BaseMapShader == nullptr)
        m_BaseMapShader = FindShader(m_ShaderNames->baseMap);
    bool fellBack = false;
    // Each missing shader is replaced on its own, so one absent add-pass shader does not discard a
    // base-map shader that was found. However many were missing, a single message is logged.
    for (Shader** shader : {&m_BaseMapShader, &m_FirstPassShader, &m_AddPassShader})
        if (*shader == nullptr)
        {
            *shader = FindShader("Diffuse");
            fellBack = true;
        }
    if (fellBack)
        LogMessage("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                   "in Graphics settings.",
                   0, __FILE__, __LINE__, 1);
}

// Brings materials in line with the template, the splat data and the legacy settings. A different
// template shader forces new materials, while a different checksum alone only copies the
// template's properties into the existing ones.
void SplatMaterials::Update()
{
    Material* materialTemplate = m_MaterialTemplate.Resolve();
    const uint32_t checksum = materialTemplate != nullptr ? materialTemplate->ComputeCRC() : 0;
    Shader* shader = materialTemplate != nullptr ? materialTemplate->GetShader() : nullptr;
    bool changed = false;
    if (shader != m_TemplateShader)
    {
        DestroyMaterials();
        SelectShaders();
        changed = true;
    }
    else
        changed = checksum != m_TemplateChecksum;
    const bool legacy = materialTemplate == nullptr;
    UpdatePassMaterials(materialTemplate, changed, legacy);
    UpdateBaseMapMaterial(materialTemplate, changed, legacy);
    if (TerrainData* data = m_TerrainData.Resolve())
    {
        // The pass materials exist by now, so their properties show whether the base map needs
        // metallic or smoothness data. The base map is marked dirty only when that need changes,
        // which avoids regenerating it on each update.
        SplatDatabase& splats = data->GetSplatDatabase();
        const bool smoothness = AnyPassHas("_Smoothness0");
        const bool metallic = AnyPassHas("_Metallic0");
        if (smoothness != splats.MaterialRequiresSmoothness() || metallic != splats.MaterialRequiresMetallic())
        {
            splats.SetMaterialRequirements(metallic, smoothness);
            splats.MarkBaseMapDirty();
        }
    }
    // Stored last, because DestroyMaterials above overwrites both values.
    m_TemplateChecksum = checksum;
    m_TemplateShader = shader;
}

void SplatMaterials::UpdatePassMaterials(Material* materialTemplate, bool changed, bool legacy)
{
    TerrainData* data = m_TerrainData.Resolve();
    // One pass per alpha map, clamped to 1 through kMaxPasses. A terrain with no alpha maps or no
    // data still gets its first pass, and 10 alpha maps would give 8 passes.
    const int count =
        std::min(kMaxPasses, std::max(1, data != nullptr ? data->GetSplatDatabase().GetAlphaTextureCount() : 1));
    for (int i = 0; i < kMaxPasses; ++i)
    {
        Material*& material = m_PassMaterials[i];
        if (i >= count)
        {
            // Passes beyond the count are destroyed, so the used slots always form a run from
            // index 0, which GetPassMaterials relies on.
            Destroy(material);
            continue;
        }
        bool isNew = false;
        if (material == nullptr)
        {
            material = Material::CreateMaterial(i == 0 ? m_FirstPassShader : m_AddPassShader, kHiddenFlags);
            // Each pass sits one queue step after the previous one: with a shader queue of 2000,
            // pass 3 gets 2003. This keeps the add passes drawing after the first pass.
            material->SetCustomRenderQueue(material->GetRenderQueue() + i);
            isNew = true;
        }
        if (materialTemplate != nullptr && (isNew || changed))
        {
            // The queue is saved around the copy so the template's own queue cannot replace the
            // per-pass offset.
            const int32_t queue = material->GetCustomRenderQueue();
            material->CopyPropertiesFrom(*materialTemplate);
            material->SetCustomRenderQueue(queue);
        }
        SetupPass(*material, i);
        if (legacy)
            ApplyLegacy(*material);
    }
}

void SplatMaterials::ApplyLegacy(Material& material) const
{
    const FastPropertyName specColor = Id("_SpecColor");
    const FastPropertyName shininess = Id("_Shininess");
    if (material.HasProperty(specColor))
    {
        // The colour is packed with red in the lowest byte and alpha in the highest. 0xFF7F7F7F
        // unpacks to about 0.498 for red, green and blue and 1.0 for alpha.
        const uint32_t c = m_LegacySpecularColor;
        material.SetColor(specColor, ColorRGBA(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                               float((c >> 16) & 0xFF) / 255.0f, float(c >> 24) / 255.0f));
    }
    if (material.HasProperty(shininess))
        material.SetFloat(shininess, m_LegacyShininess);
}

void SplatMaterials::SetupPass(Material& material, int pass)
{
    TerrainData* data = m_TerrainData.Resolve();
    // A custom template's shader may lack some of these properties, so each is checked before it
    // is set.
    const auto setTexture = [&material](FastPropertyName id, Texture* texture)
    {
        if (material.HasProperty(id))
            material.SetTexture(id, texture);
    };
    // Without terrain data the texture slots are cleared, so the material holds no textures from
    // data that is gone.
    if (data == nullptr)
    {
        setTexture(Id("_MainTex"), nullptr);
        setTexture(Id("_Control"), nullptr);
        for (int k = 0; k < 4; ++k)
        {
            setTexture(LayerId("_Splat", k), nullptr);
            setTexture(LayerId("_Normal", k), nullptr);
        }
        return;
    }
    SplatDatabase& splats = data->GetSplatDatabase();
    setTexture(Id("_MainTex"), splats.GetBaseMap());
    const Heightmap& heights = data->GetHeightmap();
    // Samples lie on the edges of cells, so the size is one less than the sample count times the
    // spacing: 513 samples at scale 2 span 1024 units.
    const float sizeX = float(heights.GetWidth() - 1) * heights.GetScale().x;
    const float sizeZ = float(heights.GetHeight() - 1) * heights.GetScale().z;
    setTexture(Id("_Control"), pass < splats.GetAlphaTextureCount() ? splats.GetAlphamapTexture(pass) : nullptr);

    bool normalMap = false;
    const auto& layers = splats.GetSplatPrototypes();
    for (int k = 0; k < 4; ++k)
    {
        const FastPropertyName splat = LayerId("_Splat", k), normal = LayerId("_Normal", k);
        const FastPropertyName specular = LayerId("_Specular", k), metallic = LayerId("_Metallic", k);
        const FastPropertyName smoothness = LayerId("_Smoothness", k);
        // Each pass covers four consecutive layers, so pass 1 with k = 2 reads layer 6. Indices
        // past the last layer fall to the branch below that clears the slot.
        const size_t l = size_t(pass) * 4 + size_t(k);
        if (l < layers.size())
        {
            const SplatPrototype& layer = layers[l];
            Texture2D* texture = layer.texture.Resolve();
            Texture2D* normals = layer.normalMap.Resolve();
            if (material.HasProperty(splat))
            {
                Vector2f scale, offset;
                ComputeSplatTiling(layer, sizeX, sizeZ, scale, offset);
                material.SetTexture(splat, texture);
                material.SetTextureScaleAndOffset(splat, scale, offset);
            }
            setTexture(normal, normals);
            normalMap |= normals != nullptr;
            const Vector4f& sm = layer.specularMetallic;
            if (material.HasProperty(specular))
                material.SetColor(specular, ColorRGBA(sm.x, sm.y, sm.z, 0.0f));
            if (material.HasProperty(metallic))
                material.SetFloat(metallic, sm.w);
            // A layer texture whose format has alpha sets the value to 1.0 in place of the layer's
            // own smoothness.
            if (material.HasProperty(smoothness))
                material.SetFloat(smoothness, CarriesAlpha(texture) ? 1.0f : layer.smoothness);
        }
        else
        {
            setTexture(splat, nullptr);
            setTexture(normal, nullptr);
            if (material.HasProperty(specular))
                material.SetColor(specular, ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
            if (material.HasProperty(metallic))
                material.SetFloat(metallic, 0.0f);
        }
    }
    // The keyword is shared by the four layers of a pass, so one normal map is enough to turn it
    // on, and it is turned off again once none remains.
    if (normalMap)
        material.EnableKeyword(kNormalMapKeyword);
    else
        material.DisableKeyword(kNormalMapKeyword);
}

void SplatMaterials::UpdateBaseMapMaterial(Material* materialTemplate, bool changed, bool legacy)
{
    TerrainData* data = m_TerrainData.Resolve();
    if (data == nullptr || m_BaseMapShader == nullptr)
    {
        Destroy(m_BaseMapMaterial);
        return;
    }
    if (m_BaseMapMaterial == nullptr)
    {
        m_BaseMapMaterial = Material::CreateMaterial(m_BaseMapShader, kHiddenFlags);
        // This changes only the local copy of the flag. It makes a newly created material receive
        // the template's properties even if the template itself did not change.
        changed = true;
    }
    const FastPropertyName mainTex = Id("_MainTex");
    const FastPropertyName secondTex = Id(AnyPassHas("_Metallic0") ? "_MetallicTex" : "_SpecularTex");
    if (materialTemplate != nullptr && changed)
        m_BaseMapMaterial->CopyPropertiesFrom(*materialTemplate);
    // The base maps are set after the template copy, which could otherwise overwrite them.
    SplatDatabase& splats = data->GetSplatDatabase();
    m_BaseMapMaterial->SetTexture(mainTex, splats.GetBaseMap());
    m_BaseMapMaterial->SetTexture(secondTex, splats.GetSecondBaseMap());
    if (legacy)
        ApplyLegacy(*m_BaseMapMaterial);
}

// Appends to the list without clearing it and stops at the first empty slot, since used passes
// have no gaps.
void SplatMaterials::GetPassMaterials(std::vector<Material*>& out) const
{
    for (Material* material : m_PassMaterials)
    {
        if (material == nullptr)
            break;
        out.push_back(material);
    }
}

void SplatMaterials::DestroyMaterials()
{
    for (Material*& material : m_PassMaterials)
        Destroy(material);
    Destroy(m_BaseMapMaterial);
    // Forgetting the template's state makes the next Update see a change and fill the new
    // materials completely.
    m_TemplateChecksum = 0xFFFFFFFFu;
    m_TemplateShader = nullptr;
}

// Drops the shaders and references as well as the materials; the destructor can still run
// afterwards because the slots are already null.
void SplatMaterials::Reset()
{
    m_BaseMapShader = m_FirstPassShader = m_AddPassShader = nullptr;
    m_TerrainData = PPtr<TerrainData>();
    m_MaterialTemplate = PPtr<Material>();
    DestroyMaterials();
}

bool SplatMaterials::AnyPassHas(const char* property) const
{
    const FastPropertyName id = Id(property);
    for (Material* material : m_PassMaterials)
        if (material != nullptr && material->HasProperty(id))
            return true;
    return false;
}

// The early return compares exactly, so an unchanged setting costs no update.
void SplatMaterials::SetLegacySettings(uint32_t specularColor, float shininess)
{
    if (specularColor == m_LegacySpecularColor && shininess == m_LegacyShininess)
        return;
    m_LegacySpecularColor = specularColor;
    m_LegacyShininess = shininess;
    Update();
}
