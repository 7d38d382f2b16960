#pragma once

// The script calls of TerrainData ("SorviEngine.TerrainData::..."): its
// height field's sizes, heights, steepness and height edits, and its layer
// and tree counts.
void RegisterTerrainDataBindings();
const char* const* GetTerrainDataBindingNames();
