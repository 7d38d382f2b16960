// The base maps of distant terrain patches: every splat layer resampled as
// it tiles on the terrain (nearest texel, 16.16 fixed-point steps over
// power-of-two wrap masks) and blended by the alpha maps' weights.

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Landscape/Terrain/SplatDatabase.h"
#include "Runtime/Persistence/Shared/QuitRequest.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// One layer's texels and its walk across them.
struct LayerSampler
{
    // The defaults describe a single white texel with zero steps and masks. A layer whose texture
    // is missing therefore stays on texel 0 and adds white in proportion to its weight.
    std::vector<uint32_t> texels{0xFFFFFFFFu};
    std::vector<float> linear; // texels / 255 on the linear path
    int width = 1;
    // Positions and steps are 16.16 fixed point: the upper 16 bits pick the texel, the lower 16
    // carry the fraction from one base map texel to the next.
    uint32_t xStep = 0, zStep = 0, xMask = 0, zMask = 0, xStart = 0, x = 0, z = 0, rowOffset = 0;
    bool srgb = false;
};

uint32_t Pack(const ColorRGBA32& c)
{
    return c.GetPacked();
}

// Multiplies the four bytes separately by weight / 256, rounding down. Full weight on a full byte
// gives 255 * 255 >> 8 = 254, so no byte spills into its neighbour. Scaled layers can then be
// added as whole words, as long as the weights of one texel sum to no more than 256.
uint32_t ScaleBytes(uint32_t texel, uint32_t weight)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= ((((texel >> shift) & 0xFF) * weight) >> 8) << shift;
    return result;
}

// The ratio compares areas, so half its log2 is the mip level per axis. A 1024 x 1024 texture
// shown on 256 x 256 pixels has ratio 16, log2 4 and so mip 2, which is 256 wide. A ratio of zero,
// from a texture smaller than its tile, keeps mip 0.
int ClampedMip(int ratio, int mipCount)
{
    const int mip = ratio > 0 ? int(0.5f * std::log2(float(ratio))) : 0;
    return std::clamp(mip, 0, std::max(mipCount - 1, 0));
}

// Picks the mip whose texels come closest to the base map's density, copies it to memory and turns
// tile size and offset into fixed-point steps. The caller then walks the sampler without touching
// the texture again.
LayerSampler MakeSampler(const SplatPrototype& layer, int index, int baseSize, float width, float length,
                         bool smoothnessInAlpha, bool duringLoad, TerrainData* owner)
{
    LayerSampler sampler;
    Texture2D* texture = duringLoad ? layer.texture.ResolveThreaded() : layer.texture.Resolve();
    // The default sampler is returned instead of skipping the layer, because the blend loops pair
    // layer i with weight i.
    if (texture == nullptr)
    {
        ErrorStringObject(FormatString("TerrainData is missing splat texture %d.", index), owner);
        return sampler;
    }
    sampler.srgb = texture->GetStoredColorSpace() != 0;
    const float tilesX = width / layer.tileSize.x, tilesZ = length / layer.tileSize.y;
    // Base map pixels covered by one tile. A terrain 1000 wide with tiles of 10 has 100 tiles, so
    // a 1024 map gives int(10.24) = 10 pixels per tile. The lower bound of 1 keeps the ratio below
    // from dividing by zero when tiles are smaller than a pixel.
    const int ppX = std::max(1, int(float(baseSize) / tilesX)), ppZ = std::max(1, int(float(baseSize) / tilesZ));
    const int ratio = int((int64_t(texture->GetDataWidth()) * texture->GetDataHeight()) / (int64_t(ppX) * ppZ));
    const int mip = ClampedMip(ratio, texture->CountMipmaps());
    const TextureFormat format = texture->GetTextureFormat();
    // Small mips are still read at the minimum size of the format, so the buffer has to be that
    // large too.
    const int w = std::max(GetMinimumTextureMipSize(format), texture->GetDataWidth() >> mip);
    const int h = std::max(GetMinimumTextureMipSize(format), texture->GetDataHeight() >> mip);
    std::vector<ColorRGBA32> pixels(size_t(w) * size_t(h));
    if (!texture->GetPixels32(mip, pixels.data(), int(pixels.size())))
    {
        // A failed read is reported but does not stop the map: the layer goes on with uniform
        // default pixels.
        std::fill(pixels.begin(), pixels.end(), ColorRGBA32());
        ErrorStringObject("Failed to get pixels of splat texture", owner);
    }
    // A format without alpha has no smoothness of its own, so the layer's constant fills the
    // channel: 0.5 becomes int(127.5) = 127.
    if (smoothnessInAlpha && !HasAlphaTextureFormat(format))
        for (ColorRGBA32& p : pixels)
            p.a = uint8_t(int(layer.smoothness * 255.0f));
    sampler.texels.resize(pixels.size());
    std::transform(pixels.begin(), pixels.end(), sampler.texels.begin(), Pack);
    sampler.width = w;
    // For a width of 256 the mask is 0xFFFFFF. Stepping past texel 255 then wraps to texel 0 with
    // the fraction kept, which is how the layer repeats.
    sampler.xMask = uint32_t(w) * 65536u - 1u;
    sampler.zMask = uint32_t(h) * 65536u - 1u;
    // Texels to advance per base map pixel. With 256 texels, 100 tiles and a 1024 map this is 25
    // texels, stored as 25 * 65536.
    sampler.xStep = uint32_t(float(w) * tilesX / float(baseSize) * 65536.0f);
    sampler.zStep = uint32_t(float(h) * tilesZ / float(baseSize) * 65536.0f);
    // The x start is kept apart because x begins anew in each row, whereas z is set once here and
    // runs on through the whole map. Both begin half a step in, so the sample falls in the middle
    // of the base map pixel.
    sampler.xStart = uint32_t(float(w) * (layer.tileOffset.x / width * tilesX) * 65536.0f);
    sampler.z =
        (sampler.zStep / 2 + uint32_t(float(h) * (layer.tileOffset.y / length * tilesZ) * 65536.0f)) & sampler.zMask;
    return sampler;
}

