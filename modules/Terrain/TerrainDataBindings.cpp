#include "modules/Terrain/TerrainDataBindings.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"
#include "Runtime/Landscape/Terrain/DetailDatabase.h"
#include "Runtime/Landscape/Terrain/SplatDatabase.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "modules/Terrain/TerrainScriptClasses.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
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
    {
        // A whole field's array is fresh pages from the system: mapped in at
        // once rather than a fault per page as the samples land.
        float* out = static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float)));
        PrefaultPagesForWriting(out, size_t(width) * size_t(height) * sizeof(float));
        heights->GetHeights(xBase, yBase, width, height, out);
    }
    return array;
}

namespace
{
// A block reaching outside the map raises and changes nothing, as the read
// does; false then. The delayed form leaves the level-of-detail tables marked.
bool SetHeightsFromScript(ScriptingObjectPtr self, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                          ScriptingArrayPtr values, bool delayLOD)
{
    Heightmap* heights = HeightmapOf(self);
    if (heights == nullptr || RaiseNullReferenceIfNull(values))
        return false;
    if (!heights->IsBlockInside(xBase, yBase, width, height) ||
        ScriptingArrayLength(values) < uintptr_t(width) * uintptr_t(height))
    {
        RaiseArgumentException("%s", kOutOfBounds);
        return false;
    }
    if (width > 0 && height > 0)
        heights->SetHeights(xBase, yBase, width, height,
                            static_cast<const float*>(ScriptingArrayElementPtr(values, 0, sizeof(float))), delayLOD);
    return true;
}
} // namespace

void TerrainData_Internal_SetHeights(ScriptingObjectPtr self, int32_t xBase, int32_t yBase, int32_t width,
                                     int32_t height, ScriptingArrayPtr values)
{
    if (SetHeightsFromScript(self, xBase, yBase, width, height, values, false))
        NativeObjectOrRaise<TerrainData>(self)->RecalculateTreePositions();
}

namespace
{
TerrainData* DataOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<TerrainData>(self);
}

// A reference field of a managed record: read as the engine object's id,
// written as the object's wrapper (through the runtime, so the collector
// sees it).
int32_t ReadObjectField(ScriptingObjectPtr record, const char* name)
{
    return ScriptingObjectToInstanceID(ScriptingObjectReadField<ScriptingObjectPtr>(record, name));
}

void WriteObjectField(ScriptingObjectPtr record, const char* name, int32_t instanceID)
{
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(record), name))
        ScriptingFieldSetValue(record, field, GetScriptingWrapper(ResolveOrLoadInstanceID(instanceID)));
}

template <class T> void Read(ScriptingObjectPtr record, const char* name, T& value)
{
    value = ScriptingObjectReadField<T>(record, name);
}

void ToNative(ScriptingObjectPtr record, TreePrototype& out)
{
    out.prefab = PPtr<GameObject>::FromInstanceID(ReadObjectField(record, "prefab"));
    Read(record, "bendFactor", out.bendFactor);
}

void ToManaged(const TreePrototype& in, ScriptingObjectPtr record)
{
    WriteObjectField(record, "prefab", in.prefab.GetInstanceID());
    ScriptingObjectWriteField(record, "bendFactor", in.bendFactor);
}

void ToNative(ScriptingObjectPtr record, SplatPrototype& out)
{
    out.texture = PPtr<Texture2D>::FromInstanceID(ReadObjectField(record, "texture"));
    out.normalMap = PPtr<Texture2D>::FromInstanceID(ReadObjectField(record, "normalMap"));
    Read(record, "tileSize", out.tileSize);
    Read(record, "tileOffset", out.tileOffset);
    Read(record, "specularMetallic", out.specularMetallic);
    Read(record, "smoothness", out.smoothness);
}

void ToManaged(const SplatPrototype& in, ScriptingObjectPtr record)
{
    WriteObjectField(record, "texture", in.texture.GetInstanceID());
    WriteObjectField(record, "normalMap", in.normalMap.GetInstanceID());
    ScriptingObjectWriteField(record, "tileSize", in.tileSize);
    ScriptingObjectWriteField(record, "tileOffset", in.tileOffset);
    ScriptingObjectWriteField(record, "specularMetallic", in.specularMetallic);
    ScriptingObjectWriteField(record, "smoothness", in.smoothness);
}

