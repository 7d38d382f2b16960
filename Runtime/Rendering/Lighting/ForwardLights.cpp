/*
 * Picks the lights that one render node is drawn with and appends the result as a block to a byte
 * buffer. SetupObjectLights walks the node's light list in order and sorts its lights into main
 * light, per-pixel lights, per-vertex lights and a remainder folded into spherical harmonics. A
 * fade pass then softens the last pixel and vertex light, the counts go into the header, and
 * AppendBlock stores header, light pointers and occlusion values back to back. Probe occlusion is
 * filled in last, on the stored block, because its arrays are located through those counts.
 */
#include "Runtime/Rendering/Lighting/ForwardLights.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Rendering/Lighting/LightCulling.h"

namespace
{
constexpr int kMaxForwardVertexLights = 4;
constexpr int kMaxVertexLitLights = 8;

struct ChosenLights
{
    std::vector<const ActiveLight*> pixel;
    std::vector<const ActiveLight*> vertex;
};

// Writes the header, the light pointers and the occlusion values; returns the block offset.
size_t AppendBlock(ForwardLightsBuffer& buffer, const ForwardLightsBlock& header, const ChosenLights& chosen)
{
    // The counts in header must already equal the sizes in chosen, since they decide where the
    // block's occlusion values lie.
    const size_t offset = buffer.bytes.size();
    const size_t lights = chosen.pixel.size() + chosen.vertex.size();
    size_t size = sizeof(ForwardLightsBlock) + lights * (sizeof(const ActiveLight*) + sizeof(float));
    // Rounded up so that the next block starts aligned as well; with an alignment of 8, 100 bytes
    // become 104.
    size = (size + alignof(ForwardLightsBlock) - 1) & ~(alignof(ForwardLightsBlock) - 1);
    // Growing the vector can move its memory, so references to earlier blocks end here and only
    // offsets stay valid.
    buffer.bytes.resize(offset + size);
    ForwardLightsBlock& block = buffer.BlockAt(offset);
    std::memcpy(static_cast<void*>(&block), &header, sizeof(header));
    const ActiveLight** pointers = reinterpret_cast<const ActiveLight**>(&block + 1);
    std::copy(chosen.pixel.begin(), chosen.pixel.end(), pointers);
    std::copy(chosen.vertex.begin(), chosen.vertex.end(), pointers + chosen.pixel.size());
    FillLightOcclusionValues(block, 1.0f);
    return offset;
}

// Places entry k between its neighbours in importance: 10, 7, 5 gives (7 - 5) / (10 - 5 + 0.001),
// about 0.4. The 0.001 keeps the divisor above zero when the importances are equal.
float FadeBetween(const LightListEntry* list, int k)
{
    const float fade =
        (list[k].importance - list[k + 1].importance) / (list[k - 1].importance - list[k + 1].importance + 0.001f);
    return std::clamp(fade, 0.0f, 1.0f);
}

// Entry k needs a neighbour on both sides, which also rules out the -1 that means no automatic
// pixel light took the last slot. A gap of 1000 or more, the size of a GetLightImportanceBias
// step, switches the fade off.
bool CanFade(const LightListEntry* list, int k, int count)
{
    return k > 0 && k < count - 1 && list[k - 1].importance - list[k + 1].importance < 1000.0f;
}

void FadeLastPixelAndVertexLight(int lastAutoPixel, const LightListEntry* list, const ActiveLights& lights, int count,
                                 bool noVertexLights, ForwardLightsBlock& header, ChosenLights& chosen,
                                 const AABB& bounds)
{
    const int pixelCount = static_cast<int>(chosen.pixel.size());
    const int vertexCount = static_cast<int>(chosen.vertex.size());
    bool hitCap = false;
    header.lastPixelLightFade = 1.0f;
    if (CanFade(list, lastAutoPixel, count))
    {
        const float fade = FadeBetween(list, lastAutoPixel);
        header.lastPixelLightFade = fade;
        // The fading pixel light is also carried by a cheaper path: a directional light adds 1 -
        // fade of itself to the harmonics, another type becomes the first vertex light while
        // staying in the pixel list.
        if (!noVertexLights)
        {
            const ActiveLight& light = lights[list[lastAutoPixel].lightIndex];
            if (light.type == kLightDirectional)
                AddLightToObjectSH(header, *light.lightData, 1.0f - fade, bounds);
            else
            {
                chosen.vertex.insert(chosen.vertex.begin(), &light);
                if (static_cast<int>(chosen.vertex.size()) > kMaxForwardVertexLights)
                {
                    chosen.vertex.pop_back();
                    hitCap = true;
                }
            }
        }
    }
    if (chosen.vertex.empty())
        return;
    header.lastVertexLightFade = 1.0f;
    const int last = pixelCount + vertexCount - 1 - (hitCap ? 1 : 0);
    if (CanFade(list, last, count))
        header.lastVertexLightFade = FadeBetween(list, last);
}
} // namespace

