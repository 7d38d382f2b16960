// The script calls of the terrain component ("SorviEngine.Terrain::..."),
// its extension for realtime global illumination and the tree component:
// drawing settings, lightmaps, height samples, single trees, neighbours, the
// splat property block and the terrain manager's list and factory.

#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "modules/Terrain/TerrainBindings.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TerrainDatabases.h"
#include "Runtime/Landscape/Terrain/TerrainManager.h"
#include "Runtime/Landscape/Terrain/Tree.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Lighting/ReflectionProbe.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "modules/Terrain/TerrainDataBindings.h"
#include "modules/Terrain/TerrainScriptClasses.h"

// The script's TreeInstance is copied whole in both directions.
static_assert(sizeof(TreeInstance) == 40, "TreeInstance crosses as ten 32-bit words");

namespace
{
// Lets scripts read and drive the native terrain and tree components. Two parallel, null-ended
// tables, built from the same macro lists, pair a script name with a native function, and they
// must be registered before scripts can make these calls. A call arrives with a managed wrapper,
// which is turned into the native object; the function then forwards to that object, converting
// where the two sides differ, as with indices, colours and arrays. When no native object comes
// back, a call gives a fallback value or does nothing. The tables are constant, and terrain state
// stays in the component.
constexpr int kMaxLightmapIndex = 65535;

// The result can be null, so callers test it before use and choose their own fallback.
Terrain* TerrainOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<Terrain>(self);
}

// Object references are handed to the terrain as instance IDs, so the setters below need not fetch
// the native object behind an argument.
int32_t IdOf(ScriptingObjectPtr wrapper)
{
    return ScriptingObjectToInstanceID(wrapper);
}

// A stored 16-bit index; 0xFFFF reads as -1.
int32_t ReadLightmapIndex(uint16_t stored)
{
    return stored == 0xFFFFu ? -1 : int32_t(stored);
}

// -1 (any negative) clears; above the largest index stores -1 with an error.
int StoredLightmapIndex(int32_t index)
{
    // Every negative value ends up the same: -7 is stored as 0xFFFF and reads back as -1.
    if (index < 0)
        return 0xFFFF;
    if (index > kMaxLightmapIndex)
    {
        // An oversized index is replaced as a whole, not cut to 16 bits. 70000 is stored as
        // 0xFFFF, where cutting would have given 4464, a valid-looking index of some other
        // lightmap.
        ErrorString(FormatString("Lightmap index must be less than %d", kMaxLightmapIndex));
        return 0xFFFF;
    }
    return index;
}

// The script's ReflectionProbeBlendInfo: the probe's wrapper and its weight.
struct ScriptBlendInfo
{
    // This struct is laid over the elements of a managed array, so field order and size must match
    // the script's struct. With 64-bit pointers an element takes 16 bytes: 8 for the reference, 4
    // for the weight and 4 of padding.
    void* probe;
    float weight;
};
} // namespace

// Plain fields of the component: read and written as they are.
#define SORVI_TERRAIN_FIELD(type, property, member)                                                                    \
    type Terrain_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        const Terrain* terrain = TerrainOf(self);                                                                      \
        return terrain != nullptr ? type(terrain->member) : type();                                                    \
    }                                                                                                                  \
    void Terrain_set_##property(ScriptingObjectPtr self, type value)                                                   \
    {                                                                                                                  \
        if (Terrain* terrain = TerrainOf(self))                                                                        \
            terrain->member = decltype(terrain->member)(value);                                                        \
    }