// The native lightmap factor has no managed counterpart and keeps its value.
void ToNative(ScriptingObjectPtr record, DetailPrototype& out)
{
    out.prototype = PPtr<GameObject>::FromInstanceID(ReadObjectField(record, "prototype"));
    out.prototypeTexture = PPtr<Texture2D>::FromInstanceID(ReadObjectField(record, "prototypeTexture"));
    Read(record, "healthyColor", out.healthyColor);
    Read(record, "dryColor", out.dryColor);
    Read(record, "minWidth", out.minWidth);
    Read(record, "maxWidth", out.maxWidth);
    Read(record, "minHeight", out.minHeight);
    Read(record, "maxHeight", out.maxHeight);
    Read(record, "noiseSpread", out.noiseSpread);
    Read(record, "bendFactor", out.bendFactor);
    Read(record, "renderMode", out.renderMode);
    Read(record, "usePrototypeMesh", out.usePrototypeMesh);
}

void ToManaged(const DetailPrototype& in, ScriptingObjectPtr record)
{
    WriteObjectField(record, "prototype", in.prototype.GetInstanceID());
    WriteObjectField(record, "prototypeTexture", in.prototypeTexture.GetInstanceID());
    ScriptingObjectWriteField(record, "healthyColor", in.healthyColor);
    ScriptingObjectWriteField(record, "dryColor", in.dryColor);
    ScriptingObjectWriteField(record, "minWidth", in.minWidth);
    ScriptingObjectWriteField(record, "maxWidth", in.maxWidth);
    ScriptingObjectWriteField(record, "minHeight", in.minHeight);
    ScriptingObjectWriteField(record, "maxHeight", in.maxHeight);
    ScriptingObjectWriteField(record, "noiseSpread", in.noiseSpread);
    ScriptingObjectWriteField(record, "bendFactor", in.bendFactor);
    ScriptingObjectWriteField(record, "renderMode", in.renderMode);
    ScriptingObjectWriteField(record, "usePrototypeMesh", in.usePrototypeMesh);
}

// A new array of new records of the class, one per native prototype.
template <class Prototype, class List>
ScriptingArrayPtr PrototypesToScript(const List& prototypes, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, prototypes.size());
    for (size_t i = 0; array != nullptr && i < prototypes.size(); ++i)
    {
        ScriptingObjectPtr record = ScriptingObjectNew(klass);
        if (record == nullptr)
            return array;
        ToManaged(prototypes[i], record);
        ScriptingArraySetRef(array, i, record);
    }
    return array;
}

// The script's array over the native prototypes (resized to its length,
// fields without a script counterpart kept); a null element raises (before
// anything changes) and answers false. A null array gives an empty list.
template <class Prototype> bool PrototypesFromScript(ScriptingArrayPtr array, std::vector<Prototype>& out)
{
    out.resize(ScriptingArrayLength(array));
    for (size_t i = 0; i < out.size(); ++i)
    {
        ScriptingObjectPtr record = ScriptingArrayGetRef(array, i);
        if (record == nullptr)
        {
            RaiseNullReferenceExceptionFormat("Element %d is null", int(i));
            return false;
        }
        ToNative(record, out[i]);
    }
    return true;
}

bool ValidRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return x >= 0 && y >= 0 && width >= 0 && height >= 0;
}

bool HasDetailResolution(const DetailDatabase& details)
{
    if (details.GetResolution() != 0)
        return true;
    ErrorString("Terrain has zero detail resolution");
    return false;
}
} // namespace

// Limits scripts read without an engine object.
#define SORVI_TERRAIN_LIMIT(name, value)                                                                               \
    int32_t TerrainData_##name()                                                                                       \
    {                                                                                                                  \
        return value;                                                                                                  \
    }
