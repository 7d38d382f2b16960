/*
 * Keeps the blend weights of the terrain layers in RGBA alpha textures, four layers to a texture,
 * and converts between them and flat per-texel arrays. Layer 4k + c sits in channel c of texture
 * k, and the loops here depend on that order. Changing the layers or the resolution regenerates
 * the base map at once, while painting weights or recreating a lost texture just marks it dirty.
 * GetWeightBytes gathers the weights as bytes and can run during loading, when references are
 * resolved by the threaded lookup.
 */
#include "Runtime/Landscape/Terrain/SplatDatabase.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
constexpr uint32_t kHideAndDontSave = 61;
constexpr int kClampWrap = 1;

size_t AlphaTexturesFor(size_t layers)
{
    // Rounds up, so 4 layers need one texture, 5 need two and 0 need none.
    return (layers + 3) / 4;
}

Texture2D* ResolveAlpha(const PPtr<Texture2D>& reference, bool duringLoad)
{
    return duringLoad ? reference.ResolveThreaded() : reference.Resolve();
}
} // namespace

Texture2D* CreateTerrainTexture(bool registered)
{
    Object* object = TypeOf<Texture2D>()->factory(kMemBaseObject,
                                                  registered ? kCreateObjectDefault : kCreateObjectFromNonMainThread);
    Texture2D* texture = static_cast<Texture2D*>(object);
    if (registered)
        Object::RegisterNewInstance(texture);
    texture->Reset();
    return texture;
}

void RegisterTerrainTexture(Texture2D& texture)
{
    // An instance ID of 0 marks a texture that is not registered yet; for one that is, just the
    // flags and the wrap mode are set again.
    if (texture.GetInstanceID() == 0)
        Object::RegisterNewInstance(&texture);
    texture.SetHideFlags(kHideAndDontSave);
    texture.SetWrapMode(kClampWrap);
}

// Discards the texture's former weights. Texture 0 becomes full red and the others zero, so the
// first layer covers the whole terrain and the weights of a texel still sum to one.
void SplatDatabase::FillAlphaTexture(Texture2D& texture, size_t index)
{
    const ColorRGBA32 texel = index == 0 ? ColorRGBA32(255, 0, 0, 0) : ColorRGBA32(0, 0, 0, 0);
    // Limits the texture to 1 to 16384 texels a side; the stored resolution itself is left as it
    // is.
    const int resolution = std::clamp<int>(m_AlphamapResolution, 1, kMaximumResolution * 8);
    texture.Resize(resolution, resolution, kTexFormatARGB32, true);
    std::vector<ColorRGBA32> texels(size_t(resolution) * size_t(resolution), texel);
    texture.SetAllPixels32(0, texels.data(), int(texels.size()));
    texture.Apply(true, false);
}

Texture2D* SplatDatabase::CreateAlphaTexture(const ColorRGBA& colour)
{
    Texture2D* texture = CreateTerrainTexture(true);
    texture->OnCreatedOrLoaded(kAwakeModeDefault);
    const int resolution = std::clamp<int>(m_AlphamapResolution, 1, kMaximumResolution * 8);
    texture->Resize(resolution, resolution, kTexFormatARGB32, true);
    // Adding a half before the cut rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1
    // gives 255. Clamping first keeps the result within a byte.
    const auto toByte = [](float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const ColorRGBA32 texel(toByte(colour.r), toByte(colour.g), toByte(colour.b), toByte(colour.a));
    std::vector<ColorRGBA32> texels(size_t(resolution) * size_t(resolution), texel);
    texture->SetAllPixels32(0, texels.data(), int(texels.size()));
    texture->Apply(true, false);
    texture->SetWrapMode(kClampWrap);
    // Numbered by the list's length before the new texture joins it, so the first one appended is
    // "SplatAlpha 0".
    texture->SetName(FormatString("SplatAlpha %u", unsigned(m_AlphaTextures.size())).CStr());
    return texture;
}

void SplatDatabase::RecreateMissingAlphaTextures()
{
    const size_t needed = AlphaTexturesFor(m_Splats.size());
    for (size_t k = 0; k < needed; ++k)
    {
        // A texture that still resolves keeps its weights. A lost one is replaced in its own slot,
        // because the slot decides which four layers it serves.
        if (k < m_AlphaTextures.size() && m_AlphaTextures[k].Resolve() != nullptr)
            continue;
        const ColorRGBA colour = k == 0 ? ColorRGBA(1, 0, 0, 0) : ColorRGBA(0, 0, 0, 0);
        Texture2D* texture = CreateAlphaTexture(colour);
        if (k < m_AlphaTextures.size())
            m_AlphaTextures[k] = texture;
        else
            m_AlphaTextures.push_back(texture);
        m_BaseMapDirty = true;
    }
}

void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& prototypes)
{
    const size_t needed = AlphaTexturesFor(prototypes.size());
    while (m_AlphaTextures.size() < needed)
    {
        // An empty list means this is texture 0, which starts with the first layer at full weight.
        const ColorRGBA colour = m_AlphaTextures.empty() ? ColorRGBA(1, 0, 0, 0) : ColorRGBA(0, 0, 0, 0);
        m_AlphaTextures.push_back(CreateAlphaTexture(colour));
    }
    // Surplus textures are destroyed before the resize drops the references to them. Going from 9
    // layers to 4 leaves one texture and destroys the other two.
    for (size_t k = needed; k < m_AlphaTextures.size(); ++k)
        DestroyObjectInstance(m_AlphaTextures[k].Resolve());
    m_AlphaTextures.resize(needed);
    // The layers are replaced before the base map is generated, so that it is built from the new
    // set and a matching number of alpha textures.
    m_Splats.assign(prototypes.begin(), prototypes.end());
    GenerateBaseMap(false);
}

