#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GI/RadiosityKit/GeoStream.h"

// The kit's precomputed blocks and their readers.
//
// Framing of every block (all numbers little-endian): u32 magic 0xAD105174,
// u32 version, a fixed header of the kind's size, then data blocks, each
// {u16 type, u16 reserved, u32 length, length bytes}. A reader keeps the data
// blocks its mask names (bit 1 << type) and skips the others by length.
//
// Inside, the kit's own format:
// - input workspace (version 16, header 16: i32 cluster count, 12 reserved):
//   block 1, per cluster {f32 position[3], f32 normal[3], f32 area,
//   f32 sky visibility} (32 bytes).
// - system core (version 37, header 48: i32 output width, i32 output height,
//   i32 cluster count, i32 pixel count, the system's 16-byte identifier,
//   16 reserved): block 2, the solve data:
//   cluster rows (cluster count + 1 u32 offsets, then {u32 cluster,
//   f32 form factor}), pixels (pixel count {u32 x, u32 y}), pixel rows
//   (pixel count + 1 u32 offsets, then {u32 cluster, f32 form factor,
//   f32 direction[3]}). Offsets rise and end at the entry count.
// - probe-set core (version 40, header 192: i32 probe count, i32 cluster
//   count, the 16-byte key of the system whose clusters the probes see,
//   the probe set's 16-byte identifier, 152 reserved): block 1, probe rows (probe count + 1 offsets, then
//   {u32 cluster, f32 solid angle, f32 direction[3]}).
// - material data (version 12, header 16: i32 cluster count, i32 material
//   count, 8 reserved): block 1, per material {16-byte GUID, f32 albedo[3],
//   f32 emission[3]} (40 bytes); block 2, per cluster its u32 material index.
// Emission is exitance: a cluster of emission e and form factor F gives
// irradiance F * e.
namespace Enlighten
{
constexpr uint32_t kBlockMagic = 0xAD105174u;
constexpr uint32_t kInputWorkspaceVersion = 16, kRadSystemCoreVersion = 37, kRadProbeSetCoreVersion = 40,
                   kMaterialDataVersion = 12;
constexpr uint32_t kInputWorkspaceHeaderSize = 16, kRadSystemCoreHeaderSize = 48, kRadProbeSetCoreHeaderSize = 192,
                   kMaterialDataHeaderSize = 16;
constexpr uint32_t kAllBlocks = 0xFFFFFFFFu;

struct Cluster
{
    float position[3];
    float normal[3];
    float area;
    float skyVisibility;
};

// A sparse row set: rowCount + 1 offsets into the entries.
template <typename Entry> struct SparseRows
{
    uint32_t rowCount = 0;
    uint32_t entryCount = 0;
    uint32_t* offsets = nullptr;
    Entry* entries = nullptr;
};

struct FormFactor
{
    uint32_t cluster;
    float factor;
};

struct DirectedFormFactor
{
    uint32_t cluster;
    float factor;
    float direction[3];
};

struct OutputPixel
{
    uint32_t x, y;
};

struct InputWorkspace
{
    uint32_t clusterCount = 0;
    Cluster* clusters = nullptr;
};

// A core's first 16 bytes are its identifier in the update manager.
struct RadSystemCore
{
    uint8_t id[16] = {};
    int32_t outputWidth = 0, outputHeight = 0;
    uint32_t clusterCount = 0, pixelCount = 0;
    SparseRows<FormFactor> clusterRows;
    OutputPixel* pixels = nullptr;
    SparseRows<DirectedFormFactor> pixelRows;
};

struct RadProbeSetCore
{
    uint8_t id[16] = {};
    uint32_t probeCount = 0, clusterCount = 0;
    uint8_t sourceSystem[16] = {};
    SparseRows<DirectedFormFactor> probeRows;
};

struct Material
{
    uint8_t guid[16];
    float albedo[3];
    float emission[3];
};

struct ClusterAlbedoWorkspaceMaterialData
{
    uint32_t clusterCount = 0, materialCount = 0;
    Material* materials = nullptr;
    uint32_t* clusterMaterials = nullptr;
};

// The readers answer null on a wrong magic or version, a short or bad
// stream, or any count or offset that does not fit its block.
InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream, uint32_t blockMask);
// The largest output side a system core may give.
constexpr int32_t kMaxOutputSize = 8192;
// Also null for an output wider or taller than the limits (at most
// kMaxOutputSize), refused before anything is allocated for it.
RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream, uint32_t blockMask, int32_t maxWidth = kMaxOutputSize,
                                 int32_t maxHeight = kMaxOutputSize);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream, uint32_t blockMask);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream);

void FreeInputWorkspace(InputWorkspace* workspace);
void FreeRadSystemCore(RadSystemCore* core);
void FreeRadProbeSetCore(RadProbeSetCore* core);
void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data);

// The output size at a level: level 0 is the full size, each level halves it
// (never below 1).
bool GetTextureSize(const RadSystemCore* core, int level, int32_t& width, int32_t& height);
} // namespace Enlighten