SORVI_TERRAIN_LIMIT(Internal_GetMaximumResolution, 34816)
SORVI_TERRAIN_LIMIT(Internal_GetMinimumDetailResolutionPerPatch, 8)
SORVI_TERRAIN_LIMIT(Internal_GetMaximumDetailResolutionPerPatch, 1000)
SORVI_TERRAIN_LIMIT(Internal_GetMaximumDetailPatchCount, 10000)
SORVI_TERRAIN_LIMIT(Internal_GetMaximumAlphamapResolution, 2048)
SORVI_TERRAIN_LIMIT(Internal_GetMaximumBaseMapResolution, 2048)
SORVI_TERRAIN_LIMIT(Internal_GetMinimumAlphamapResolution, 16)
SORVI_TERRAIN_LIMIT(Internal_GetMinimumBaseMapResolution, 16)
#undef SORVI_TERRAIN_LIMIT

void TerrainData_Internal_Create(ScriptingObjectPtr self)
{
    TerrainData* data = Object::Produce<TerrainData>();
    if (data == nullptr)
        return;
    data->Reset();
    data->GetHeightmap().SetResolution(0);
    BindScriptingWrapper(self, data);
    data->OnCreatedOrLoaded(kAwakeModeCloned);
}

#define SORVI_TERRAIN_USER(name, expression, type, fallback)                                                           \
    type TerrainData_##name(ScriptingObjectPtr self, ScriptingObjectPtr user)                                          \
    {                                                                                                                  \
        TerrainData* data = DataOf(self);                                                                              \
        if (data == nullptr)                                                                                           \
            return fallback;                                                                                           \
        Object* object = ScriptingObjectGetNativeObject(user);                                                         \
        return expression;                                                                                             \
    }
SORVI_TERRAIN_USER(HasUser, data->HasUser(object), bool, false)
SORVI_TERRAIN_USER(AddUser, data->AddUser(object), void, )
SORVI_TERRAIN_USER(RemoveUser, data->RemoveUser(object), void, )
#undef SORVI_TERRAIN_USER

void TerrainData_INTERNAL_get_heightmapScale(ScriptingObjectPtr self, Vector3f* value)
{
    const Heightmap* heights = HeightmapOf(self);
    *value = heights != nullptr ? heights->GetScale() : Vector3f(0, 0, 0);
}

void TerrainData_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* value)
{
    const Heightmap* heights = HeightmapOf(self);
    *value = heights != nullptr ? heights->GetPatchBounds(0, 0, heights->GetLevels()) : AABB();
}

void TerrainData_set_thickness(ScriptingObjectPtr self, float thickness)
{
    Heightmap* heights = HeightmapOf(self);
    if (heights != nullptr && heights->GetThickness() != thickness)
        heights->SetThickness(thickness);
}

void TerrainData_Internal_SetHeightsDelayLOD(ScriptingObjectPtr self, int32_t xBase, int32_t yBase, int32_t width,
                                             int32_t height, ScriptingArrayPtr values)
{
    SetHeightsFromScript(self, xBase, yBase, width, height, values, true);
}

void TerrainData_INTERNAL_CALL_GetInterpolatedNormal(ScriptingObjectPtr self, float x, float y, Vector3f* normal)
{
    const Heightmap* heights = HeightmapOf(self);
    *normal = heights != nullptr ? heights->GetInterpolatedNormal(x, y) : Vector3f(0, 0, 0);
}

// Plain values of the detail database.
#define SORVI_DETAIL_VALUE(type, property, getter, setter)                                                             \
    type TerrainData_get_##property(ScriptingObjectPtr self)                                                           \
    {                                                                                                                  \
        TerrainData* data = DataOf(self);                                                                              \
        return data != nullptr ? data->GetDetailDatabase().getter() : type();                                          \
    }                                                                                                                  \
    void TerrainData_set_##property(ScriptingObjectPtr self, type value)                                               \
    {                                                                                                                  \
        if (TerrainData* data = DataOf(self))                                                                          \
            data->GetDetailDatabase().setter(value);                                                                   \
    }
SORVI_DETAIL_VALUE(float, wavingGrassStrength, GetWavingGrassStrength, SetWavingGrassStrength)
SORVI_DETAIL_VALUE(float, wavingGrassAmount, GetWavingGrassAmount, SetWavingGrassAmount)
SORVI_DETAIL_VALUE(float, wavingGrassSpeed, GetWavingGrassSpeed, SetWavingGrassSpeed)
#undef SORVI_DETAIL_VALUE

