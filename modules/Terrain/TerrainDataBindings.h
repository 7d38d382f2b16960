#pragma once

// The script calls of TerrainData ("SorviEngine.TerrainData::..."), in table
// order: the limits, users, the height field, the detail, tree and splat
// databases and single trees.
void RegisterTerrainDataBindings();
const char* const* GetTerrainDataBindingNames();
