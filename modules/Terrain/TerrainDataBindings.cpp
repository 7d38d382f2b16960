#include "modules/Terrain/TerrainDataBindings.h"

#include <iterator>

#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
constexpr const char* kOutOfBounds = "Trying to access out-of-bounds terrain height information.";

Heightmap* HeightmapOf(ScriptingObjectPtr self)
{
    TerrainData* data = NativeObjectOrRaise<TerrainData>(self);
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}
} // namespace

// A value of the asset's height field (0 with the exception raised for a
// destroyed asset).
#define SORVI_HEIGHTMAP_QUERY(type, name, expression)                                                                  \
    type TerrainData_##name(ScriptingObjectPtr self)                                                                   \
    {                                                                                                                  \
        const Heightmap* heights = HeightmapOf(self);                                                                  \
        return heights != nullptr ? type(heights->expression) : type(0);                                               \
    }
SORVI_HEIGHTMAP_QUERY(int32_t, get_heightmapWidth, GetWidth())
SORVI_HEIGHTMAP_QUERY(int32_t, get_heightmapHeight, GetHeight())
SORVI_HEIGHTMAP_QUERY(int32_t, get_Internal_heightmapResolution, GetWidth())
SORVI_HEIGHTMAP_QUERY(float, get_thickness, GetThickness())
#undef SORVI_HEIGHTMAP_QUERY

void TerrainData_INTERNAL_get_size(ScriptingObjectPtr self, Vector3f* value)
{
    const Heightmap* heights = HeightmapOf(self);
    *value = heights != nullptr ? heights->GetSize() : Vector3f(0, 0, 0);
}

void TerrainData_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* value)
{
    if (Heightmap* heights = HeightmapOf(self))
        heights->SetSize(*value);
}

void TerrainData_set_Internal_heightmapResolution(ScriptingObjectPtr self, int32_t resolution)
{
    if (Heightmap* heights = HeightmapOf(self))
        heights->SetResolution(resolution);
}

int32_t TerrainData_GetAdjustedSize(ScriptingObjectPtr self, int32_t size)
{
    (void)self;
    return int32_t(std::min<int64_t>(Heightmap::GetAdjustedSize(size), INT32_MAX));
}

float TerrainData_GetHeight(ScriptingObjectPtr self, int32_t x, int32_t y)
{
    const Heightmap* heights = HeightmapOf(self);
    return heights != nullptr ? heights->GetHeight(x, y) : 0.0f;
}

float TerrainData_GetInterpolatedHeight(ScriptingObjectPtr self, float x, float y)
{
    const Heightmap* heights = HeightmapOf(self);
    return heights != nullptr ? heights->GetInterpolatedHeight(x, y) : 0.0f;
}

float TerrainData_GetSteepness(ScriptingObjectPtr self, float x, float y)
{
    const Heightmap* heights = HeightmapOf(self);
    return heights != nullptr ? heights->GetSteepness(x, y) : 0.0f;
}

// float[height, width] of normalised heights.
ScriptingArrayPtr TerrainData_GetHeights(ScriptingObjectPtr self, int32_t xBase, int32_t yBase, int32_t width,
                                         int32_t height)
{
    const Heightmap* heights = HeightmapOf(self);
    if (heights == nullptr)
        return nullptr;
    if (!heights->IsBlockInside(xBase, yBase, width, height))
    {
        RaiseArgumentException("%s", kOutOfBounds);
        return nullptr;
    }
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array =
        ScriptingArrayNew2D(cache != nullptr ? cache->Single : nullptr, uintptr_t(height), uintptr_t(width));
    if (array != nullptr && width > 0 && height > 0)
        heights->GetHeights(xBase, yBase, width, height,
                            static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float))));
    return array;
}

// A block reaching outside the map raises and changes nothing, as the read does.
void TerrainData_Internal_SetHeights(ScriptingObjectPtr self, int32_t xBase, int32_t yBase, int32_t width,
                                     int32_t height, ScriptingArrayPtr values)
{
    Heightmap* heights = HeightmapOf(self);
    if (heights == nullptr || RaiseNullReferenceIfNull(values))
        return;
    if (!heights->IsBlockInside(xBase, yBase, width, height) ||
        ScriptingArrayLength(values) < uintptr_t(width) * uintptr_t(height))
    {
        RaiseArgumentException("%s", kOutOfBounds);
        return;
    }
    if (width > 0 && height > 0)
        heights->SetHeights(xBase, yBase, width, height,
                            static_cast<const float*>(ScriptingArrayElementPtr(values, 0, sizeof(float))), false);
    NativeObjectOrRaise<TerrainData>(self)->RecalculateTreePositions();
}

int32_t TerrainData_get_alphamapLayers(ScriptingObjectPtr self)
{
    TerrainData* data = NativeObjectOrRaise<TerrainData>(self);
    return data != nullptr ? data->GetSplatDatabase().GetLayerCount() : 0;
}

int32_t TerrainData_get_treeInstanceCount(ScriptingObjectPtr self)
{
    TerrainData* data = NativeObjectOrRaise<TerrainData>(self);
    return data != nullptr ? int32_t(data->GetTreeInstances().size()) : 0;
}

namespace
{
// clang-format off
#define SORVI_TERRAIN_DATA_BINDINGS(X)                                                                                 \
    X(get_heightmapWidth) X(get_heightmapHeight) X(get_Internal_heightmapResolution)                                   \
    X(set_Internal_heightmapResolution) X(get_thickness) X(INTERNAL_get_size) X(INTERNAL_set_size)                      \
    X(GetAdjustedSize) X(GetHeight) X(GetInterpolatedHeight) X(GetSteepness) X(GetHeights) X(Internal_SetHeights)     \
    X(get_alphamapLayers) X(get_treeInstanceCount)
// clang-format on
#define SORVI_TERRAIN_DATA_NAME(member) "SorviEngine.TerrainData::" #member,
#define SORVI_TERRAIN_DATA_FUNCTION(member) reinterpret_cast<const void*>(&TerrainData_##member),
const char* const kNames[] = {SORVI_TERRAIN_DATA_BINDINGS(SORVI_TERRAIN_DATA_NAME) nullptr};
const void* const kFunctions[] = {SORVI_TERRAIN_DATA_BINDINGS(SORVI_TERRAIN_DATA_FUNCTION) nullptr};
#undef SORVI_TERRAIN_DATA_NAME
#undef SORVI_TERRAIN_DATA_FUNCTION
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

void RegisterTerrainDataBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}

const char* const* GetTerrainDataBindingNames()
{
    return kNames;
}