void TerrainData_INTERNAL_get_wavingGrassTint(ScriptingObjectPtr self, ColorRGBA* value)
{
    TerrainData* data = DataOf(self);
    *value = data != nullptr ? data->GetDetailDatabase().GetWavingGrassTint() : ColorRGBA();
}

void TerrainData_INTERNAL_set_wavingGrassTint(ScriptingObjectPtr self, const ColorRGBA* value)
{
    if (TerrainData* data = DataOf(self))
        data->GetDetailDatabase().SetWavingGrassTint(*value);
}

void TerrainData_Internal_SetDetailResolution(ScriptingObjectPtr self, int32_t patchCount, int32_t resolutionPerPatch)
{
    if (TerrainData* data = DataOf(self))
        data->GetDetailDatabase().SetDetailResolution(patchCount, resolutionPerPatch);
}

// Width, height and resolution are one value: patches x samples per patch.
int32_t TerrainData_get_detailResolution(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? data->GetDetailDatabase().GetResolution() : 0;
}

int32_t TerrainData_get_detailResolutionPerPatch(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? data->GetDetailDatabase().GetPatchSamples() : 0;
}

void TerrainData_ResetDirtyDetails(ScriptingObjectPtr self)
{
    if (TerrainData* data = DataOf(self))
        data->GetDetailDatabase().ResetDirtyDetails();
}

void TerrainData_RefreshPrototypes(ScriptingObjectPtr self)
{
    if (TerrainData* data = DataOf(self))
        data->RefreshPrototypes();
}

ScriptingArrayPtr TerrainData_get_detailPrototypes(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? PrototypesToScript<DetailPrototype>(data->GetDetailDatabase().GetDetailPrototypes(),
                                                                 GetTerrainScriptClasses().detailPrototype)
                           : nullptr;
}

void TerrainData_set_detailPrototypes(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    TerrainData* data = DataOf(self);
    if (data == nullptr)
        return;
    // Start from the stored records: the lightmap factor stays as it is.
    const auto& stored = data->GetDetailDatabase().GetDetailPrototypes();
    std::vector<DetailPrototype> prototypes(stored.begin(), stored.end());
    if (PrototypesFromScript(array, prototypes))
        data->GetDetailDatabase().SetDetailPrototypes(prototypes);
}

ScriptingArrayPtr TerrainData_GetSupportedLayers(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width,
                                                 int32_t height)
{
    TerrainData* data = DataOf(self);
    if (data == nullptr || !HasDetailResolution(data->GetDetailDatabase()))
        return nullptr;
    const DetailDatabase& details = data->GetDetailDatabase();
    std::vector<int> layers(details.GetDetailPrototypes().size() + 1);
    const int count = details.GetSupportedLayers(x, y, width, height, layers.data());
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->Int32 : nullptr, uintptr_t(count));
    for (int i = 0; array != nullptr && i < count; ++i)
        *static_cast<int32_t*>(ScriptingArrayElementPtr(array, uintptr_t(i), sizeof(int32_t))) = layers[size_t(i)];
    return array;
}

ScriptingArrayPtr TerrainData_GetDetailLayer(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width,
                                             int32_t height, int32_t layer)
{
    TerrainData* data = DataOf(self);
    if (data == nullptr || !HasDetailResolution(data->GetDetailDatabase()) || !ValidRectangle(x, y, width, height))
        return nullptr;
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array =
        ScriptingArrayNew2D(cache != nullptr ? cache->Int32 : nullptr, uintptr_t(height), uintptr_t(width));
    if (array != nullptr && width > 0 && height > 0)
        data->GetDetailDatabase().GetDetailLayer(
            x, y, width, height, layer, static_cast<int*>(ScriptingArrayElementPtr(array, 0, sizeof(int32_t))));
    return array;
}

void TerrainData_Internal_SetDetailLayer(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height,
                                         int32_t layer, ScriptingArrayPtr values)
{
    TerrainData* data = DataOf(self);
    if (data == nullptr || RaiseNullReferenceIfNull(values) || !HasDetailResolution(data->GetDetailDatabase()))
        return;
    if (!ValidRectangle(x, y, width, height) || ScriptingArrayLength(values) < uintptr_t(width) * uintptr_t(height))
    {
        RaiseArgumentException("%s", "Invalid argument for SetDetailLayer");
        return;
    }
    if (width > 0 && height > 0)
        data->GetDetailDatabase().SetDetailLayer(
            x, y, width, height, layer, static_cast<const int*>(ScriptingArrayElementPtr(values, 0, sizeof(int32_t))));
}

