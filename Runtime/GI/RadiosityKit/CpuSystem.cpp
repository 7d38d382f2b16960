/*
 * Computes diffuse light bouncing between surface clusters and turns it into lightmap pixels and
 * probe coefficients. GatherDirect puts lights and sky into m_Direct, while materials and setters
 * fill albedo and emission. Each Solve call on a valid system performs one bounce step from
 * m_Radiosity into m_Scratch, swaps the two and packs the result through WriteOutput. UpdateOutput
 * then hands the packed pixels to the textures of the solution space. SolveProbes works apart from
 * the class, on cluster radiosity passed in by the caller.
 */
#include "Runtime/GI/RadiosityKit/CpuSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GI/RadiosityKit/GeoAllocator.h"

namespace Enlighten
{
namespace
{
float* AllocFloats(uint64_t count, const char* name)
{
    auto* values = static_cast<float*>(Geo::GeoAlloc(count * sizeof(float) + 16, 16, name));
    if (values)
        std::memset(values, 0, count * sizeof(float));
    return values;
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// t is distance over range, and the result is zero from 1 on. Without a table the curve is 1 / (1
// + 25 t²), for example about 0.138 at t = 0.5.
float SampleFalloff(const FalloffTable* table, float t)
{
    if (t >= 1.0f)
        return 0.0f;
    if (!table)
        return 1.0f / (1.0f + 25.0f * t * t);
    // The table position falls as distance grows: the last entry at t = 0, down towards a
    // fifteenth of that index as t nears 1.
    const float at = float(FalloffTable::kSize - 1) / (1.0f + 14.0f * std::max(t, 0.0f) * t);
    const int index = std::min(int(at), FalloffTable::kSize - 1);
    const float fraction = at - float(index);
    const float next = index + 1 < FalloffTable::kSize ? table->values[index + 1] : table->values[index];
    return table->values[index] + (next - table->values[index]) * fraction;
}
} // namespace

// Three 9-bit mantissas share the 5-bit exponent in the top bits. For (1, 1, 1) the exponent is 0
// + 1 + 15 = 16 and the scale 2^-8, so each mantissa is 256. NaN and infinite channels become 0.
uint32_t PackRGB9E5(const float rgb[3])
{
    constexpr float kMax = 65408.0f; // (511 / 512) * 2^16
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::clamp(std::isfinite(rgb[i]) ? rgb[i] : 0.0f, 0.0f, kMax);
    float largest = std::max({c[0], c[1], c[2]});
    int exponent = std::max(-16, int(std::floor(std::log2(std::max(largest, 1e-30f))))) + 1 + 15;
    exponent = std::clamp(exponent, 0, 31);
    float scale = std::ldexp(1.0f, exponent - 15 - 9);
    // Rounding can push the largest mantissa to 512, which does not fit nine bits. For 0.9999 the
    // exponent starts at 15 and 511.95 rounds to 512, so exponent 16 is used and the mantissa
    // becomes 256.
    if (int(std::lround(largest / scale)) == 512 && exponent < 31)
    {
        ++exponent;
        scale *= 2.0f;
    }
    uint32_t packed = uint32_t(exponent) << 27;
    for (int i = 0; i < 3; ++i)
        packed |= uint32_t(std::min(511L, std::lround(c[i] / scale))) << (9 * i);
    return packed;
}

void UnpackRGB9E5(uint32_t packed, float rgb[3])
{
    float scale = std::ldexp(1.0f, int(packed >> 27) - 15 - 9);
    for (int i = 0; i < 3; ++i)
        rgb[i] = float((packed >> (9 * i)) & 511u) * scale;
}

uint32_t PackRGBM(const float rgb[3])
{
    constexpr float kRange = 8.0f;
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::clamp(std::isfinite(rgb[i]) ? rgb[i] / kRange : 0.0f, 0.0f, 1.0f);
    float m = std::max({c[0], c[1], c[2], 1e-6f});
    // Rounding the multiplier up to a whole step keeps c / m at or below 1. For an input of 1.0, c
    // is 0.125, m becomes 32 / 255 and the stored byte is 254. The 1e-6 floor above keeps m from
    // being zero for black.
    m = std::ceil(m * 255.0f) / 255.0f;
    uint32_t packed = uint32_t(std::lround(m * 255.0f)) << 24;
    for (int i = 0; i < 3; ++i)
        packed |= uint32_t(std::lround(std::min(1.0f, c[i] / m) * 255.0f)) << (8 * i);
    return packed;
}

void FillDefaultFalloffTable(FalloffTable& table)
{
    table.values[0] = 0.0f;
    // Inverts the position formula of SampleFalloff, 14 t² = (kSize - 1 - i) / i, so entry i holds
    // the curve's value at the distance that maps to it. Entry 0 is set apart because it would
    // divide by zero.
    for (int i = 1; i < FalloffTable::kSize; ++i)
    {
        const float squared = float(FalloffTable::kSize - 1 - i) / (14.0f * float(i));
        table.values[i] = 1.0f / (1.0f + 25.0f * squared);
    }
}

// Adds to irradiance, so the caller clears it first. The light direction and the normal are used
// as given and need unit length for the cosines to hold.
void AccumulateLight(const InputLight& light, const float position[3], const float normal[3], float irradiance[3])
{
    float toLight[3];
    float attenuation = 1.0f;
    if (light.type == kLightDirectional)
    {
        for (int i = 0; i < 3; ++i)
            toLight[i] = -light.direction[i];
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            toLight[i] = light.position[i] - position[i];
        float distance = std::sqrt(Dot(toLight, toLight));
        if (distance <= 0.0f || light.range <= 0.0f)
            return;
        for (float& v : toLight)
            v /= distance;
        attenuation = SampleFalloff(light.falloff, distance / light.range);
        if (light.type == kLightSpot)
        {
            float cosAngle = -Dot(toLight, light.direction);
            float outer = std::cos(light.spotAngle * 0.5f), inner = std::cos(light.innerSpotAngle * 0.5f);
            // Fades linearly in the cosine between the cones: with outer 0.5, inner 0.9 and
            // cosAngle 0.7, t is 0.5. Equal cones give a hard edge instead of a division by zero.
            float t = inner > outer ? (cosAngle - outer) / (inner - outer) : (cosAngle >= outer ? 1.0f : 0.0f);
            attenuation *= std::clamp(t, 0.0f, 1.0f);
        }
    }
    float cosine = Dot(toLight, normal);
    if (cosine <= 0.0f || attenuation <= 0.0f)
        return;
    for (int i = 0; i < 3; ++i)
        irradiance[i] += light.colour[i] * attenuation * cosine;
}

CpuSystem::CpuSystem(const InputWorkspace* workspace, const RadSystemCore* core,
                     const ClusterAlbedoWorkspaceMaterialData* materials, int32_t)
    : m_Workspace(workspace), m_Core(core), m_Materials(materials)
{
    // The arrays are indexed by the same cluster numbers, so differing counts leave the system
    // without buffers.
    if (!workspace || !core || core->clusterCount != workspace->clusterCount ||
        (materials && materials->clusterCount != core->clusterCount))
        return;
    m_ClusterCount = core->clusterCount;
    uint64_t n = uint64_t(m_ClusterCount) * 3;
    uint64_t pixels = uint64_t(core->outputWidth) * uint64_t(core->outputHeight);
    m_Albedo = AllocFloats(n, "albedo");
    m_Emission = AllocFloats(n, "emission");
    m_Direct = AllocFloats(n, "direct");
    m_Scratch = AllocFloats(n, "scratch");
    m_Irradiance = AllocFloats(pixels * 3, "irradiance");
    m_Packed = reinterpret_cast<uint32_t*>(AllocFloats(pixels, "packedIrradiance"));
    m_Directionality = reinterpret_cast<uint32_t*>(AllocFloats(pixels, "directionality"));
    if (!m_Albedo || !m_Emission || !m_Direct || !m_Scratch || !m_Irradiance || !m_Packed || !m_Directionality)
        return;
    for (uint32_t c = 0; materials && c < m_ClusterCount; ++c)
    {
        const Material& material = materials->materials[materials->clusterMaterials[c]];
        std::memcpy(m_Albedo + 3 * c, material.albedo, sizeof(material.albedo));
        std::memcpy(m_Emission + 3 * c, material.emission, sizeof(material.emission));
    }
    // Allocated last, so it is reached only once the other buffers exist and the materials are in
    // place. Its zeros mean that the first Solve sees no bounced light.
    m_Radiosity = AllocFloats(n, "radiosity");
}

CpuSystem::~CpuSystem()
{
    FreeSolutionSpace(m_SolutionSpace);
    for (float* p : {m_Albedo, m_Emission, m_Direct, m_Radiosity, m_Scratch, m_Irradiance})
        Geo::GeoFree(p, "solverBuffer");
    Geo::GeoFree(m_Packed, "solverBuffer");
    Geo::GeoFree(m_Directionality, "solverBuffer");
}

void CpuSystem::SetClusterEmission(uint32_t cluster, const float rgb[3])
{
    if (!IsValid() || cluster >= m_ClusterCount)
        return;
    for (int i = 0; i < 3; ++i)
        m_Emission[3 * cluster + i] = std::isfinite(rgb[i]) ? std::max(0.0f, rgb[i]) : 0.0f;
    MarkDirty();
}

void CpuSystem::SetEmissiveBuffer(const EmissiveBuffer* buffer)
{
    if (!IsValid() || !buffer || buffer->clusterCount != m_ClusterCount)
        return;
    // The fourth component acts as a flag: a cluster with 0 there keeps its present emission.
    for (uint32_t c = 0; c < m_ClusterCount; ++c)
        if (buffer->values[c][3] != 0.0f)
            SetClusterEmission(c, buffer->values[c]);
}

void CpuSystem::SetAlbedoBuffer(const AlbedoBuffer* buffer)
{
    if (!IsValid() || !buffer || buffer->clusterCount != m_ClusterCount)
        return;
    bool changed = false;
    for (uint32_t c = 0; c < m_ClusterCount; ++c)
        if (buffer->values[c][3] != 0.0f)
            for (int i = 0; i < 3; ++i)
                if (m_Albedo[3 * c + i] != buffer->values[c][i])
                {
                    m_Albedo[3 * c + i] = buffer->values[c][i];
                    changed = true;
                }
    // Passing the same values again does not mark the system dirty.
    if (changed)
        MarkDirty();
}

// Replaces the direct light of each cluster, so a call needs the full set of lights, not just the
// changed ones.
void CpuSystem::GatherDirect(const InputLight* lights, int32_t lightCount, const EnvironmentCube* environment)
{
    if (!IsValid())
        return;
    for (uint32_t c = 0; c < m_ClusterCount; ++c)
    {
        const Cluster& cluster = m_Workspace->clusters[c];
        float* direct = m_Direct + 3 * c;
        direct[0] = direct[1] = direct[2] = 0.0f;
        for (int32_t l = 0; l < lightCount; ++l)
            AccumulateLight(lights[l], cluster.position, cluster.normal, direct);
        if (!environment)
            continue;
        // The sky through the cluster's open fraction, cosine-weighted per face.
        float weights = 0.0f, sky[3] = {0, 0, 0};
        for (int face = 0; face < 6; ++face)
        {
            // Faces run +x, -x, +y, -y, +z, -z. A normal of (0.6, 0.8, 0) weights faces 0 and 2 by
            // 0.6 and 0.8, and dividing by the sum 1.4 gives an average.
            float w = std::max(0.0f, (face & 1 ? -1.0f : 1.0f) * cluster.normal[face / 2]);
            weights += w;
            for (int i = 0; i < 3; ++i)
                sky[i] += w * environment->faces[face][i];
        }
        for (int i = 0; weights > 0.0f && i < 3; ++i)
            direct[i] += cluster.skyVisibility * sky[i] / weights;
    }
    MarkDirty();
}

// Reads stay on the previous m_Radiosity while results go to m_Scratch, so the order of clusters
// does not matter. A lone cluster with albedo 0.5, direct light 2, no emission and a bounce scale
// of 1 becomes 1 on the first call; the second call changes nothing and returns false.
bool CpuSystem::Solve(const SolveSettings& settings)
{
    if (!IsValid())
        return false;
    const SparseRows<FormFactor>& rows = m_Core->clusterRows;
    float change = 0.0f, largest = 0.0f;
    for (uint32_t c = 0; c < m_ClusterCount; ++c)
    {
        float gathered[3] = {m_Direct[3 * c], m_Direct[3 * c + 1], m_Direct[3 * c + 2]};
        for (uint32_t e = rows.offsets[c]; e < rows.offsets[c + 1]; ++e)
            for (int i = 0; i < 3; ++i)
                gathered[i] += rows.entries[e].factor * m_Radiosity[3 * rows.entries[e].cluster + i];
        for (int i = 0; i < 3; ++i)
        {
            float value = m_Emission[3 * c + i] + settings.bounceScale * m_Albedo[3 * c + i] * gathered[i];
            m_Scratch[3 * c + i] = value;
            change = std::max(change, std::fabs(value - m_Radiosity[3 * c + i]));
            largest = std::max(largest, std::fabs(value));
        }
    }
    std::swap(m_Scratch, m_Radiosity);
    // Must follow the swap, because it reads the new values from m_Radiosity.
    WriteOutput(settings);
    // The threshold is relative to the brightest value; the floor stops that reference from being
    // zero when everything is black.
    bool workLeft = change > settings.temporalThreshold * std::max(largest, 1e-6f);
    m_WorkLeft.store(workLeft, std::memory_order_release);
    return workLeft;
}

void FreeSolutionSpace(SolutionSpace* space)
{
    if (!space)
        return;
    for (IGpuTexture*& texture : space->textures)
    {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    Geo::GeoDelete(space, "SolutionSpace");
}

// Takes ownership: the previous space is freed here and the last one by the destructor. Setting
// the same pointer again must not free it, hence the test.
void CpuSystem::SetSolutionSpace(SolutionSpace* space)
{
    if (space != m_SolutionSpace)
        FreeSolutionSpace(m_SolutionSpace);
    m_SolutionSpace = space;
}

void CpuSystem::UpdateOutput()
{
    m_WrittenOutputs = 0;
    if (m_SolutionSpace && IsValid())
    {
        const int32_t width = GetOutputWidth(), height = GetOutputHeight();
        // Uses the format recorded by the last WriteOutput, so it matches how m_Packed was
        // encoded. Bit 0 marks irradiance as written, bit 1 directionality.
        if (WriteThroughUpdater(m_SolutionSpace->textures[0], m_OutputFormat, m_Packed, width, height))
            m_WrittenOutputs |= 1;
        if (WriteThroughUpdater(m_SolutionSpace->textures[1], kOutputRGBM, m_Directionality, width, height))
            m_WrittenOutputs |= 2;
        if (m_WrittenOutputs)
            ++m_SolutionSpace->writtenCount;
    }
    m_OutputCounter.fetch_add(1, std::memory_order_relaxed);
}

void CpuSystem::WriteOutput(const SolveSettings& settings)
{
    m_OutputFormat = settings.outputFormat;
    const SparseRows<DirectedFormFactor>& rows = m_Core->pixelRows;
    for (uint32_t p = 0; p < m_Core->pixelCount; ++p)
    {
        float irradiance[3] = {0, 0, 0}, direction[3] = {0, 0, 0}, total = 0.0f;
        for (uint32_t e = rows.offsets[p]; e < rows.offsets[p + 1]; ++e)
        {
            const DirectedFormFactor& entry = rows.entries[e];
            const float* b = m_Radiosity + 3 * entry.cluster;
            float luminance = (b[0] + b[1] + b[2]) * entry.factor;
            for (int i = 0; i < 3; ++i)
            {
                irradiance[i] += entry.factor * b[i];
                direction[i] += entry.direction[i] * luminance;
            }
            total += luminance;
        }
        // Pixels that the core does not list keep the zeros from allocation.
        uint64_t index = uint64_t(m_Core->pixels[p].y) * uint64_t(m_Core->outputWidth) + m_Core->pixels[p].x;
        for (int i = 0; i < 3; ++i)
            m_Irradiance[3 * index + i] = irradiance[i] * settings.outputScale;
        m_Packed[index] = settings.outputFormat == kOutputRGBM ? PackRGBM(m_Irradiance + 3 * index)
                                                               : PackRGB9E5(m_Irradiance + 3 * index);
        float length = std::sqrt(Dot(direction, direction));
        uint32_t packed = 0;
        for (int i = 0; i < 3; ++i)
        {
            float unit = length > 0.0f ? direction[i] / length : 0.0f;
            // Maps -1..1 to a byte: -1 gives 0, 0 gives 128 and 1 gives 255.
            packed |= uint32_t(std::lround((unit * 0.5f + 0.5f) * 255.0f)) << (8 * i);
        }
        // Compares the length of the summed directions with the summed luminance: with unit
        // directions it is 1 for light from one side and 0 when opposite contributions cancel.
        float directness = total > 0.0f ? std::min(1.0f, length / total) : 0.0f;
        m_Directionality[index] = packed | uint32_t(std::lround(directness * 255.0f)) << 24;
    }
}

// The output needs 27 floats per probe, nine coefficients for each channel in turn. Clearing them
// first leaves a probe without entries black.
void SolveProbes(const RadProbeSetCore& core, const float* clusterRadiosity, uint32_t clusterCount, float* output)
{
    const SparseRows<DirectedFormFactor>& rows = core.probeRows;
    for (uint32_t p = 0; p < core.probeCount; ++p)
    {
        float* sh = output + 27 * uint64_t(p);
        std::memset(sh, 0, 27 * sizeof(float));
        for (uint32_t e = rows.offsets[p]; e < rows.offsets[p + 1]; ++e)
        {
            const DirectedFormFactor& entry = rows.entries[e];
            if (entry.cluster >= clusterCount)
                continue;
            const float* d = entry.direction;
            // For direction (0, 0, 1) only entries 0, 2 and 6 are non-zero: about 0.282, 0.489 and
            // 0.631.
            const float basis[9] = {0.282095f,
                                    0.488603f * d[1],
                                    0.488603f * d[2],
                                    0.488603f * d[0],
                                    1.092548f * d[0] * d[1],
                                    1.092548f * d[1] * d[2],
                                    0.315392f * (3.0f * d[2] * d[2] - 1.0f),
                                    1.092548f * d[0] * d[2],
                                    0.546274f * (d[0] * d[0] - d[1] * d[1])};
            // Radiance of a diffuse cluster is its exitance over pi.
            float weight = entry.factor / 3.14159265f;
            for (int channel = 0; channel < 3; ++channel)
                for (int k = 0; k < 9; ++k)
                    sh[channel * 9 + k] += weight * clusterRadiosity[3 * entry.cluster + channel] * basis[k];
        }
    }
}
} // namespace Enlighten