void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = resolution;
    // Existing weights are not resampled: each texture that resolves is refilled with the starting
    // weights at the new size.
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
        if (Texture2D* texture = m_AlphaTextures[k].Resolve())
            FillAlphaTexture(*texture, k);
    GenerateBaseMap(false);
}

Texture2D* SplatDatabase::GetAlphamapTexture(int index) const
{
    if (index < 0 || size_t(index) >= m_AlphaTextures.size())
        return nullptr;
    return m_AlphaTextures[size_t(index)].Resolve();
}

void SplatDatabase::ReportOnce(AlphamapProblem problem, const String& message, bool warning)
{
    // The insert fails when this kind of problem is already in the set, which silences repeats
    // even if they concern another map.
    if (!m_Reported.insert(problem).second)
        return;
    if (warning)
        WarningStringObject(message, m_Owner);
    else
        ErrorStringObject(message, m_Owner);
}

void SplatDatabase::GetAlphamaps(int x, int y, int width, int height, float* out)
{
    const int layers = GetLayerCount();
    const size_t texels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    // Zeroed first, so the layers of a texture that is missing or cannot be read come out as 0.
    // The caller's array must hold width * height * layers floats.
    std::fill(out, out + texels * size_t(layers), 0.0f);
    std::vector<ColorRGBA> block(texels);
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* texture = m_AlphaTextures[k].Resolve();
        if (texture == nullptr)
        {
            ReportOnce(kAlphamapNull, FormatString("splatdatabase alphamap %d is null", int(k)));
            continue;
        }
        if (!texture->GetPixels(x, y, width, height, 0, block.data(), 0))
            continue;
        // The last texture may be partly used: 6 layers take 4 channels of texture 0 and 2 of
        // texture 1. A texture beyond the layers gives 0 or less, and the channel loop does not
        // run.
        const int channels = std::min(4, layers - 4 * int(k));
        for (size_t p = 0; p < texels; ++p)
            for (int c = 0; c < channels; ++c)
                out[p * size_t(layers) + 4 * k + size_t(c)] = block[p][c];
    }
}

void SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* values)
{
    const int layers = GetLayerCount();
    const size_t texels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        std::vector<ColorRGBA> block(texels);
        const int channels = std::min(4, layers - 4 * int(k));
        // The inverse of the layout that GetAlphamaps writes. Weights are passed on as given,
        // without being normalised.
        for (size_t p = 0; p < texels; ++p)
            for (int c = 0; c < channels; ++c)
                block[p][c] = values[p * size_t(layers) + 4 * k + size_t(c)];
        Texture2D* texture = m_AlphaTextures[k].Resolve();
        if (texture == nullptr)
        {
            ReportOnce(kAlphamapNull, FormatString("splatdatabase alphamap %d is null", int(k)));
            continue;
        }
        texture->SetPixels(x, y, width, height, int(texels), block.data(), 0, 0);
        texture->Apply(true, false);
    }
    // Marking instead of regenerating lets several edits share one rebuild of the base map.
    m_BaseMapDirty = true;
}

