#pragma once

// The script calls of the terrain component ("SorviEngine.Terrain::..."),
// "SorviEngine.TerrainExtensions" and the tree component, in table order.
void RegisterTerrainComponentBindings();
const char* const* GetTerrainComponentBindingNames();
// The terrain module's whole table: the component's 68 calls, then the 78 of
// the terrain data.
void RegisterTerrainModuleBindings();