ScriptingArrayPtr TerrainData_get_treeInstances(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    const ScriptingClassPtr klass = GetTerrainScriptClasses().treeInstance;
    if (data == nullptr || klass == nullptr || !GetTerrainScriptClasses().treeInstanceLayoutMatches)
        return nullptr;
    const auto& trees = data->GetTreeInstances();
    ScriptingArrayPtr array = ScriptingArrayNew(klass, trees.size());
    if (array != nullptr && !trees.empty())
        std::copy(trees.begin(), trees.end(),
                  static_cast<TreeInstance*>(ScriptingArrayElementPtr(array, 0, sizeof(TreeInstance))));
    return array;
}

void TerrainData_set_treeInstances(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    TerrainData* data = DataOf(self);
    if (data == nullptr)
        return;
    if (array == nullptr)
    {
        RaiseNullReferenceExceptionFormat("(null)");
        return;
    }
    // A managed record of another layout is not read at all.
    if (!GetTerrainScriptClasses().treeInstanceLayoutMatches)
        return;
    const size_t count = ScriptingArrayLength(array);
    std::vector<TreeInstance> trees(count);
    if (count > 0)
    {
        const auto* first = static_cast<const TreeInstance*>(ScriptingArrayElementPtr(array, 0, sizeof(TreeInstance)));
        std::copy(first, first + count, trees.begin());
    }
    data->GetTreeDatabase().SetTreeInstances(trees);
}

namespace
{
bool TreeIndexInRange(TerrainData& data, int32_t index)
{
    if (index >= 0 && size_t(index) < data.GetTreeInstances().size())
        return true;
    RaiseOutOfRangeException("index");
    return false;
}
} // namespace

void TerrainData_INTERNAL_CALL_GetTreeInstance(ScriptingObjectPtr self, int32_t index, TreeInstance* out)
{
    TerrainData* data = DataOf(self);
    if (data != nullptr && TreeIndexInRange(*data, index))
        *out = data->GetTreeInstances()[size_t(index)];
}

void TerrainData_INTERNAL_CALL_SetTreeInstance(ScriptingObjectPtr self, int32_t index, const TreeInstance* instance)
{
    TerrainData* data = DataOf(self);
    if (data == nullptr || !TreeIndexInRange(*data, index))
        return;
    const TreeInstance& old = data->GetTreeInstances()[size_t(index)];
    if (instance->index != old.index)
    {
        RaiseArgumentException("%s", "Cannot change the tree prototype.");
        return;
    }
    if (instance->position.x != old.position.x || instance->position.y != old.position.y ||
        instance->position.z != old.position.z)
    {
        RaiseArgumentException("%s", "Cannot change the tree position.");
        return;
    }
    data->GetTreeDatabase().SetTreeInstance(index, *instance);
}

ScriptingArrayPtr TerrainData_get_treePrototypes(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr
               ? PrototypesToScript<TreePrototype>(data->GetTreePrototypes(), GetTerrainScriptClasses().treePrototype)
               : nullptr;
}

void TerrainData_set_treePrototypes(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    TerrainData* data = DataOf(self);
    std::vector<TreePrototype> prototypes;
    if (data != nullptr && PrototypesFromScript(array, prototypes))
        data->GetTreeDatabase().SetTreePrototypes(prototypes);
}

void TerrainData_RemoveTreePrototype(ScriptingObjectPtr self, int32_t index)
{
    if (TerrainData* data = DataOf(self))
        data->RemoveTreePrototype(index);
}

void TerrainData_RecalculateTreePositions(ScriptingObjectPtr self)
{
    if (TerrainData* data = DataOf(self))
        data->RecalculateTreePositions();
}

void TerrainData_RemoveDetailPrototype(ScriptingObjectPtr self, int32_t index)
{
    (void)index;
    if (DataOf(self) != nullptr)
        ErrorString("only implemented in editor");
}

