/*
 * Maps the names of built-in shader parameters to table indices and back, for three kinds:
 * vectors, matrices and textures. The constant name tables are the source of truth, and a sorted
 * map per kind, built on request, only speeds up the search from name to index. A lookup uses the
 * map if it exists and otherwise scans the table, with the same result. The maps are shared
 * without a lock, so building and freeing them must not overlap a lookup on another thread.
 */
#include "Runtime/Rendering/Shaders/BuiltinShaderParamNames.h"

#include <cstring>
#include <map>
#include <new>

namespace
{
// The position in this list is the parameter's index, so order matters as much as spelling.
// Numbered runs are contiguous: the light colours take 0 to 7, the light positions 8 to 15, the
// spot directions 16 to 23 and the attenuations 24 to 31.
const char* const kVectorNames[] = {
    "sorvi_LightColor0",
    "sorvi_LightColor1",
    "sorvi_LightColor2",
    "sorvi_LightColor3",
    "sorvi_LightColor4",
    "sorvi_LightColor5",
    "sorvi_LightColor6",
    "sorvi_LightColor7",
    "sorvi_LightPosition0",
    "sorvi_LightPosition1",
    "sorvi_LightPosition2",
    "sorvi_LightPosition3",
    "sorvi_LightPosition4",
    "sorvi_LightPosition5",
    "sorvi_LightPosition6",
    "sorvi_LightPosition7",
    "sorvi_SpotDirection0",
    "sorvi_SpotDirection1",
    "sorvi_SpotDirection2",
    "sorvi_SpotDirection3",
    "sorvi_SpotDirection4",
    "sorvi_SpotDirection5",
    "sorvi_SpotDirection6",
    "sorvi_SpotDirection7",
    "sorvi_LightAtten0",
    "sorvi_LightAtten1",
    "sorvi_LightAtten2",
    "sorvi_LightAtten3",
    "sorvi_LightAtten4",
    "sorvi_LightAtten5",
    "sorvi_LightAtten6",
    "sorvi_LightAtten7",
    "sorvi_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "sorvi_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "sorvi_OrthoParams",
    "_LightPositionRange",
    "sorvi_Ambient",
    "sorvi_LightmapFade",
    "sorvi_LightMaskSelector",
    "sorvi_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "sorvi_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "sorvi_ShadowSplitSpheres0",
    "sorvi_ShadowSplitSpheres1",
    "sorvi_ShadowSplitSpheres2",
    "sorvi_ShadowSplitSpheres3",
    "sorvi_ShadowSplitSqRadii",
    "sorvi_ShadowCascadeScales",
    "sorvi_ShadowFadeCenterAndType",
    "sorvi_ShadowColor",
    "sorvi_LODFade",
    "sorvi_LightmapST",
    "sorvi_DynamicLightmapST",
    "sorvi_SHAr",
    "sorvi_SHAg",
    "sorvi_SHAb",
    "sorvi_SHBr",
    "sorvi_SHBg",
    "sorvi_SHBb",
    "sorvi_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "sorvi_DeltaTime",
    "sorvi_4LightPosX0",
    "sorvi_4LightPosY0",
    "sorvi_4LightPosZ0",
    "sorvi_4LightAtten0",
    "sorvi_FogStart",
    "sorvi_FogEnd",
    "sorvi_FogDensity",
    "sorvi_FogColor",
    "sorvi_FogParams",
    "sorvi_CameraWorldClipPlanes0",
    "sorvi_CameraWorldClipPlanes1",
    "sorvi_CameraWorldClipPlanes2",
    "sorvi_CameraWorldClipPlanes3",
    "sorvi_CameraWorldClipPlanes4",
    "sorvi_CameraWorldClipPlanes5",
    "sorvi_AmbientSky",
    "sorvi_AmbientEquator",
    "sorvi_AmbientGround",
    "sorvi_IndirectSpecColor",
    "sorvi_SpecCube0_HDR",
    "sorvi_SpecCube0_BoxMax",
    "sorvi_SpecCube0_BoxMin",
    "sorvi_SpecCube0_ProbePosition",
    "sorvi_SpecCube1_HDR",
    "sorvi_SpecCube1_BoxMax",
    "sorvi_SpecCube1_BoxMin",
    "sorvi_SpecCube1_ProbePosition",
    "sorvi_BillboardNormal",
    "sorvi_BillboardTangent",
    "sorvi_BillboardCameraParams",
    "sorvi_ProbeVolumeMin",
    "sorvi_ProbeVolumeSizeInv",
    "sorvi_ProbeVolumeParams",
    "sorvi_StereoEyeIndex",
    "sorvi LightIndicesOffsetAndCount",
};

// Indexed like the vector names but counted separately: index 6 is "sorvi_WorldToShadow0" here and
// "sorvi_LightColor6" among the vectors. An index means nothing without its kind.
const char* const kMatrixNames[] = {
    "glstate_matrix_projection",
    "sorvi_MatrixV",
    "sorvi_MatrixInvV",
    "sorvi_MatrixVP",
    "sorvi_WorldToCamera",
    "sorvi_CameraToWorld",
    "sorvi_WorldToShadow0",
    "sorvi_WorldToShadow1",
    "sorvi_WorldToShadow2",
    "sorvi_WorldToShadow3",
    "sorvi_LightmapMatrix",
    "sorvi_Projector",
    "sorvi_ProjectorDistance",
    "sorvi_ProjectorClip",
    "sorvi_GUIClipTextureMatrix",
    "sorvi_WorldToLight",
    "sorvi_CameraProjection",
    "sorvi_CameraInvProjection",
    "sorvi_ProbeVolumeWorldToObject",
};

// Alternative spellings are entries of their own: "gray" is 3 and "grey" is 4, so code that uses
// the index must handle both.
const char* const kTextureNames[] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "sorvi_Lightmap",
    "sorvi_LightmapInd",
    "sorvi_CombinedLightMask",
    "sorvi_DynamicLightmap",
    "sorvi_DynamicDirectionality",
    "sorvi_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "sorvi_RandomRotation16",
    "sorvi_NHxRoughness",
    "sorvi_SpecCube0",
    "sorvi_SpecCube1",
    "sorvi_ProbeVolumeSH",
};