// Blends in approximately linear light, taking gamma as 2: bytes are squared, weighted and summed,
// and the root is taken at the end. Two layers of weight 0.5 with values 255 and 0 give sqrt(0.5)
// * 255, stored as 180, where a plain average would give about 127.
uint32_t BlendLinear(const std::vector<LayerSampler>& layers, const std::vector<float>& weights, size_t base)
{
    uint32_t result = 0;
    for (int channel = 0; channel < 4; ++channel)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < layers.size(); ++i)
        {
            const LayerSampler& s = layers[i];
            const float c = float((s.texels[s.rowOffset + (s.x >> 16)] >> (8 * channel)) & 0xFF) / 255.0f;
            sum += weights[base + i] * c * c;
        }
        result |= uint32_t(std::min(std::sqrt(sum) * 255.0f, 255.0f)) << (8 * channel);
    }
    return result;
}
} // namespace

// True for maps finished by a build during load, which skips RegisterBaseMapTextures and so leaves
// the instance ID at 0.
bool SplatDatabase::HasUnregisteredBaseMap() const
{
    // A map stopped half-way is made again, never registered as it is.
    return m_BaseMap != nullptr && m_BaseMap->GetInstanceID() == 0 && !m_BaseMapDirty;
}

// The texture is taken by reference, so a new object lands directly in the caller's member. A null
// result means that the texture could not be brought to the wanted size.
Texture2D* SplatDatabase::PrepareBaseMapTexture(Texture2D*& texture, int size, bool duringLoad)
{
    if (texture == nullptr)
    {
        texture = CreateTerrainTexture(false);
        if (!texture->InitTexture(size, size, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, -1))
            return nullptr;
        (void)duringLoad;
        return texture;
    }
    // A texture that already matches is reused as it stands; its old texels are overwritten by the
    // fill that follows.
    const bool fits = texture->GetDataWidth() == size && texture->GetDataHeight() == size &&
                      texture->GetTextureFormat() == kTexFormatRGBA32 && texture->HasMipMap();
    return fits || texture->Resize(size, size, kTexFormatRGBA32, true) ? texture : nullptr;
}