bool TerrainData_NeedUpgradeScaledTreePrototypes(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr && data->NeedUpgradeScaledTreePrototypes();
}

void TerrainData_UpgradeScaledTreePrototype(ScriptingObjectPtr self)
{
    if (TerrainData* data = DataOf(self))
        data->UpgradeScaledTreePrototype();
}

int32_t TerrainData_get_alphamapLayers(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? data->GetSplatDatabase().GetLayerCount() : 0;
}

int32_t TerrainData_get_treeInstanceCount(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? int32_t(data->GetTreeInstances().size()) : 0;
}

// float[height, width, layers] of splat weights.
ScriptingArrayPtr TerrainData_GetAlphamaps(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height)
{
    TerrainData* data = DataOf(self);
    if (data == nullptr)
        return nullptr;
    if (!ValidRectangle(x, y, width, height))
    {
        RaiseArgumentException("%s", "Invalid argument for GetAlphaMaps");
        return nullptr;
    }
    SplatDatabase& splats = data->GetSplatDatabase();
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew3D(cache != nullptr ? cache->Single : nullptr, uintptr_t(height),
                                                  uintptr_t(width), uintptr_t(splats.GetLayerCount()));
    if (array != nullptr && width > 0 && height > 0 && splats.GetLayerCount() > 0)
        splats.GetAlphamaps(x, y, width, height,
                            static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float))));
    return array;
}

void TerrainData_Internal_SetAlphamaps(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height,
                                       ScriptingArrayPtr values)
{
    TerrainData* data = DataOf(self);
    if (data == nullptr || RaiseNullReferenceIfNull(values))
        return;
    SplatDatabase& splats = data->GetSplatDatabase();
    if (!ValidRectangle(x, y, width, height) ||
        ScriptingArrayLength(values) < uintptr_t(width) * uintptr_t(height) * uintptr_t(splats.GetLayerCount()))
    {
        RaiseArgumentException("%s", "Invalid argument for SetAlphaMaps");
        return;
    }
    if (width > 0 && height > 0 && splats.GetLayerCount() > 0)
        splats.SetAlphamaps(x, y, width, height,
                            static_cast<const float*>(ScriptingArrayElementPtr(values, 0, sizeof(float))));
}

float TerrainData_GetAlphamapResolutionInternal(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? float(data->GetSplatDatabase().GetAlphamapResolution()) : 0.0f;
}

// Resolutions of the splat database behind its setters.
#define SORVI_SPLAT_RESOLUTION(property, getter, setter)                                                               \
    int32_t TerrainData_get_##property(ScriptingObjectPtr self)                                                        \
    {                                                                                                                  \
        TerrainData* data = DataOf(self);                                                                              \
        return data != nullptr ? data->GetSplatDatabase().getter() : 0;                                                \
    }                                                                                                                  \
    void TerrainData_set_##property(ScriptingObjectPtr self, int32_t value)                                            \
    {                                                                                                                  \
        if (TerrainData* data = DataOf(self))                                                                          \
            data->GetSplatDatabase().setter(value);                                                                    \
    }
SORVI_SPLAT_RESOLUTION(Internal_alphamapResolution, GetAlphamapResolution, SetAlphamapResolution)
SORVI_SPLAT_RESOLUTION(Internal_baseMapResolution, GetBaseMapResolution, SetBaseMapResolution)
#undef SORVI_SPLAT_RESOLUTION

void TerrainData_RecalculateBasemapIfDirty(ScriptingObjectPtr self)
{
    if (TerrainData* data = DataOf(self))
        data->GetSplatDatabase().RecalculateBasemapIfDirty();
}

// Only marking is possible: the base map is rebuilt from the weights.
void TerrainData_SetBasemapDirty(ScriptingObjectPtr self, bool dirty)
{
    TerrainData* data = DataOf(self);
    if (data != nullptr && dirty)
        data->GetSplatDatabase().MarkBaseMapDirty();
}

ScriptingObjectPtr TerrainData_GetAlphamapTexture(ScriptingObjectPtr self, int32_t index)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? GetScriptingWrapper(data->GetSplatDatabase().GetAlphamapTexture(index)) : nullptr;
}

