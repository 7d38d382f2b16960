#pragma once

#include <cstdint>

// The names of the built-in shader parameters whose values the graphics
// device keeps itself: vectors, matrices and textures, each addressed by its
// index in its table.
enum BuiltinShaderParamKind
{
    kBuiltinShaderParamVector = 0,
    kBuiltinShaderParamMatrix = 1,
    kBuiltinShaderParamTexture = 2,
    kBuiltinShaderParamKindCount = 3
};

constexpr int kBuiltinShaderVectorParamCount = 113;
constexpr int kBuiltinShaderMatrixParamCount = 19;
constexpr int kBuiltinShaderTextureParamCount = 23;

// Builds and frees the name-to-index lookup. Lookups without it fall back to
// a scan of the tables.
void BuildBuiltinShaderParamNameTables();
void FreeBuiltinShaderParamNameTables();

// True and the index when the text is a built-in name of that kind.
bool FindBuiltinShaderParam(BuiltinShaderParamKind kind, const char* name, int* index);
// The text of a built-in index; null past the table's end.
const char* GetBuiltinShaderParamName(BuiltinShaderParamKind kind, int index);