// Weights are interleaved: the bytes of all layers for one alpha map texel lie side by side, so
// the caller must supply resolution * resolution * layer count of them. Returns false when a quit
// cuts the work short, in which case the texture's pixels have not been touched.
bool SplatDatabase::FillColourBaseMap(const DynamicArray<uint8_t>& weights, int resolution, bool duringLoad)
{
    const int size = m_BaseMapResolution;
    const Vector3f terrain = m_Owner->GetHeightmap().GetSize();
    std::vector<LayerSampler> layers;
    for (size_t i = 0; i < m_Splats.size(); ++i)
        layers.push_back(MakeSampler(m_Splats[i], int(i), size, terrain.x, terrain.z, m_MaterialRequiresSmoothness,
                                     duringLoad, m_Owner));
    // One sRGB layer is enough to mark the whole map as sRGB. The slower linear blend is used when
    // the active colour space is linear as well.
    const bool anySrgb = std::any_of(layers.begin(), layers.end(), [](const LayerSampler& s) { return s.srgb; });
    m_BaseMap->SetStoredColorSpace(anySrgb ? 1 : 0);
    const bool linear = anySrgb && GetActiveColorSpace() == 1;
    std::vector<float> linearWeights;
    if (linear)
        for (uint8_t w : weights)
            linearWeights.push_back(float(w) / 255.0f);

    std::vector<ColorRGBA32> texels(size_t(size) * size_t(size));
    const size_t count = layers.size();
    // Fixed-point step from base map to alpha map texels. For 512 weights across 1024 texels it is
    // 32768, so texel 1023 reads weight 511. The division rounds down, which keeps the index below
    // the resolution.
    const uint32_t a = (uint32_t(resolution) << 16) / uint32_t(size);
    for (int y = 0; y < size; ++y)
    {
        // A quit asked meanwhile stops the map; it stays marked for rebuilding.
        if (QuitRequestSeam()->IsQuitRequested())
            return false;
        const size_t ay = (size_t(y) * a) >> 16;
        for (LayerSampler& s : layers)
        {
            // The row offset is worked out once per row from z, so the inner loop merely adds the
            // x texel to it.
            s.x = (s.xStep / 2 + s.xStart) & s.xMask;
            s.rowOffset = (s.z >> 16) * uint32_t(s.width);
        }
        for (int x = 0; x < size; ++x)
        {
            const size_t ax = (size_t(x) * a) >> 16;
            const size_t base = (ay * size_t(resolution) + ax) * count;
            // A terrain without layers gets an opaque white base map.
            uint32_t sum = count == 0 ? 0xFFFFFFFFu : 0u;
            if (linear)
                sum = BlendLinear(layers, linearWeights, base);
            else
                for (size_t i = 0; i < count; ++i)
                    sum += ScaleBytes(layers[i].texels[layers[i].rowOffset + (layers[i].x >> 16)], weights[base + i]);
            texels[size_t(y) * size_t(size) + size_t(x)].SetPacked(sum);
            for (LayerSampler& s : layers)
                s.x = (s.x + s.xStep) & s.xMask;
        }
        // Advancing z belongs after the x loop, since the row offsets above were taken from its
        // old value.
        for (LayerSampler& s : layers)
            s.z = (s.z + s.zStep) & s.zMask;
    }
    m_BaseMap->SetAllPixels32(0, texels.data(), int(texels.size()));
    return true;
}

// Makes the map of specular or metallic values. These are constant per layer, so no layer texture
// is sampled; the constants are blended by the same interleaved weights as the colours. Without
// layers the texels are zero, not white.
void SplatDatabase::FillSecondBaseMap(const DynamicArray<uint8_t>& weights, int resolution)
{
    const int size = m_SecondBaseMap->GetDataWidth();
    const size_t count = m_Splats.size();
    std::vector<uint32_t> constants;
    for (const SplatPrototype& layer : m_Splats)
    {
        const Vector4f& v = layer.specularMetallic;
        const float c[4] = {m_MaterialRequiresMetallic ? v.w : v.x, m_MaterialRequiresMetallic ? v.w : v.y,
                            m_MaterialRequiresMetallic ? v.w : v.z, m_MaterialRequiresMetallic ? 1.0f : v.w};
        uint32_t packed = 0;
        // Values are clamped to 0..1 and rounded to the nearest byte, so 0.5 gives int(127.5 +
        // 0.5) = 128.
        for (int i = 0; i < 4; ++i)
            packed |= uint32_t(int(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f)) << (8 * i);
        constants.push_back(packed | 0xFF000000u);
    }
    std::vector<ColorRGBA32> texels(size_t(size) * size_t(size));
    const uint32_t a2 = size > 0 ? (uint32_t(resolution) << 16) / uint32_t(size) : 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const size_t base = ((((size_t(y) * a2) >> 16) * size_t(resolution)) + ((size_t(x) * a2) >> 16)) * count;
            uint32_t sum = 0;
            for (size_t i = 0; i < count; ++i)
                sum += ScaleBytes(constants[i], weights[base + i]);
            texels[size_t(y) * size_t(size) + size_t(x)].SetPacked(sum);
        }
    m_SecondBaseMap->SetAllPixels32(0, texels.data(), int(texels.size()));
}