// Each use defines a pair, here Terrain_get_treeDistance and Terrain_set_treeDistance, and the
// binding list further down refers to them by these names. Values are cast to the member's own
// type on writing and back to the script's type on reading, with no range check. Without a terrain
// the getter returns zero or false and the setter drops the value.
SORVI_TERRAIN_FIELD(float, treeDistance, m_TreeDistance)
SORVI_TERRAIN_FIELD(float, treeBillboardDistance, m_TreeBillboardDistance)
SORVI_TERRAIN_FIELD(float, treeCrossFadeLength, m_TreeCrossFadeLength)
SORVI_TERRAIN_FIELD(int32_t, treeMaximumFullLODCount, m_TreeMaximumFullLODCount)
SORVI_TERRAIN_FIELD(float, detailObjectDistance, m_DetailObjectDistance)
SORVI_TERRAIN_FIELD(float, heightmapPixelError, m_HeightmapPixelError)
SORVI_TERRAIN_FIELD(int32_t, heightmapMaximumLOD, m_HeightmapMaximumLOD)
SORVI_TERRAIN_FIELD(float, basemapDistance, m_SplatMapDistance)
SORVI_TERRAIN_FIELD(bool, castShadows, m_CastShadows)
SORVI_TERRAIN_FIELD(int32_t, reflectionProbeUsage, m_ReflectionProbeUsage)
SORVI_TERRAIN_FIELD(bool, drawHeightmap, m_DrawHeightmap)
SORVI_TERRAIN_FIELD(bool, drawTreesAndFoliage, m_DrawTreesAndFoliage)
SORVI_TERRAIN_FIELD(bool, collectDetailPatches, m_CollectDetailPatches)
SORVI_TERRAIN_FIELD(int32_t, editorRenderFlags, m_RenderFlags)
#undef SORVI_TERRAIN_FIELD

// Fields behind the component's own getters and setters.
#define SORVI_TERRAIN_ACCESSOR(type, property, getter, setter)                                                         \
    type Terrain_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        const Terrain* terrain = TerrainOf(self);                                                                      \
        return terrain != nullptr ? type(terrain->getter()) : type();                                                  \
    }                                                                                                                  \
    void Terrain_set_##property(ScriptingObjectPtr self, type value)                                                   \
    {                                                                                                                  \
        if (Terrain* terrain = TerrainOf(self))                                                                        \
            terrain->setter(value);                                                                                    \
    }
SORVI_TERRAIN_ACCESSOR(float, detailObjectDensity, GetDetailObjectDensity, SetDetailObjectDensity)
SORVI_TERRAIN_ACCESSOR(int32_t, materialType, GetMaterialType, SetMaterialType)
SORVI_TERRAIN_ACCESSOR(float, legacyShininess, GetLegacyShininess, SetLegacyShininess)
#undef SORVI_TERRAIN_ACCESSOR

// Both script names reach the referenced data, loaded when needed.
ScriptingObjectPtr Terrain_get_terrainData(ScriptingObjectPtr self)
{
    // The terrain holds a reference, not the data itself, so reading goes from instance ID to
    // native object to script wrapper.
    const Terrain* terrain = TerrainOf(self);
    return terrain != nullptr
               ? GetScriptingWrapper(ResolveOrLoadInstanceID(terrain->GetTerrainDataReference().GetInstanceID()))
               : nullptr;
}

// Only the ID is passed on; the data object is neither loaded nor checked for its type here.
void Terrain_set_terrainData(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    if (Terrain* terrain = TerrainOf(self))
        terrain->SetTerrainData(PPtr<TerrainData>::FromInstanceID(IdOf(data)));
}

// Unlike the terrain data, the material comes straight from the component's getter, with no
// resolve step in this function.
ScriptingObjectPtr Terrain_get_materialTemplate(ScriptingObjectPtr self)
{
    const Terrain* terrain = TerrainOf(self);
    return terrain != nullptr ? GetScriptingWrapper(terrain->GetMaterialTemplate()) : nullptr;
}

// As with the terrain data, the material is assigned by instance ID alone.
void Terrain_set_materialTemplate(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    if (Terrain* terrain = TerrainOf(self))
        terrain->SetMaterialTemplate(PPtr<Material>::FromInstanceID(IdOf(material)));
}

// A result of -1 has two meanings: the terrain has no lightmap, or there is no terrain behind the
// wrapper.
int32_t Terrain_get_lightmapIndex(ScriptingObjectPtr self)
{
    const Terrain* terrain = TerrainOf(self);
    return terrain != nullptr ? ReadLightmapIndex(terrain->GetLightmapIndex()) : -1;
}

void Terrain_set_lightmapIndex(ScriptingObjectPtr self, int32_t index)
{
    // Conversion comes before the store, so the component is never handed a negative index, only 0
    // to 0xFFFF.
    if (Terrain* terrain = TerrainOf(self))
        terrain->SetLightmapIndex(StoredLightmapIndex(index));
}

