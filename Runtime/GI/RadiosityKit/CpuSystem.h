#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GI/RadiosityKit/InputBuffers.h"
#include "Runtime/GI/RadiosityKit/RadiosityBlocks.h"
#include "Runtime/GI/RadiosityKit/SolutionSpace.h"

// The kit's solver: one system gathers light onto its clusters, bounces it
// through the form factors and writes irradiance into its output.
namespace Enlighten
{
enum LightType : int32_t
{
    kLightSpot = 0,
    kLightPoint = 1,
    kLightDirectional = 2,
};

// Falloff of point and spot lights by t = distance / range: entry i holds
// the attenuation at t^2 = (15 - i) / (14 i), so entry 15 is the centre,
// entry 1 the range's end and entry 0 beyond it; a sample at t is read at
// index 15 / (1 + 14 t^2), between its two neighbours.
struct FalloffTable
{
    static constexpr int kSize = 16;
    float values[kSize];
};

struct InputLight
{
    int32_t type = kLightPoint;
    float colour[3] = {0, 0, 0}; // intensity already applied
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, -1}; // where the light shines
    float range = 10.0f;
    float spotAngle = 0.0f;      // full cone angle, radians
    float innerSpotAngle = 0.0f; // full angle of the unattenuated core, radians
    const FalloffTable* falloff = nullptr;
};

// The 128-bit identifier of an environment input; systems and probe sets
// name the one they read.
struct EnvironmentId
{
    uint64_t first = 0, second = 0;
    bool operator==(const EnvironmentId&) const = default;
};

// The sky seen by clusters: one colour per cube face (+x, -x, +y, -y, +z, -z).
struct EnvironmentCube
{
    float faces[6][3] = {};
};

enum OutputFormat : int32_t
{
    kOutputRGBM = 3,
    kOutputRGB9E5 = 11,
};

struct SolveSettings
{
    float bounceScale = 1.0f;
    float outputScale = 1.0f;
    float temporalThreshold = 0.001f; // relative change below which a system rests
    int32_t outputFormat = kOutputRGB9E5;
};

// Packs a linear colour as RGB9e5 (shared exponent) and as RGBM (range 8).
uint32_t PackRGB9E5(const float rgb[3]);
void UnpackRGB9E5(uint32_t packed, float rgb[3]);
uint32_t PackRGBM(const float rgb[3]);

// Direct irradiance at a point with a normal from one light.
void AccumulateLight(const InputLight& light, const float position[3], const float normal[3], float irradiance[3]);
// The standard falloff curve, 1 / (1 + 25 t^2), at the table's distances.
void FillDefaultFalloffTable(FalloffTable& table);

class CpuSystem
{
public:
    CpuSystem(const InputWorkspace* workspace, const RadSystemCore* core,
              const ClusterAlbedoWorkspaceMaterialData* materials, int32_t inputLightingPrecisionHint);
    virtual ~CpuSystem();
    CpuSystem(const CpuSystem&) = delete;
    CpuSystem& operator=(const CpuSystem&) = delete;

    bool IsValid() const { return m_Radiosity != nullptr; }
    uint32_t GetClusterCount() const { return m_ClusterCount; }

    // Emission override of one cluster (exitance, linear); from the fast
    // emissive path. Negative channels count as 0.
    void SetClusterEmission(uint32_t cluster, const float rgb[3]);
    // Takes the emission of every cluster whose buffer entry is set.
    void SetEmissiveBuffer(const EmissiveBuffer* buffer);
    // Takes the albedo of every cluster whose value is flagged set.
    void SetAlbedoBuffer(const AlbedoBuffer* buffer);
    // The direct light gathered on the clusters; recomputed when lights change.
    void GatherDirect(const InputLight* lights, int32_t lightCount, const EnvironmentCube* environment);
    // One Jacobi bounce, then the output; answers whether the change stayed
    // above the threshold (work left).
    bool Solve(const SolveSettings& settings);
    bool HasWorkLeft() const { return m_WorkLeft.load(std::memory_order_acquire); }
    void MarkDirty() { m_WorkLeft.store(true, std::memory_order_release); }
    const EnvironmentId& GetEnvironmentId() const { return m_EnvironmentId; }
    // A new identifier needs a solve; the same one changes nothing.
    void SetEnvironmentId(const EnvironmentId& id)
    {
        if (id == m_EnvironmentId)
            return;
        m_EnvironmentId = id;
        MarkDirty();
    }

    // Output irradiance (linear RGB, three floats per pixel, full output size)
    // and its packed form and directionality (RGBA8 per pixel).
    const float* GetIrradiance() const { return m_Irradiance; }
    const uint32_t* GetPackedIrradiance() const { return m_Packed; }
    const uint32_t* GetDirectionality() const { return m_Directionality; }
    const float* GetClusterRadiosity() const { return m_Radiosity; }
    // The light each cluster gathered directly (RGB per cluster).
    const float* GetDirectLight() const { return m_Direct; }
    int32_t GetOutputWidth() const { return m_Core ? m_Core->outputWidth : 0; }
    int32_t GetOutputHeight() const { return m_Core ? m_Core->outputHeight : 0; }

    // The per-frame output step: writes both outputs through the solution
    // space's textures (when it has one) and counts the output written.
    virtual void UpdateOutput();
    uint32_t GetOutputCounter() const { return m_OutputCounter.load(std::memory_order_relaxed); }
    // The space the outputs go to (owned from here on; null: none).
    void SetSolutionSpace(SolutionSpace* space);
    SolutionSpace* GetSolutionSpace() const { return m_SolutionSpace; }
    // Which outputs the last UpdateOutput wrote (bit 0 irradiance, bit 1 directionality).
    uint32_t GetWrittenOutputs() const { return m_WrittenOutputs; }

protected:
    void WriteOutput(const SolveSettings& settings);

    const InputWorkspace* m_Workspace;
    const RadSystemCore* m_Core;
    const ClusterAlbedoWorkspaceMaterialData* m_Materials;
    uint32_t m_ClusterCount = 0;
    float* m_Albedo = nullptr;   // per cluster, RGB
    float* m_Emission = nullptr; // per cluster, RGB
    float* m_Direct = nullptr;   // per cluster, RGB
    float* m_Radiosity = nullptr;
    float* m_Scratch = nullptr;
    float* m_Irradiance = nullptr;
    uint32_t* m_Packed = nullptr;
    uint32_t* m_Directionality = nullptr;
    SolutionSpace* m_SolutionSpace = nullptr;
    int32_t m_OutputFormat = kOutputRGB9E5;
    uint32_t m_WrittenOutputs = 0;
    std::atomic<bool> m_WorkLeft{true};
    EnvironmentId m_EnvironmentId;
    std::atomic<uint32_t> m_OutputCounter{0};
};

// Releases the space's textures and frees it.
void FreeSolutionSpace(SolutionSpace* space);

// L2 spherical harmonics of the radiance each probe sees: 9 coefficients per
// channel, channel-major (27 floats per probe).
void SolveProbes(const RadProbeSetCore& core, const float* clusterRadiosity, uint32_t clusterCount, float* output);
} // namespace Enlighten