float GetLightImportanceBias(int32_t renderMode)
{
    if (renderMode == kLightRenderImportant)
        return 1000.0f;
    if (renderMode == kLightRenderNotImportant)
        return -1000.0f;
    return 0.0f;
}

ColorRGBA LightColorAtObject(const SharedLightData& light, const Vector3f& centre, const Vector3f& extents)
{
    const ColorRGBA& c = light.m_FinalColor;
    if (light.m_Type == kLightDirectional)
        return c;
    const float d2 = SqrMagnitude(light.GetPosition() - centre);
    const float e2 = SqrMagnitude(extents);
    const float r = light.GetRange();
    const float r2 = r * r;
    // Takes the larger of squared distance and squared extents, so a big object around the light
    // is not lit at full strength. With range 10, distance 2 and small extents this is 1 / (4 * 25
    // / 100 + 1) = 0.5.
    float attenuation = 1.0f / (std::max(d2, e2) * 25.0f / r2 + 1.0f);
    if (r2 < e2)
        attenuation *= r2 / e2;
    return ColorRGBA(c.r * attenuation, c.g * attenuation, c.b * attenuation, c.a * attenuation);
}

void AddLightToObjectSH(ForwardLightsBlock& block, const SharedLightData& light, float weight, const AABB& bounds)
{
    Vector3f direction;
    if (light.m_Type == kLightDirectional)
        direction = -light.GetForward();
    else
    {
        const Vector3f toLight = light.GetPosition() - bounds.m_Center;
        const float d2 = SqrMagnitude(toLight);
        // A light at the centre has no usable direction; the zero vector avoids dividing by almost
        // zero.
        direction = d2 > 1e-5f ? toLight / std::sqrt(d2) : Vector3f(0.0f, 0.0f, 0.0f);
    }
    const ColorRGBA color = LightColorAtObject(light, bounds.m_Center, bounds.m_Extent);
    block.sh.AddDirectionalLight(direction, Vector3f(color.r * weight, color.g * weight, color.b * weight));
}

int RemoveOffscreenLights(const LightListEntry* list, LightListEntry* out, int count, const ActiveLights& lights)
{
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (!lights[list[i].lightIndex].offScreen)
            out[kept++] = list[i];
    return kept;
}

void FillLightOcclusionValues(ForwardLightsBlock& block, float value)
{
    float* values = block.GetOcclusionValues();
    std::fill(values, values + block.TotalLightCount(), value);
}

namespace
{
float OcclusionOf(const ActiveLight& light, const ForwardLightsNode& node, float distanceFade)
{
    const int32_t j = light.probeOcclusionLightIndex;
    if (j == -1 || node.probeOcclusion == nullptr)
        return 1.0f;
    // A single probe's value is returned unchanged. Otherwise distanceFade is added, so 0.3 with a
    // fade of 0.5 gives 0.8.
    if (node.usesSingleProbe)
        return node.probeOcclusion(node.probeContext, j, true);
    return std::clamp(node.probeOcclusion(node.probeContext, j, false) + distanceFade, 0.0f, 1.0f);
}
} // namespace

void ComputeLightOcclusionValues(ForwardLightsBlock& block, const ForwardLightsNode& node, float distanceFade)
{
    // The main light is in neither light list, so its occlusion has a field of its own.
    if (block.mainLight != nullptr)
        block.mainLightOcclusion = OcclusionOf(*block.mainLight, node, distanceFade);
    const ActiveLight* const* lights = block.GetLights();
    float* values = block.GetOcclusionValues();
    for (int i = 0; i < block.TotalLightCount(); ++i)
        values[i] = OcclusionOf(*lights[i], node, distanceFade);
}