// The realtime index uses the same 16-bit encoding as the other lightmap index but is a separate
// value, so setting one leaves the other to its own setter.
int32_t Terrain_get_realtimeLightmapIndex(ScriptingObjectPtr self)
{
    const Terrain* terrain = TerrainOf(self);
    return terrain != nullptr ? ReadLightmapIndex(terrain->GetRealtimeLightmapIndex()) : -1;
}

void Terrain_set_realtimeLightmapIndex(ScriptingObjectPtr self, int32_t index)
{
    if (Terrain* terrain = TerrainOf(self))
        terrain->SetRealtimeLightmapIndex(StoredLightmapIndex(index));
}

void Terrain_INTERNAL_get_lightmapScaleOffset(ScriptingObjectPtr self, Vector4f* value)
{
    // The output is written even without a terrain. The fallback is scale (1, 1) and offset (0,
    // 0), which maps a coordinate such as (0.3, 0.7) to itself.
    const Terrain* terrain = TerrainOf(self);
    *value = terrain != nullptr ? terrain->GetLightmapScaleOffset() : Vector4f(1, 1, 0, 0);
}

// The vector crosses by pointer and is copied into the component during the call or not read at
// all when there is no terrain.
void Terrain_INTERNAL_set_lightmapScaleOffset(ScriptingObjectPtr self, const Vector4f* value)
{
    if (Terrain* terrain = TerrainOf(self))
        terrain->SetLightmapScaleOffset(*value);
}

void Terrain_INTERNAL_get_realtimeLightmapScaleOffset(ScriptingObjectPtr self, Vector4f* value)
{
    // Same identity fallback as for the other lightmap, so a script can apply the result without
    // testing it.
    const Terrain* terrain = TerrainOf(self);
    *value = terrain != nullptr ? terrain->GetRealtimeLightmapScaleOffset() : Vector4f(1, 1, 0, 0);
}

void Terrain_INTERNAL_set_realtimeLightmapScaleOffset(ScriptingObjectPtr self, const Vector4f* value)
{
    if (Terrain* terrain = TerrainOf(self))
        terrain->SetRealtimeLightmapScaleOffset(*value);
}

// Fills the caller's list in place instead of returning a new one. The list is resized to the
// number of probes found, then each element is written directly into its array.
void Terrain_GetClosestReflectionProbesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    const Terrain* terrain = TerrainOf(self);
    if (terrain == nullptr)
        return;
    // The terrain is checked first, so a null list raises this exception only when there is a
    // terrain to query.
    if (list == nullptr)
    {
        RaiseArgumentNullException("result");
        // Leaving here keeps the null list away from the resize below.
        return;
    }
    std::vector<ReflectionProbeBlendInfo> closest;
    const ReflectionProbeRegistry* registry = GetReflectionProbeRegistry();
    // With no registry or a usage of 0 the vector stays empty. The code still goes on to the
    // resize, so entries from an earlier query do not remain in the list.
    if (registry != nullptr && terrain->m_ReflectionProbeUsage != 0)
        closest = registry->GetClosestProbes(terrain->GetWorldBounds(), nullptr, terrain->m_ReflectionProbeUsage);
    // The element class is needed for the list's array, whose elements must be the script's own
    // struct type.
    ScriptingClassPtr infoClass =
        GetScriptingType("SorviEngine.dll", "SorviEngine.Rendering", "ReflectionProbeBlendInfo");
    ScriptingArrayPtr items = ResizeScriptingList(list, infoClass, closest.size());
    // The null test belongs to the loop condition because the resize may yield no array; then
    // nothing is written.
    for (size_t i = 0; items != nullptr && i < closest.size(); ++i)
    {
        // The explicit element size sets the stride through the array, so a wrong struct size
        // would misplace every element after the first.
        auto* element = static_cast<ScriptBlendInfo*>(ScriptingArrayElementPtr(items, i, int(sizeof(ScriptBlendInfo))));
        // The probe is a managed reference inside a managed array, so it is stored through the
        // runtime's call, which lets the garbage collector track it. The weight is a plain number
        // and can be assigned directly.
        ScriptingStoreReference(&element->probe, GetScriptingWrapper(closest[i].probe));
        element->weight = closest[i].weight;
    }
}

