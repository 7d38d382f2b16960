#pragma once

#include <cstdint>

// The names of the shader parameters whose values the engine fills itself,
// mapped to built-in indices: four process-wide tables (per-draw matrices,
// vectors, matrices, textures), each sorted by name for halving search.
// Several names may map to one index (aliases and array names).
enum BuiltinNameTable
{
    kBuiltinNameTablePerDrawMatrix = 0,
    kBuiltinNameTableVector = 1,
    kBuiltinNameTableMatrix = 2,
    kBuiltinNameTableTexture = 3,
    kBuiltinNameTableCount = 4
};

constexpr int kBuiltinPerDrawMatrixCount = 6;
constexpr int kBuiltinShaderVectorParamCount = 113;
constexpr int kBuiltinShaderMatrixParamCount = 19;
constexpr int kBuiltinShaderTextureParamCount = 23;

struct BuiltinNameEntry
{
    const char* name;
    int32_t index;
};

// Builds the tables once (a second call does nothing) and frees them.
void BuildBuiltinShaderParamNames();
void DestroyBuiltinShaderParamNames();
bool BuiltinShaderParamNamesExist();

// True and the built-in index when the exact name (case-sensitive) is in the
// table; false before the tables are built.
bool FindBuiltinName(BuiltinNameTable table, const char* name, int32_t* index);
inline bool FindBuiltinPerDrawMatrix(const char* name, int32_t* index)
{
    return FindBuiltinName(kBuiltinNameTablePerDrawMatrix, name, index);
}
inline bool FindBuiltinVector(const char* name, int32_t* index)
{
    return FindBuiltinName(kBuiltinNameTableVector, name, index);
}
inline bool FindBuiltinMatrix(const char* name, int32_t* index)
{
    return FindBuiltinName(kBuiltinNameTableMatrix, name, index);
}
inline bool FindBuiltinTexture(const char* name, int32_t* index)
{
    return FindBuiltinName(kBuiltinNameTableTexture, name, index);
}

// Number of entries of a table and of its counts array.
int GetBuiltinNameTableSize(BuiltinNameTable table);
int GetBuiltinNameCountsSize(BuiltinNameTable table);

// Element count of a built-in vector or matrix index (0 when out of range).
uint16_t GetBuiltinVectorCount(int index);
uint16_t GetBuiltinMatrixCount(int index);

// The first name of an index, "<noninit>" out of range.
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinTextureName(int index);
