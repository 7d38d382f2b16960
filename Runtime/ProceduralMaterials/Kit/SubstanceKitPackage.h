#pragma once

// The kit's package format, and the linked assembly, which is a package with
// its constants and created outputs. Little-endian throughout:
//
//   "SBSK", u32 version (1 package, 2 linked assembly), u32 graph count, graphs
//   graph:  string name, u32 log2 width, u32 log2 height (the size without a
//           "$outputsize" input), u32 input count, inputs, u32 node count,
//           nodes, u32 output count, outputs
//   input:  u32 UID, u32 internal type, string name, f32[4] default value
//   node:   u32 kind, u32 source node[2], 12 parameters
//           parameter: u32 input UID (0: constant), u32 component, f32 constant
//   output: u32 UID, u32 node index, string name
//   version 2 then: u32 constant count, {u32 input UID, f32[4]},
//           u32 created-output count, {u32 UID, u32 format, u32 mipmaps,
//           u32 flags, 4 x {u32 source UID, u32 channel, f32 low, f32 high}}
//   string: u32 byte count (at most 1024), the bytes
//
// A node's sources are earlier nodes. "$outputsize" (int2) holds the log2
// width and height (each 0 to 12), "$randomseed" (int) the noise seed added
// to every noise node's own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ProceduralMaterials/Kit/SubstanceKit.h"

enum SubstanceKitNodeKind : uint32_t
{
    kSubstanceNodeUniform = 0, // params 0-3: colour
    kSubstanceNodeChecker = 1, // param 0: cells a side; 1-4: colour of even cells; 5-8: of odd cells
    kSubstanceNodeNoise = 2,   // param 0: lattice cells a side; 1: seed; grey value noise
    kSubstanceNodeBlend = 3,   // sources 0 and 1; param 0: weight of source 1
    kSubstanceNodeLevels = 4,  // source 0; params 0, 1: input low and high (colour channels)
    kSubstanceNodeNormal = 5,  // source 0 (height in red); param 0: strength
    kSubstanceNodeImage = 6,   // param 0's input UID: an image input
    kSubstanceNodeKindCount
};

constexpr uint32_t kSubstanceNodeParamCount = 12;
constexpr uint32_t kSubstanceKitMaxLog2Size = 12;
constexpr uint32_t kSubstanceKitMaxString = 1024;

struct SubstanceKitParam
{
    uint32_t inputUid = 0;
    uint32_t component = 0;
    float constant = 0.0f;
};

struct SubstanceKitNode
{
    uint32_t kind = kSubstanceNodeUniform;
    uint32_t sources[2] = {0, 0};
    SubstanceKitParam params[kSubstanceNodeParamCount];
};

struct SubstanceKitGraphInput
{
    uint32_t uid = 0;
    uint32_t type = kSubstanceKitFloat;
    std::string name;
    float defaultValue[4] = {0, 0, 0, 0};
};

struct SubstanceKitGraphOutput
{
    uint32_t uid = 0;
    uint32_t node = 0;
    std::string name;
};

struct SubstanceKitGraph
{
    std::string name;
    uint32_t log2Width = 8;
    uint32_t log2Height = 8;
    std::vector<SubstanceKitGraphInput> inputs;
    std::vector<SubstanceKitNode> nodes;
    std::vector<SubstanceKitGraphOutput> outputs;
};

struct SubstanceKitConstant
{
    uint32_t uid = 0;
    float value[4] = {0, 0, 0, 0};
};

struct SubstanceKitCreatedOutput
{
    uint32_t uid = 0;
    uint32_t format = 0;
    uint32_t mipmaps = 0;
    SubstanceKitShuffle shuffle{};
};

struct SubstanceKitPackage
{
    uint32_t version = 1;
    std::vector<SubstanceKitGraph> graphs;
    std::vector<SubstanceKitConstant> constants;
    std::vector<SubstanceKitCreatedOutput> createdOutputs;
};

// A float of outside data as an integer in [low, high] (NaN gives low).
inline int SubstanceKitClampToInt(float value, int low, int high)
{
    if (!(value >= float(low)))
        return low;
    return value >= float(high) ? high : int(value);
}

// Reads a package or linked assembly; false (and an empty package) when any
// count, offset, size, node source or parameter lies outside what it holds.
bool ReadSubstanceKitPackage(const void* bytes, size_t size, SubstanceKitPackage& package);
// Writes the form ReadSubstanceKitPackage reads.
std::vector<uint8_t> WriteSubstanceKitPackage(const SubstanceKitPackage& package);