// Four bytes; a channel reads as byte / 255.
void Terrain_INTERNAL_get_legacySpecular(ScriptingObjectPtr self, ColorRGBA* value)
{
    const Terrain* terrain = TerrainOf(self);
    // Without a terrain a default colour goes through the same conversion, so the output is
    // written in either case. A stored 128 reads as about 0.502.
    const ColorRGBA32 stored = terrain != nullptr ? terrain->GetLegacySpecular() : ColorRGBA32();
    *value = ColorRGBA(float(stored.r) / 255.0f, float(stored.g) / 255.0f, float(stored.b) / 255.0f,
                       float(stored.a) / 255.0f);
}

void Terrain_INTERNAL_set_legacySpecular(ScriptingObjectPtr self, const ColorRGBA* value)
{
    Terrain* terrain = TerrainOf(self);
    if (terrain == nullptr)
        return;
    // Clamping keeps the product within a byte, since converting an out-of-range float to uint8_t
    // is undefined in C++. Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.5, cut to 255. A round trip may therefore shift a channel slightly, as 0.5 comes
    // back as about 0.502.
    const auto toByte = [](float channel) { return uint8_t(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f); };
    ColorRGBA32 stored;
    stored.r = toByte(value->r);
    stored.g = toByte(value->g);
    stored.b = toByte(value->b);
    stored.a = toByte(value->a);
    // All four channels are gathered first, so the component gets one complete colour in a single
    // call.
    terrain->SetLegacySpecular(stored);
}

float Terrain_INTERNAL_CALL_SampleHeight(ScriptingObjectPtr self, const Vector3f* worldPosition)
{
    const Terrain* terrain = TerrainOf(self);
    // Zero is also a possible height, so a script cannot tell a missing terrain from the number
    // alone.
    return terrain != nullptr ? terrain->SampleHeight(*worldPosition) : 0.0f;
}

void Terrain_ApplyDelayedHeightmapModification(ScriptingObjectPtr self)
{
    if (Terrain* terrain = TerrainOf(self))
        terrain->ApplyDelayedHeightmapModification();
}

// The script's struct is read in place as a native TreeInstance. That works only while both sides
// agree on the 40-byte layout, so a field added to one must be added to the other.
void Terrain_INTERNAL_CALL_AddTreeInstance(ScriptingObjectPtr self, const TreeInstance* instance)
{
    if (Terrain* terrain = TerrainOf(self))
        terrain->AddTreeInstance(*instance);
}

void Terrain_SetNeighbors(ScriptingObjectPtr self, ScriptingObjectPtr left, ScriptingObjectPtr top,
                          ScriptingObjectPtr right, ScriptingObjectPtr bottom)
{
    // The order left, top, right, bottom must be kept from the script through to the component.
    // All four are plain integers here, so the compiler would not notice two of them swapped.
    if (Terrain* terrain = TerrainOf(self))
        terrain->SetNeighbors(IdOf(left), IdOf(top), IdOf(right), IdOf(bottom));
}

// The 0 returned without a terrain is a value the setter below would replace.
float Terrain_get_treeLODBiasMultiplier(ScriptingObjectPtr self)
{
    const Terrain* terrain = TerrainOf(self);
    return terrain != nullptr ? terrain->GetTreeLODBiasMultiplier() : 0.0f;
}

void Terrain_set_treeLODBiasMultiplier(ScriptingObjectPtr self, float multiplier)
{
    Terrain* terrain = TerrainOf(self);
    if (terrain == nullptr)
        return;
    // Zero and negative values are replaced, not refused: -2 becomes 0.001. Small positive values
    // pass unchanged, so 0.0005 is stored as it is and ends up below the replacement value.
    if (multiplier <= 0.0f)
    {
        // The terrain goes along with the message so that the warning is tied to the object
        // concerned.
        WarningStringObject("treeLODBiasMultiplier must be greater than 0. Clamp to 0.001.", terrain);
        multiplier = 0.001f;
    }
    terrain->SetTreeLODBiasMultiplier(multiplier);
}

void Terrain_INTERNAL_CALL_GetPosition(ScriptingObjectPtr self, Vector3f* position)
{
    // The position is written in both cases, so the script's vector always holds a defined value
    // after the call.
    const Terrain* terrain = TerrainOf(self);
    *position = terrain != nullptr ? terrain->GetPosition() : Vector3f(0, 0, 0);
}

