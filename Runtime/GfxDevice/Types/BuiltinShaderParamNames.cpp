/*
 * Translates shader parameter names to built-in indices and back. An index is a name's position in
 * one of the static lists; BuildBuiltinShaderParamNames merges those lists with the alias and
 * array names into four sorted tables held by s_Names. Name lookups, table sizes and element
 * counts read these tables, so they report false or 0 before the build and after
 * DestroyBuiltinShaderParamNames. The getters from index to name read the static lists directly
 * and work at any time.
 */
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Containers/DynamicArray.h"

namespace
{
// The position in this list is the built-in index, and kVectorAliases and kVectorArrays repeat
// those positions as plain numbers. Inserting or moving a name shifts all later ones: the four
// groups of eight fill 0 to 31, so sorvi_VertexLightParams is 32.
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

// Indexed by position like the vectors. The four sorvi_WorldToShadow entries must stay adjacent,
// at 6 to 9, because kMatrixArrays describes them as one run.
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

// This table gets no aliases, so both spellings of a name are entries with their own index: gray
// is 3 and grey is 4.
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

// A separate index space from kMatrixNames, though some names are in both: sorvi_MatrixV is 2 here
// and 1 there. An index therefore means something only together with its table.
const char* const kPerDrawMatrixNames[] = {
    "sorvi_ObjectToWorld", "sorvi_WorldToObject",       "sorvi_MatrixV",
    "sorvi_MatrixInvV",    "glstate_matrix_projection", "sorvi_MatrixVP",
};

struct NameAlias
{
    const char* name;
    // Position in the main list of the same table, shared with the name found there.
    int32_t index;
};

const NameAlias kPerDrawLegacyNames[] = {{"_Object2World", 0}, {"_World2Object", 1}};

// Covers the first four lights of each group of eight. For example glstate_light2_position is 8 +
// 2 = 10, the place of sorvi_LightPosition2.
const NameAlias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},        {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},        {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},      {"glstate_light0_spotDirection", 16},
    {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
    {"glstate_light0_attenuation", 24},   {"glstate_light1_attenuation", 25},   {"glstate_light2_attenuation", 26},
    {"glstate_light3_attenuation", 27},
};

// Several aliases may share an index: _World2Shadow and _World2Shadow0 both give 6, as
// sorvi_WorldToShadow0 does.
const NameAlias kMatrixAliases[] = {
    {"_World2Shadow", 6},          {"_World2Shadow0", 6},      {"_World2Shadow1", 7},      {"_World2Shadow2", 8},
    {"_World2Shadow3", 9},         {"sorvi_World2Shadow", 6},  {"sorvi_World2Shadow0", 6}, {"sorvi_World2Shadow1", 7},
    {"sorvi_World2Shadow2", 8},    {"sorvi_World2Shadow3", 9}, {"_WorldToCamera", 4},      {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},      {"_Projector", 11},         {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13},
};

struct ArrayName
{
    const char* name;
    int32_t index;
    uint16_t count;
};

// Names without a number that stand for a whole run of vectors. The index is that of the first
// element, so sorvi_CameraWorldClipPlanes covers 87 to 87 + 6 - 1 = 92.
const ArrayName kVectorArrays[] = {
    {"sorvi_LightColor", 0, 8},
    {"sorvi_LightPosition", 8, 8},
    {"sorvi_SpotDirection", 16, 8},
    {"sorvi_LightAtten", 24, 8},
    {"_ShadowOffsets", 47, 4},
    {"sorvi_ShadowSplitSpheres", 55, 4},
    {"sorvi_CameraWorldClipPlanes", 87, 6},
};
const ArrayName kMatrixArrays[] = {{"sorvi_WorldToShadow", 6, 4}};

// Takes the length from the array's type, so passing a plain pointer does not compile.
template <typename T, size_t N> constexpr int CountOf(const T (&)[N])
{
    return static_cast<int>(N);
}

struct NameTable
{
    // Sorted by name once FillTable returns; the binary search depends on it.
    DynamicArray<BuiltinNameEntry> entries{kMemDynamicArray};
    // Addressed by built-in index, not parallel to entries. Stays empty for the per-draw and
    // texture tables.
    DynamicArray<uint16_t> counts{kMemDynamicArray};
};

struct BuiltinShaderParamNames
{
    NameTable tables[kBuiltinNameTableCount];
};

BuiltinShaderParamNames* s_Names = nullptr;

// Must order names exactly as the search in FindBuiltinName does, or names that are present would
// be missed.
bool EntryLess(const BuiltinNameEntry& a, const BuiltinNameEntry& b)
{
    return strcmp(a.name, b.name) < 0;
}

// Stores the pointer without copying the text, so the name must outlive the table; the names used
// here are string literals.
void AddEntry(NameTable& table, const char* name, int32_t index)
{
    table.entries.PushBack(BuiltinNameEntry{name, index});
}

// Collects main names, aliases and array names, then sorts them together. Passing arrays requires
// withCounts, since their lengths are written into counts. Names must be unique within a table,
// because the sort leaves equal names in no defined order.
void FillTable(NameTable& table, const char* const* names, int count, const NameAlias* aliases, int aliasCount,
               const ArrayName* arrays, int arrayCount, bool withCounts)
{
    for (int i = 0; i < count; ++i)
        AddEntry(table, names[i], i);
    // Each index starts as a single value; this has to come before the array loop, which
    // overwrites some of these slots.
    if (withCounts)
        table.counts.Resize(static_cast<size_t>(count), uint16_t(1));
    for (int i = 0; i < aliasCount; ++i)
        AddEntry(table, aliases[i].name, aliases[i].index);
    for (int i = 0; i < arrayCount; ++i)
    {
        AddEntry(table, arrays[i].name, arrays[i].index);
        // Only the first element carries the length: for _ShadowOffsets counts[47] becomes 4,
        // while counts[48] to counts[50] stay 1.
        table.counts[static_cast<size_t>(arrays[i].index)] = arrays[i].count;
    }
    std::sort(table.entries.Data(), table.entries.Data() + table.entries.Size(), EntryLess);
}

