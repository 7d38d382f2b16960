#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Hashing/Hash128.h"

// Precomputes realtime GI data for test scenes and writes the GI data files:
// quads are cut into clusters, form factors between clusters, output pixels
// and probes are integrated numerically, and the blocks are written in the
// kit's format.
namespace GIDataWriter
{
struct Quad
{
    float corner[3];
    float edgeU[3];
    float edgeV[3]; // the normal is edgeU x edgeV
    float albedo[3] = {0.5f, 0.5f, 0.5f};
    float emission[3] = {0, 0, 0};
    uint8_t materialGuid[16] = {};
    int32_t clustersU = 4, clustersV = 4;
    // Output pixels covering the quad (0: the quad writes no output); pixel
    // column x lies along edgeU, row y along edgeV, or against it with
    // flipOutputV (a mesh whose lightmap v axis is edgeU x normal).
    int32_t outputWidth = 0, outputHeight = 0;
    bool flipOutputV = false;
    float skyVisibility = 0.0f;
};

struct SystemFiles
{
    std::vector<uint8_t> inputWorkspace, visibility, systemCore, materialData, rgbx, clusterMap;
    int32_t outputWidth = 0, outputHeight = 0;
};

struct ProbeSetFiles
{
    std::vector<uint8_t> core, positions;
};

// One system of the quads; their outputs are laid out side by side in one
// atlas row. Its core carries the input-system hash as its identifier.
SystemFiles BuildSystem(const std::vector<Quad>& quads, const Hash128& inputSystemHash = Hash128());
// Probes lit by the clusters of the system of the same quads, whose
// input-system hash is sourceSystem; the core's identifier is the probe-set hash.
ProbeSetFiles BuildProbeSet(const std::vector<Quad>& quads, const std::vector<std::vector<float>>& probePositions,
                            const Hash128& sourceSystem = Hash128(), const Hash128& probeSetHash = Hash128());

// Writes the six system files and the two probe-set files under the GI
// folder with the player's names ("<2 hex>/<32 hex>.<ext>"). False on an I/O failure.
bool WriteSystem(const std::string& folder, const Hash128& hash, const SystemFiles& files);
bool WriteProbeSet(const std::string& folder, const Hash128& hash, const ProbeSetFiles& files);
// One file under the folder by its name as GetGIFileName gives it.
bool WriteFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes);
std::string FileName(const Hash128& hash, const std::string& extension);

// The kit framing around data blocks: magic, version, a zero fixed header.
struct Block
{
    uint16_t type;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> Frame(uint32_t version, const std::vector<uint8_t>& header, const std::vector<Block>& blocks);
} // namespace GIDataWriter