void Terrain_Flush(ScriptingObjectPtr self)
{
    if (Terrain* terrain = TerrainOf(self))
        terrain->Flush();
}

// Radius and prototype index are forwarded unchecked, so how special or out-of-range values are
// treated is up to the component.
void Terrain_INTERNAL_CALL_RemoveTrees(ScriptingObjectPtr self, const Vector2f* position, float radius,
                                       int32_t prototypeIndex)
{
    if (Terrain* terrain = TerrainOf(self))
        terrain->RemoveTrees(*position, radius, prototypeIndex);
}

void Terrain_SetSplatMaterialPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr block)
{
    // A null block is a legal argument here and reaches the component as a null sheet, whereas the
    // getter below raises an exception for it.
    if (Terrain* terrain = TerrainOf(self))
        terrain->SetSplatMaterialPropertyBlock(block != nullptr ? ManagedRecordOf<PropertyValueSheet>(block) : nullptr);
}

// Copies the terrain's block into one the script supplies, so the script must create the block
// before calling.
void Terrain_Internal_GetSplatMaterialPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr block)
{
    const Terrain* terrain = TerrainOf(self);
    if (terrain == nullptr)
        return;
    // One null test covers two cases: no block was passed, or the block has no native sheet behind
    // it.
    PropertyValueSheet* sheet = block != nullptr ? ManagedRecordOf<PropertyValueSheet>(block) : nullptr;
    if (sheet == nullptr)
    {
        RaiseNullReferenceExceptionFormat("GetRef");
        return;
    }
    // The component takes the sheet by reference, which is why a null one has to be turned away
    // above.
    terrain->GetSplatMaterialPropertyBlock(*sheet);
}

ScriptingObjectPtr Terrain_get_activeTerrain()
{
    const TerrainManager* manager = GetTerrainManager();
    // A missing manager gives null, which a script sees as having no active terrain.
    return manager != nullptr ? GetScriptingWrapper(manager->GetFirstActiveTerrain()) : nullptr;
}

ScriptingArrayPtr Terrain_get_activeTerrains()
{
    const TerrainManager* manager = GetTerrainManager();
    const ScriptingClassPtr terrainClass = GetTerrainScriptClasses().terrain;
    // Without the element class no typed array can be made, so the result is null. A missing
    // manager is milder: the count is 0 and the script gets an empty array.
    if (terrainClass == nullptr)
        return nullptr;
    const size_t count = manager != nullptr ? manager->GetActiveTerrains().Size() : 0;
    ScriptingArrayPtr array = ScriptingArrayNew(terrainClass, count);
    // The array is sized from a count taken once, while the list is read again for each element,
    // so the active terrains must not change during the loop.
    for (size_t i = 0; array != nullptr && i < count; ++i)
        ScriptingArraySetRef(array, i, GetScriptingWrapper(manager->GetActiveTerrains()[i]));
    return array;
}

ScriptingObjectPtr Terrain_CreateTerrainGameObject(ScriptingObjectPtr data)
{
    // Creation goes through the terrain module's interface slot, and an empty slot gives null
    // instead of an object.
    TerrainInterface* terrains = GetTerrainInterface();
    if (terrains == nullptr)
        return nullptr;
    return GetScriptingWrapper(terrains->CreateTerrainGameObject(ScriptingObjectGetNativeObject(data)));
}

// Queues the terrain chunks under the rectangle for a new meta-pass render.
void TerrainExtensions_INTERNAL_CALL_UpdateGIMaterialsForTerrain(ScriptingObjectPtr terrain, const Vector4f* uvBounds)
{
    Terrain* native = TerrainOf(terrain);
    EnlightenRuntimeManager* manager = GetGIManager();
    // Three things must be present: the terrain, the lighting manager and the bounds. If one is
    // missing the request is dropped without a message. The manager gets the terrain's instance
    // ID, not a pointer.
    if (native != nullptr && manager != nullptr && uvBounds != nullptr)
        manager->UpdateGIMaterialsForTerrain(native->GetInstanceID(), *uvBounds);
}

// The player's Tree component names a wind asset and no data object.
ScriptingObjectPtr Tree_get_data(ScriptingObjectPtr self)
{
    // The result is dropped on purpose: the lookup is made for its check of the wrapper, and the
    // answer is null either way.
    NativeObjectOrRaise<Tree>(self);
    return nullptr;
}

