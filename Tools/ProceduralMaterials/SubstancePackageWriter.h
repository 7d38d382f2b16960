#pragma once

// Builds procedural packages in the kit's format for test data and composed
// data folders: graphs made of named inputs and nodes, written as bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ProceduralMaterials/Kit/SubstanceKitPackage.h"

class SubstancePackageWriter
{
public:
    // Starts a graph named as the material's prototype; log2 sizes apply
    // without a "$outputsize" input.
    SubstancePackageWriter& Graph(const std::string& name, uint32_t log2Width = 8, uint32_t log2Height = 8);
    SubstancePackageWriter& Input(uint32_t uid, uint32_t type, const std::string& name, float x = 0, float y = 0,
                                  float z = 0, float w = 0);
    // Adds a node and answers its index; params are constants.
    uint32_t Node(uint32_t kind, std::vector<float> params, uint32_t source0 = 0, uint32_t source1 = 0);
    // Makes a node parameter read an input's component instead of its constant.
    SubstancePackageWriter& Bind(uint32_t node, uint32_t param, uint32_t inputUid, uint32_t component = 0);
    SubstancePackageWriter& Output(uint32_t uid, uint32_t node, const std::string& name);

    // A checker of cells x cells between two colours (RGBA 0..1) at 2^log2 pixels.
    static std::vector<uint8_t> Checker(const std::string& name, int cells, const float even[4], const float odd[4],
                                        uint32_t outputUid, uint32_t log2Size);

    std::vector<uint8_t> Bytes() const { return WriteSubstanceKitPackage(m_Package); }

private:
    SubstanceKitGraph& Current();
    SubstanceKitPackage m_Package;
};