int32_t TerrainData_get_alphamapTextureCount(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? data->GetSplatDatabase().GetAlphaTextureCount() : 0;
}

ScriptingArrayPtr TerrainData_get_splatPrototypes(ScriptingObjectPtr self)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? PrototypesToScript<SplatPrototype>(data->GetSplatDatabase().GetSplatPrototypes(),
                                                                GetTerrainScriptClasses().splatPrototype)
                           : nullptr;
}

void TerrainData_set_splatPrototypes(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    TerrainData* data = DataOf(self);
    std::vector<SplatPrototype> prototypes;
    if (data != nullptr && PrototypesFromScript(array, prototypes))
        data->GetSplatDatabase().SetSplatPrototypes(prototypes);
}

bool TerrainData_AddTree(ScriptingObjectPtr self, const TreeInstance* instance)
{
    TerrainData* data = DataOf(self);
    return data != nullptr && data->AddTree(*instance);
}

int32_t TerrainData_INTERNAL_CALL_RemoveTrees(ScriptingObjectPtr self, const Vector2f* position, float radius,
                                              int32_t prototypeIndex)
{
    TerrainData* data = DataOf(self);
    return data != nullptr ? data->GetTreeDatabase().RemoveTrees(*position, radius, prototypeIndex) : 0;
}