// Assignments are ignored, so reading the property after setting it still gives null. The function
// must exist because the binding table takes its address.
void Tree_set_data(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    (void)self, (void)data;
}

bool Tree_get_hasSpeedTreeWind(ScriptingObjectPtr self)
{
    const Tree* tree = NativeObjectOrRaise<Tree>(self);
    // A missing tree reads as having no wind, and the short circuit keeps the null pointer from
    // being used.
    return tree != nullptr && tree->HasSpeedTreeWind();
}

namespace
{
// clang-format off
#define SORVI_TERRAIN_BINDINGS(X)                                                                                      \
    X(get_terrainData, get_terrainData) X(set_terrainData, set_terrainData)                                            \
    X(GetTerrainDataInternal, get_terrainData)                                                                         \
    X(get_treeDistance, get_treeDistance) X(set_treeDistance, set_treeDistance)                                        \
    X(get_treeBillboardDistance, get_treeBillboardDistance) X(set_treeBillboardDistance, set_treeBillboardDistance)    \
    X(get_treeCrossFadeLength, get_treeCrossFadeLength) X(set_treeCrossFadeLength, set_treeCrossFadeLength)            \
    X(get_treeMaximumFullLODCount, get_treeMaximumFullLODCount)                                                        \
    X(set_treeMaximumFullLODCount, set_treeMaximumFullLODCount)                                                        \
    X(get_detailObjectDistance, get_detailObjectDistance) X(set_detailObjectDistance, set_detailObjectDistance)        \
    X(get_detailObjectDensity, get_detailObjectDensity) X(set_detailObjectDensity, set_detailObjectDensity)            \
    X(get_heightmapPixelError, get_heightmapPixelError) X(set_heightmapPixelError, set_heightmapPixelError)            \
    X(get_heightmapMaximumLOD, get_heightmapMaximumLOD) X(set_heightmapMaximumLOD, set_heightmapMaximumLOD)            \
    X(get_basemapDistance, get_basemapDistance) X(set_basemapDistance, set_basemapDistance)                            \
    X(get_lightmapIndex, get_lightmapIndex) X(set_lightmapIndex, set_lightmapIndex)                                    \
    X(get_realtimeLightmapIndex, get_realtimeLightmapIndex) X(set_realtimeLightmapIndex, set_realtimeLightmapIndex)    \
    X(INTERNAL_get_lightmapScaleOffset, INTERNAL_get_lightmapScaleOffset)                                              \
    X(INTERNAL_set_lightmapScaleOffset, INTERNAL_set_lightmapScaleOffset)                                              \
    X(INTERNAL_get_realtimeLightmapScaleOffset, INTERNAL_get_realtimeLightmapScaleOffset)                              \
    X(INTERNAL_set_realtimeLightmapScaleOffset, INTERNAL_set_realtimeLightmapScaleOffset)                              \
    X(get_castShadows, get_castShadows) X(set_castShadows, set_castShadows)                                            \
    X(get_reflectionProbeUsage, get_reflectionProbeUsage) X(set_reflectionProbeUsage, set_reflectionProbeUsage)        \
    X(GetClosestReflectionProbesInternal, GetClosestReflectionProbesInternal)                                          \
    X(get_materialType, get_materialType) X(set_materialType, set_materialType)                                        \
    X(get_materialTemplate, get_materialTemplate) X(set_materialTemplate, set_materialTemplate)                        \
    X(INTERNAL_get_legacySpecular, INTERNAL_get_legacySpecular)                                                        \
    X(INTERNAL_set_legacySpecular, INTERNAL_set_legacySpecular)                                                        \
    X(get_legacyShininess, get_legacyShininess) X(set_legacyShininess, set_legacyShininess)                            \
    X(get_drawHeightmap, get_drawHeightmap) X(set_drawHeightmap, set_drawHeightmap)                                    \
    X(get_drawTreesAndFoliage, get_drawTreesAndFoliage) X(set_drawTreesAndFoliage, set_drawTreesAndFoliage)            \
    X(INTERNAL_CALL_SampleHeight, INTERNAL_CALL_SampleHeight)                                                          \
    X(ApplyDelayedHeightmapModification, ApplyDelayedHeightmapModification)                                            \
    X(INTERNAL_CALL_AddTreeInstance, INTERNAL_CALL_AddTreeInstance) X(SetNeighbors, SetNeighbors)                      \
    X(get_treeLODBiasMultiplier, get_treeLODBiasMultiplier) X(set_treeLODBiasMultiplier, set_treeLODBiasMultiplier)    \
    X(get_collectDetailPatches, get_collectDetailPatches) X(set_collectDetailPatches, set_collectDetailPatches)        \
    X(get_editorRenderFlags, get_editorRenderFlags) X(set_editorRenderFlags, set_editorRenderFlags)                    \
    X(INTERNAL_CALL_GetPosition, INTERNAL_CALL_GetPosition) X(Flush, Flush)                                            \
    X(INTERNAL_CALL_RemoveTrees, INTERNAL_CALL_RemoveTrees)                                                            \
    X(SetSplatMaterialPropertyBlock, SetSplatMaterialPropertyBlock)                                                    \
    X(Internal_GetSplatMaterialPropertyBlock, Internal_GetSplatMaterialPropertyBlock)                                  \
    X(get_activeTerrain, get_activeTerrain) X(get_activeTerrains, get_activeTerrains)                                  \
    X(CreateTerrainGameObject, CreateTerrainGameObject)
// One argument is enough here because script name and function name agree. The terrain list takes
// two, since GetTerrainDataInternal and get_terrainData share one function.
#define SORVI_TREE_BINDINGS(X) X(get_data) X(set_data) X(get_hasSpeedTreeWind)
// clang-format on
#define SORVI_TERRAIN_NAME(member, function) "SorviEngine.Terrain::" #member,
// The cast erases the function's type, so the compiler cannot compare a signature with the
// script's declaration. Parameters and return type have to be kept in step by hand.
#define SORVI_TERRAIN_FUNCTION(member, function) reinterpret_cast<const void*>(&Terrain_##function),
// The member is turned into text and joined to the prefix, so get_data becomes
// "SorviEngine.Tree::get_data".
#define SORVI_TREE_NAME(member) "SorviEngine.Tree::" #member,
// Pastes the member onto Tree_, so an entry in the list without a matching function fails to
// compile.
#define SORVI_TREE_FUNCTION(member) reinterpret_cast<const void*>(&Tree_##member),
// The component's table: Terrain, TerrainExtensions, then Tree.
const char* const kNames[] = {
    SORVI_TERRAIN_BINDINGS(
        SORVI_TERRAIN_NAME) "SorviEngine.TerrainExtensions::INTERNAL_CALL_UpdateGIMaterialsForTerrain",
    SORVI_TREE_BINDINGS(SORVI_TREE_NAME) nullptr};
// Entry i here belongs to entry i of the names. Both expand the same lists in the same order, and
// only the TerrainExtensions call between them is written by hand in each table. The closing
// nullptr matches the one that ends the names.
const void* const kFunctions[] = {SORVI_TERRAIN_BINDINGS(SORVI_TERRAIN_FUNCTION) reinterpret_cast<const void*>(
                                      &TerrainExtensions_INTERNAL_CALL_UpdateGIMaterialsForTerrain),
                                  SORVI_TREE_BINDINGS(SORVI_TREE_FUNCTION) nullptr};
#undef SORVI_TERRAIN_NAME
#undef SORVI_TERRAIN_FUNCTION
#undef SORVI_TREE_NAME
#undef SORVI_TREE_FUNCTION
// Guards against an entry added to one table alone. It compares lengths only, so two entries in
// the wrong order would still pass.
static_assert(std::size(kNames) == std::size(kFunctions));
// The last 1 is the closing nullptr: 68 calls make 69 entries. Adding or removing a binding means
// changing the number here too.
static_assert(std::size(kNames) == 64 + 1 + 3 + 1, "64 Terrain, 1 TerrainExtensions and 3 Tree calls");
} // namespace

void RegisterTerrainComponentBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}

const char* const* GetTerrainComponentBindingNames()
{
    // No length is returned, so a caller has to stop at the closing nullptr. The table has static
    // storage and must not be freed.
    return kNames;
}

// Covers the whole module by registering the component's table and then the terrain data's calls,
// which have their own registration function.
void RegisterTerrainModuleBindings()
{
    RegisterTerrainComponentBindings();
    RegisterTerrainDataBindings();
}
