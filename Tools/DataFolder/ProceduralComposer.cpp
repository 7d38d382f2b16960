/*
 * Builds a graph package with a single checker node and, separately, the material's entry for the
 * input that drives it. The two meet only through kTilesInputUID, the name "tiles" and the output
 * UID, so both need the same cells and outputUID.
 */
#include "Tools/DataFolder/ProceduralComposer.h"

#include "Runtime/ProceduralMaterials/Kit/SubstanceKit.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceInput.h"
#include "Tools/ProceduralMaterials/SubstancePackageWriter.h"

namespace
{
constexpr uint32_t kTilesInputUID = 2;
}

std::vector<uint8_t> ComposeTiledCheckerPackage(const char* name, int cells, const float even[4], const float odd[4],
                                                uint32_t outputUID, uint32_t log2Size)
{
    SubstancePackageWriter writer;
    writer.Graph(name, log2Size, log2Size).Input(kTilesInputUID, kSubstanceKitFloat, "tiles", float(cells));
    const uint32_t node = writer.Node(
        kSubstanceNodeChecker, {float(cells), even[0], even[1], even[2], even[3], odd[0], odd[1], odd[2], odd[3]});
    // Slot 0 of the node is the cell count, first in the list above, and from here it follows the
    // input.
    writer.Bind(node, 0, kTilesInputUID).Output(outputUID, node, "diffuse");
    return writer.Bytes();
}

void AddTilesInput(ProceduralMaterial& material, int cells, uint32_t outputUID)
{
    SubstanceInput tiles;
    tiles.name = "tiles";
    tiles.label = "Tiles";
    tiles.type = 1;
    tiles.internalType = kSubstanceInputFloat;
    tiles.internalIdentifier = kTilesInputUID;
    tiles.value.scalar[0] = float(cells);
    tiles.minimum = 1;
    tiles.maximum = 64;
    tiles.step = 1;
    // Names the texture this input changes, so it has to be the UID the package gave its output.
    tiles.alteredTexturesUID.Insert(outputUID);
    material.GetInputs().push_back(tiles);
}
