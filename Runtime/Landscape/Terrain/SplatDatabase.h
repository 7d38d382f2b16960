#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Landscape/Terrain/TerrainDatabases.h"

class TerrainData;
class Texture2D;

// The texture layers of a terrain data asset and their blend weights: alpha
// textures of R x R texels, four layers per texture (layer 4k + c in channel
// c of texture k), and the base maps generated from them for distant patches
// (a colour map of B x B texels and a second map of each layer's specular or
// metallic value).
class SplatDatabase
{
public:
    static constexpr int kMinimumResolution = 16;
    static constexpr int kMaximumResolution = 2048;

    explicit SplatDatabase(TerrainData* owner) : m_Owner(owner) {}
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        // The stored resolution sizes the maps when its textures are gone:
        // it is held to what the maps may be.
        if constexpr (TransferFunction::IsReading())
            m_AlphamapResolution = m_AlphamapResolution < 1 ? 1 : std::min(m_AlphamapResolution, kMaximumResolution);
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_MaterialRequiresMetallic, "m_MaterialRequiresMetallic");
        transfer.Transfer(m_MaterialRequiresSmoothness, "m_MaterialRequiresSmoothness");
        transfer.Align();
    }

    const TransferVector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    TransferVector<PPtr<Texture2D>>& GetAlphaTextures() { return m_AlphaTextures; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    int GetColorSpace() const { return m_ColorSpace; }
    int GetLayerCount() const { return int(m_Splats.size()); }
    int GetAlphaTextureCount() const { return int(m_AlphaTextures.size()); }
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }
    bool MaterialRequiresMetallic() const { return m_MaterialRequiresMetallic; }
    bool MaterialRequiresSmoothness() const { return m_MaterialRequiresSmoothness; }
    void MarkBaseMapDirty() { m_BaseMapDirty = true; }
    void SetMaterialRequirements(bool metallic, bool smoothness)
    {
        m_MaterialRequiresMetallic = metallic, m_MaterialRequiresSmoothness = smoothness;
    }

    // Alpha maps.
    Texture2D* CreateAlphaTexture(const ColorRGBA& colour);
    void RecreateMissingAlphaTextures();
    void SetSplatPrototypes(const std::vector<SplatPrototype>& prototypes);
    void SetAlphamapResolution(int resolution);
    // width x height x layers floats, pixel-major.
    void GetAlphamaps(int x, int y, int width, int height, float* out);
    void SetAlphamaps(int x, int y, int width, int height, const float* values);
    Texture2D* GetAlphamapTexture(int index) const;
    // R x R x layers weight bytes, pixel-major; R follows the first alpha
    // texture's width when it disagrees with the stored resolution. False
    // (out empty) when there are layers but none of the alpha textures is
    // there: no weights.
    bool GetWeightBytes(DynamicArray<uint8_t>& out, bool duringLoad);
    bool AllSplatTexturesValid() const;

    // Base maps.
    void GenerateBaseMap(bool duringLoad);
    void RegisterBaseMapTextures();
    void SetBaseMapResolution(int resolution);
    void RecalculateBasemapIfDirty();
    Texture2D* GetBaseMap() const { return m_BaseMap; }
    Texture2D* GetSecondBaseMap() const { return m_SecondBaseMap; }
    // Whether a base map exists that the load-time generation made and the
    // after-load step has not registered yet.
    bool HasUnregisteredBaseMap() const;
    void DestroyBaseMaps();

private:
    void FillAlphaTexture(Texture2D& texture, size_t index);
    Texture2D* PrepareBaseMapTexture(Texture2D*& texture, int size, bool duringLoad);
    // False when a quit was asked before the map was full.
    bool FillColourBaseMap(const DynamicArray<uint8_t>& weights, int resolution, bool duringLoad);
    void FillSecondBaseMap(const DynamicArray<uint8_t>& weights, int resolution);
    // The kinds of problem an alpha map can have.
    enum AlphamapProblem
    {
        kAlphamapNull,
        kAlphamapResolution, // the first map's size against the stored resolution
        kAlphamapSizes,      // a map's size against the first's
        kAlphamapInvalid,
    };
    // Each kind of problem with the alpha maps is told once per database, for
    // the first map that has it: the base map, the patches and scripts ask
    // again and again, and a corrupt database of a hundred maps would fill the
    // log with a line per map.
    void ReportOnce(AlphamapProblem problem, const String& message, bool warning = false);

    TransferVector<SplatPrototype> m_Splats;
    TransferVector<PPtr<Texture2D>> m_AlphaTextures;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    int32_t m_ColorSpace = -1;
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;

    Texture2D* m_BaseMap = nullptr;
    Texture2D* m_SecondBaseMap = nullptr;
    TerrainData* m_Owner;
    std::set<AlphamapProblem> m_Reported;
    bool m_BaseMapDirty = true;
};

// A texture of the terrain's own making: registered, or (on the loading
// thread) left out of the instance-id map until the main thread registers it.
Texture2D* CreateTerrainTexture(bool registered);
// Registers such a texture and gives it the hidden flags and clamped wrap.
void RegisterTerrainTexture(Texture2D& texture);