size_t SetupObjectLights(ForwardLightsBuffer& buffer, const LightListEntry* list, int count,
                         const ActiveLights& activeLights, const ForwardLightsNode& node, bool filterOffscreen,
                         const ForwardLightsSettings& settings, float distanceFade)
{
    const uint32_t flags = settings.flags;
    std::vector<LightListEntry> filtered;
    if ((flags & kForwardVertexLitMode) == 0 && filterOffscreen && count > 0)
    {
        // list points into filtered from here on, so filtered has to live as long as the function
        // uses list.
        filtered.resize(count);
        count = RemoveOffscreenLights(list, filtered.data(), count, activeLights);
        list = filtered.data();
    }

    ForwardLightsBlock header;
    ChosenLights chosen;
    // Vertex-lit mode takes the first eight entries as they come, off-screen ones included, and
    // sets no main light and no fades.
    if ((flags & kForwardVertexLitMode) != 0)
    {
        header.sh.Clear();
        const int n = std::min(count, kMaxVertexLitLights);
        for (int i = 0; i < n; ++i)
            chosen.vertex.push_back(&activeLights[list[i].lightIndex]);
        header.vertexLightCount = n;
        const size_t offset = AppendBlock(buffer, header, chosen);
        if ((flags & kForwardUseLightProbes) != 0)
            ComputeLightOcclusionValues(buffer.BlockAt(offset), node, distanceFade);
        return offset;
    }

    if (activeLights.hasMainLight && activeLights.Size() > 0)
    {
        const ActiveLight& main = activeLights[0];
        // Masking the layer keeps the shift within 32 bits. A main light with a cookie is left to
        // the list loop below.
        if ((main.cullingMask & (1u << (node.layer & 31))) != 0 && !main.hasCookie)
            header.mainLight = &main;
    }
    // Has to come before the loop, which adds lights to the harmonics; probe lighting is added on
    // top afterwards.
    if ((flags & kForwardUseLightProbes) == 0)
        header.sh = settings.baseSH;
    else
        header.sh.Clear();

    if ((flags & kForwardNoListLights) == 0)
    {
        int lastAutoPixel = -1;
        const int limit = settings.pixelLightLimit;
        for (int j = 0; j < count; ++j)
        {
            const int32_t i = list[j].lightIndex;
            const ActiveLight& light = activeLights[i];
            const int32_t mode = light.renderMode;
            const int pixels = static_cast<int>(chosen.pixel.size());
            if (header.mainLight != nullptr && i == 0)
                continue;
            if (header.mainLight == nullptr && light.type == kLightDirectional && mode != kLightRenderNotImportant &&
                !light.hasCookie)
                header.mainLight = &light;
            else if ((mode == kLightRenderImportant || (mode != kLightRenderNotImportant && pixels < limit)) &&
                     (flags & kForwardNoPixelLights) == 0)
            {
                // Important lights get here even past the limit, but they use up its slots.
                // lastAutoPixel is a position in the list, because the fade compares list
                // neighbours. With limit 2, an important point light followed by two automatic
                // ones sets it to 1, and the third light becomes a vertex light.
                chosen.pixel.push_back(&light);
                if (pixels + 1 == limit && mode != kLightRenderImportant)
                    lastAutoPixel = j;
            }
            else if ((flags & kForwardPixelLightsOnly) == 0)
            {
                // Directional lights take none of the four vertex slots; they and the overflow go
                // into the harmonics at full weight.
                if (light.type == kLightDirectional ||
                    static_cast<int>(chosen.vertex.size()) == kMaxForwardVertexLights)
                    AddLightToObjectSH(header, *light.lightData, 1.0f, node.worldBounds);
                else
                    chosen.vertex.push_back(&light);
            }
        }
        FadeLastPixelAndVertexLight(lastAutoPixel, list, activeLights, count, (flags & kForwardPixelLightsOnly) != 0,
                                    header, chosen, node.worldBounds);
    }
    // Counted after the fade, which may have added a vertex light.
    header.pixelLightCount = static_cast<int32_t>(chosen.pixel.size());
    header.vertexLightCount = static_cast<int32_t>(chosen.vertex.size());

    if ((flags & kForwardUseLightProbes) != 0 && node.blendsLightProbes)
        header.sh += node.probeSH;
    const size_t offset = AppendBlock(buffer, header, chosen);
    if ((flags & kForwardUseLightProbes) != 0)
        ComputeLightOcclusionValues(buffer.BlockAt(offset), node, distanceFade);
    return offset;
}