namespace
{
// clang-format off
#define SORVI_TERRAIN_DATA_BINDINGS(X)                                                                                 \
    X(Internal_GetMaximumResolution, Internal_GetMaximumResolution)                                                    \
    X(Internal_GetMinimumDetailResolutionPerPatch, Internal_GetMinimumDetailResolutionPerPatch)                        \
    X(Internal_GetMaximumDetailResolutionPerPatch, Internal_GetMaximumDetailResolutionPerPatch)                        \
    X(Internal_GetMaximumDetailPatchCount, Internal_GetMaximumDetailPatchCount)                                        \
    X(Internal_GetMaximumAlphamapResolution, Internal_GetMaximumAlphamapResolution)                                    \
    X(Internal_GetMaximumBaseMapResolution, Internal_GetMaximumBaseMapResolution)                                      \
    X(Internal_GetMinimumAlphamapResolution, Internal_GetMinimumAlphamapResolution)                                    \
    X(Internal_GetMinimumBaseMapResolution, Internal_GetMinimumBaseMapResolution)                                      \
    X(Internal_Create, Internal_Create) X(HasUser, HasUser) X(AddUser, AddUser) X(RemoveUser, RemoveUser)              \
    X(get_heightmapWidth, get_heightmapWidth) X(get_heightmapHeight, get_heightmapHeight)                              \
    X(get_Internal_heightmapResolution, get_Internal_heightmapResolution)                                              \
    X(set_Internal_heightmapResolution, set_Internal_heightmapResolution)                                              \
    X(INTERNAL_get_heightmapScale, INTERNAL_get_heightmapScale) X(INTERNAL_get_size, INTERNAL_get_size)                \
    X(INTERNAL_set_size, INTERNAL_set_size) X(INTERNAL_get_bounds, INTERNAL_get_bounds)                                \
    X(get_thickness, get_thickness) X(set_thickness, set_thickness)                                                    \
    X(GetHeight, GetHeight) X(GetInterpolatedHeight, GetInterpolatedHeight) X(GetHeights, GetHeights)                  \
    X(Internal_SetHeights, Internal_SetHeights) X(Internal_SetHeightsDelayLOD, Internal_SetHeightsDelayLOD)            \
    X(GetSteepness, GetSteepness) X(INTERNAL_CALL_GetInterpolatedNormal, INTERNAL_CALL_GetInterpolatedNormal)          \
    X(GetAdjustedSize, GetAdjustedSize)                                                                                \
    X(get_wavingGrassStrength, get_wavingGrassStrength) X(set_wavingGrassStrength, set_wavingGrassStrength)            \
    X(get_wavingGrassAmount, get_wavingGrassAmount) X(set_wavingGrassAmount, set_wavingGrassAmount)                    \
    X(get_wavingGrassSpeed, get_wavingGrassSpeed) X(set_wavingGrassSpeed, set_wavingGrassSpeed)                        \
    X(INTERNAL_get_wavingGrassTint, INTERNAL_get_wavingGrassTint)                                                      \
    X(INTERNAL_set_wavingGrassTint, INTERNAL_set_wavingGrassTint)                                                      \
    X(Internal_SetDetailResolution, Internal_SetDetailResolution)                                                      \
    X(get_detailWidth, get_detailResolution) X(get_detailHeight, get_detailResolution)                                 \
    X(get_detailResolution, get_detailResolution) X(get_detailResolutionPerPatch, get_detailResolutionPerPatch)        \
    X(ResetDirtyDetails, ResetDirtyDetails) X(RefreshPrototypes, RefreshPrototypes)                                    \
    X(get_detailPrototypes, get_detailPrototypes) X(set_detailPrototypes, set_detailPrototypes)                        \
    X(GetSupportedLayers, GetSupportedLayers) X(GetDetailLayer, GetDetailLayer)                                        \
    X(Internal_SetDetailLayer, Internal_SetDetailLayer)                                                                \
    X(get_treeInstances, get_treeInstances) X(set_treeInstances, set_treeInstances)                                    \
    X(INTERNAL_CALL_GetTreeInstance, INTERNAL_CALL_GetTreeInstance)                                                    \
    X(INTERNAL_CALL_SetTreeInstance, INTERNAL_CALL_SetTreeInstance)                                                    \
    X(get_treeInstanceCount, get_treeInstanceCount)                                                                    \
    X(get_treePrototypes, get_treePrototypes) X(set_treePrototypes, set_treePrototypes)                                \
    X(RemoveTreePrototype, RemoveTreePrototype) X(RecalculateTreePositions, RecalculateTreePositions)                  \
    X(RemoveDetailPrototype, RemoveDetailPrototype)                                                                    \
    X(NeedUpgradeScaledTreePrototypes, NeedUpgradeScaledTreePrototypes)                                                \
    X(UpgradeScaledTreePrototype, UpgradeScaledTreePrototype)                                                          \
    X(get_alphamapLayers, get_alphamapLayers) X(GetAlphamaps, GetAlphamaps)                                            \
    X(Internal_SetAlphamaps, Internal_SetAlphamaps)                                                                    \
    X(GetAlphamapResolutionInternal, GetAlphamapResolutionInternal)                                                    \
    X(get_Internal_alphamapResolution, get_Internal_alphamapResolution)                                                \
    X(set_Internal_alphamapResolution, set_Internal_alphamapResolution)                                                \
    X(get_Internal_baseMapResolution, get_Internal_baseMapResolution)                                                  \
    X(set_Internal_baseMapResolution, set_Internal_baseMapResolution)                                                  \
    X(RecalculateBasemapIfDirty, RecalculateBasemapIfDirty) X(SetBasemapDirty, SetBasemapDirty)                        \
    X(GetAlphamapTexture, GetAlphamapTexture) X(get_alphamapTextureCount, get_alphamapTextureCount)                    \
    X(get_splatPrototypes, get_splatPrototypes) X(set_splatPrototypes, set_splatPrototypes)                            \
    X(AddTree, AddTree) X(INTERNAL_CALL_RemoveTrees, INTERNAL_CALL_RemoveTrees)
// clang-format on
#define SORVI_TERRAIN_DATA_NAME(member, function) "SorviEngine.TerrainData::" #member,
#define SORVI_TERRAIN_DATA_FUNCTION(member, function) reinterpret_cast<const void*>(&TerrainData_##function),
const char* const kNames[] = {SORVI_TERRAIN_DATA_BINDINGS(SORVI_TERRAIN_DATA_NAME) nullptr};
const void* const kFunctions[] = {SORVI_TERRAIN_DATA_BINDINGS(SORVI_TERRAIN_DATA_FUNCTION) nullptr};
#undef SORVI_TERRAIN_DATA_NAME
#undef SORVI_TERRAIN_DATA_FUNCTION
static_assert(std::size(kNames) == std::size(kFunctions));
static_assert(std::size(kNames) == 78 + 1, "78 TerrainData calls");
} // namespace

void RegisterTerrainDataBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}

const char* const* GetTerrainDataBindingNames()
{
    return kNames;
}