// Builds both maps: clamp the size, fetch the weights, prepare the textures, fill them, then
// rebuild the mips. With duringLoad set, registration is left to a later call of
// RegisterBaseMapTextures. The dirty flag is cleared at the very end, so an early return does not
// pass for a finished map.
void SplatDatabase::GenerateBaseMap(bool duringLoad)
{
    // A splat texture that is not yet valid postpones the work; the dirty flag stays as it was.
    if (duringLoad && !AllSplatTexturesValid())
        return;
    // Never past the usual largest, unless the heightmap is wider still: a
    // stored 16384 on a small terrain would be gigabytes of texture and mips.
    const int heightmapSide = m_Owner != nullptr ? m_Owner->GetHeightmap().GetWidth() : 0;
    const int size = std::clamp<int>(m_BaseMapResolution, 1, std::max(kMaximumResolution, heightmapSide));
    m_BaseMapResolution = size;
    DynamicArray<uint8_t> weights(kMemTempAlloc);
    // Without weights the maps are made from one texel of zero weights.
    const bool weighted = GetWeightBytes(weights, duringLoad);
    const int resolution = weighted ? std::max<int>(m_AlphamapResolution, 1) : 1;
    // A quarter of the colour map is enough, and more texels than the alpha map has would add no
    // detail. Size 1024 with 512 weights gives 256; size 2 would give 0 and is raised to 1.
    const int secondSize = std::max(1, std::min(size / 4, resolution));
    if (PrepareBaseMapTexture(m_BaseMap, size, duringLoad) == nullptr ||
        PrepareBaseMapTexture(m_SecondBaseMap, secondSize, duringLoad) == nullptr)
    {
        ErrorStringObject("Unable to create base map", m_Owner);
        return;
    }
    // Both fills index the weights without a range check, so a short array is padded with zeros to
    // the full count first.
    if (weights.Size() < size_t(resolution) * size_t(resolution) * m_Splats.size())
        weights.Resize(size_t(resolution) * size_t(resolution) * m_Splats.size(), uint8_t(0));
    if (!FillColourBaseMap(weights, resolution, duringLoad))
    {
        m_BaseMapDirty = true;
        return;
    }
    FillSecondBaseMap(weights, resolution);
    // Uploads wait for the main thread: registering wakes the textures.
    m_BaseMap->RebuildMipMap();
    m_SecondBaseMap->RebuildMipMap();
    if (!duringLoad)
        RegisterBaseMapTextures();
    // Notes the colour space the blend was made for, since FillColourBaseMap works differently in
    // linear space.
    m_ColorSpace = GetActiveColorSpace();
    m_BaseMapDirty = false;
}

void SplatDatabase::RegisterBaseMapTextures()
{
    if (m_BaseMap == nullptr || m_SecondBaseMap == nullptr)
        return;
    // The two maps are registered together, so the ID of the first stands for both. A rebuild of
    // registered maps skips this step but still runs the two calls below.
    if (m_BaseMap->GetInstanceID() == 0)
    {
        RegisterTerrainTexture(*m_BaseMap);
        RegisterTerrainTexture(*m_SecondBaseMap);
    }
    m_BaseMap->OnCreatedOrLoaded(kAwakeModeDefault);
    m_SecondBaseMap->OnCreatedOrLoaded(kAwakeModeDefault);
}

void SplatDatabase::SetBaseMapResolution(int resolution)
{
    // The raw value is stored first because GenerateBaseMap reads the member, clamps it and writes
    // the used size back.
    m_BaseMapResolution = resolution;
    GenerateBaseMap(false);
}

void SplatDatabase::RecalculateBasemapIfDirty()
{
    if (m_BaseMapDirty)
        GenerateBaseMap(false);
}

void SplatDatabase::DestroyBaseMaps()
{
    DestroyObjectInstance(m_BaseMap);
    DestroyObjectInstance(m_SecondBaseMap);
    // Null pointers make the next PrepareBaseMapTexture create fresh textures instead of resizing
    // destroyed ones.
    m_BaseMap = m_SecondBaseMap = nullptr;
}