bool SplatDatabase::AllSplatTexturesValid() const
{
    // While loading, a texture of the same file may be found before its data
    // has been read (a placeholder without pixels): such a texture is not
    // usable yet, and the generation waits for the main thread's pass.
    const auto usable = [](const PPtr<Texture2D>& reference)
    {
        const Texture2D* texture = reference.ResolveThreaded();
        return texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0;
    };
    // One unusable layer or alpha texture is enough to fail; with no layers and no alpha textures
    // the answer is true.
    for (const SplatPrototype& layer : m_Splats)
        if (!usable(layer.texture))
            return false;
    for (const PPtr<Texture2D>& alpha : m_AlphaTextures)
        if (!usable(alpha))
            return false;
    return true;
}

bool SplatDatabase::GetWeightBytes(DynamicArray<uint8_t>& out, bool duringLoad)
{
    // Emptied up front so that the early false return leaves no old weights behind.
    out.ClearDealloc();
    // Layers whose alpha textures are all missing have no weights to read:
    // one message, and nothing is sized from the stored resolution.
    bool anyTexture = false;
    for (const PPtr<Texture2D>& alpha : m_AlphaTextures)
        anyTexture = anyTexture || ResolveAlpha(alpha, duringLoad) != nullptr;
    // A database without layers passes this test and ends with true and an empty array.
    if (!m_Splats.empty() && !anyTexture)
    {
        ReportOnce(kAlphamapNull, "splatdatabase alphamap 0 is null");
        return false;
    }
    int resolution = m_AlphamapResolution;
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* texture = ResolveAlpha(m_AlphaTextures[k], duringLoad);
        if (texture == nullptr)
            ReportOnce(kAlphamapNull, FormatString("splatdatabase alphamap %d is null", int(k)));
        else if (texture->GetDataWidth() != resolution && k == 0)
        {
            ReportOnce(kAlphamapResolution,
                       FormatString("splatdatabase alphamap %d texture size doesn't match alphamap "
                                    "resolution setting: please resave the terrain asset.",
                                    0),
                       true);
            resolution = texture->GetDataWidth();
        }
        else if (texture->GetDataWidth() != resolution)
            ReportOnce(kAlphamapSizes,
                       FormatString("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.",
                                    int(k)));
    }
    // Storing the adopted size makes later calls agree with the first texture.
    m_AlphamapResolution = resolution;
    const size_t layers = m_Splats.size();
    const size_t texels = size_t(std::max(resolution, 0)) * size_t(std::max(resolution, 0));
    out.Resize(texels * layers, uint8_t(0));
    std::vector<ColorRGBA32> buffer(texels);
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* texture = ResolveAlpha(m_AlphaTextures[k], duringLoad);
        // Both sides must match, since the buffer holds exactly resolution * resolution texels.
        const bool valid = texture != nullptr && texture->GetDataWidth() == resolution &&
                           texture->GetDataHeight() == resolution &&
                           texture->GetPixels32(0, buffer.data(), int(buffer.size()));
        if (!valid)
        {
            ReportOnce(kAlphamapInvalid, FormatString("splatdatabase alphamap %d is invalid", int(k)));
            // The buffer is shared by the textures in turn; without this the previous texture's
            // weights would be copied into these layers.
            std::fill(buffer.begin(), buffer.end(), ColorRGBA32());
        }
        // The inner minimum keeps the unsigned subtraction from wrapping: with 6 layers, texture 2
        // gives 6 - 6 = 0 channels, not a huge number.
        const size_t channels = std::min<size_t>(4, layers - std::min(layers, 4 * k));
        for (size_t p = 0; p < texels; ++p)
        {
            // Lists the channels by name, so that byte c is layer 4k + c whatever order the colour
            // type stores them in.
            const uint8_t bytes[4] = {buffer[p].r, buffer[p].g, buffer[p].b, buffer[p].a};
            for (size_t c = 0; c < channels; ++c)
                out[p * layers + 4 * k + c] = bytes[c];
        }
    }
    return true;
}