// Orders keys by their text. Without it the map would compare pointer addresses, and a name held
// in the caller's own buffer would not be found.
struct TextLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
using NameIndexMap = std::map<const char*, int, TextLess>;

// Both arrays are indexed by BuiltinShaderParamKind, so their order must match the values of that
// enum.
const char* const* const kTables[kBuiltinShaderParamKindCount] = {kVectorNames, kMatrixNames, kTextureNames};
const int kCounts[kBuiltinShaderParamKindCount] = {kBuiltinShaderVectorParamCount, kBuiltinShaderMatrixParamCount,
                                                   kBuiltinShaderTextureParamCount};
// A null entry means that no map exists for the kind, which sends lookups to the scan.
NameIndexMap* s_Lookup[kBuiltinShaderParamKindCount] = {};
} // namespace

// The name arrays take their size from their contents, so these checks stop the build when a name
// is added or removed without changing the matching count.
static_assert(sizeof(kVectorNames) / sizeof(kVectorNames[0]) == kBuiltinShaderVectorParamCount);
static_assert(sizeof(kMatrixNames) / sizeof(kMatrixNames[0]) == kBuiltinShaderMatrixParamCount);
static_assert(sizeof(kTextureNames) / sizeof(kTextureNames[0]) == kBuiltinShaderTextureParamCount);

void BuildBuiltinShaderParamNameTables()
{
    for (int kind = 0; kind < kBuiltinShaderParamKindCount; ++kind)
    {
        // Makes a repeated call harmless: kinds that already have a map are skipped, and one that
        // failed earlier gets another try.
        if (s_Lookup[kind] != nullptr)
            continue;
        s_Lookup[kind] = new (std::nothrow) NameIndexMap();
        // A failed allocation is tolerated, because lookups for this kind still work through the
        // scan.
        if (s_Lookup[kind] == nullptr)
            continue;
        // The map stores pointers to string literals, which live for the whole program, so no text
        // is copied or owned.
        for (int i = 0; i < kCounts[kind]; ++i)
            s_Lookup[kind]->emplace(kTables[kind][i], i);
    }
}

void FreeBuiltinShaderParamNameTables()
{
    for (NameIndexMap*& lookup : s_Lookup)
    {
        delete lookup;
        // Clearing the pointer returns lookups to the scan and lets the maps be built again later.
        lookup = nullptr;
    }
}

// Writes the index only on success; on false the caller's variable keeps its old value. The index
// pointer itself is not checked.
bool FindBuiltinShaderParam(BuiltinShaderParamKind kind, const char* name, int* index)
{
    if (kind < 0 || kind >= kBuiltinShaderParamKindCount || name == nullptr)
        return false;
    if (const NameIndexMap* lookup = s_Lookup[kind])
    {
        NameIndexMap::const_iterator found = lookup->find(name);
        // A miss in the map is final, with no scan afterwards, so a map must hold every name of
        // its kind.
        if (found == lookup->end())
            return false;
        *index = found->second;
        return true;
    }
    for (int i = 0; i < kCounts[kind]; ++i)
    {
        if (strcmp(kTables[kind][i], name) == 0)
        {
            *index = i;
            return true;
        }
    }
    return false;
}

const char* GetBuiltinShaderParamName(BuiltinShaderParamKind kind, int index)
{
    if (kind < 0 || kind >= kBuiltinShaderParamKindCount || index < 0 || index >= kCounts[kind])
        return nullptr;
    return kTables[kind][index];
}