const char* NameOrNonInit(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : "<noninit>";
}
} // namespace

// These checks tie the list lengths to the header's constants. They do not notice a changed order,
// which would leave the numbers in the alias and array lists pointing at other names.
static_assert(CountOf(kVectorNames) == kBuiltinShaderVectorParamCount);
static_assert(CountOf(kMatrixNames) == kBuiltinShaderMatrixParamCount);
static_assert(CountOf(kTextureNames) == kBuiltinShaderTextureParamCount);
static_assert(CountOf(kPerDrawMatrixNames) == kBuiltinPerDrawMatrixCount);

void BuildBuiltinShaderParamNames()
{
    if (s_Names != nullptr)
        return;
    // If this allocation fails, s_Names stays null and a later call tries again.
    BuiltinShaderParamNames* names = new (std::nothrow) BuiltinShaderParamNames();
    if (names == nullptr)
        return;
    FillTable(names->tables[kBuiltinNameTablePerDrawMatrix], kPerDrawMatrixNames, CountOf(kPerDrawMatrixNames),
              kPerDrawLegacyNames, CountOf(kPerDrawLegacyNames), nullptr, 0, false);
    FillTable(names->tables[kBuiltinNameTableVector], kVectorNames, CountOf(kVectorNames), kVectorAliases,
              CountOf(kVectorAliases), kVectorArrays, CountOf(kVectorArrays), true);
    FillTable(names->tables[kBuiltinNameTableMatrix], kMatrixNames, CountOf(kMatrixNames), kMatrixAliases,
              CountOf(kMatrixAliases), kMatrixArrays, CountOf(kMatrixArrays), true);
    FillTable(names->tables[kBuiltinNameTableTexture], kTextureNames, CountOf(kTextureNames), nullptr, 0, nullptr, 0,
              false);
    // Set last, so a non-null s_Names means that all four tables are filled and sorted.
    s_Names = names;
}

// Clearing the pointer makes lookups fail cleanly, lets the tables be built again and makes a
// second call harmless.
void DestroyBuiltinShaderParamNames()
{
    delete s_Names;
    s_Names = nullptr;
}

bool BuiltinShaderParamNamesExist()
{
    return s_Names != nullptr;
}

// Binary search by strcmp over the sorted entries. On failure *index is left untouched, so callers
// must test the result before using it; on success index is written without a null check.
bool FindBuiltinName(BuiltinNameTable table, const char* name, int32_t* index)
{
    if (s_Names == nullptr || name == nullptr || table < 0 || table >= kBuiltinNameTableCount)
        return false;
    const DynamicArray<BuiltinNameEntry>& entries = s_Names->tables[table].entries;
    const BuiltinNameEntry* begin = entries.Data();
    const BuiltinNameEntry* end = begin + entries.Size();
    const BuiltinNameEntry* found = std::lower_bound(
        begin, end, name, [](const BuiltinNameEntry& e, const char* key) { return strcmp(e.name, key) < 0; });
    // lower_bound gives the first entry not less than the name, which may be a different one, so
    // equality still has to be tested.
    if (found == end || strcmp(found->name, name) != 0)
        return false;
    *index = found->index;
    return true;
}

// Counts aliases and array names too: the vector table has 113 + 16 + 7 = 136 entries and the
// matrix table 19 + 17 + 1 = 37.
int GetBuiltinNameTableSize(BuiltinNameTable table)
{
    if (s_Names == nullptr || table < 0 || table >= kBuiltinNameTableCount)
        return 0;
    return static_cast<int>(s_Names->tables[table].entries.Size());
}

// Equals the length of the main list for vectors and matrices (113 and 19), and 0 for the other
// two tables.
int GetBuiltinNameCountsSize(BuiltinNameTable table)
{
    if (s_Names == nullptr || table < 0 || table >= kBuiltinNameTableCount)
        return 0;
    return static_cast<int>(s_Names->tables[table].counts.Size());
}

namespace
{
// Does not check the table itself, so callers must pass a valid one.
uint16_t CountOfIndex(BuiltinNameTable table, int index)
{
    if (s_Names == nullptr || index < 0)
        return 0;
    const DynamicArray<uint16_t>& counts = s_Names->tables[table].counts;
    return static_cast<size_t>(index) < counts.Size() ? counts[static_cast<size_t>(index)] : uint16_t(0);
}
} // namespace

// Gives 8 for index 0, where sorvi_LightColor starts, but 1 for index 1, which lies inside that
// run.
uint16_t GetBuiltinVectorCount(int index)
{
    return CountOfIndex(kBuiltinNameTableVector, index);
}

uint16_t GetBuiltinMatrixCount(int index)
{
    return CountOfIndex(kBuiltinNameTableMatrix, index);
}

// Gives the name from the main list, never an alias or array name: index 0 is sorvi_LightColor0.
const char* GetBuiltinVectorName(int index)
{
    return NameOrNonInit(kVectorNames, CountOf(kVectorNames), index);
}

const char* GetBuiltinMatrixName(int index)
{
    return NameOrNonInit(kMatrixNames, CountOf(kMatrixNames), index);
}

const char* GetBuiltinTextureName(int index)
{
    return NameOrNonInit(kTextureNames, CountOf(kTextureNames), index);
}
