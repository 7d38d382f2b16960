#include "modules/Terrain/TerrainScriptClasses.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Landscape/Terrain/TerrainDatabases.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
constexpr const char* kAssembly = "SorviEngine.dll";
constexpr const char* kNamespace = "SorviEngine";

TerrainScriptClasses* s_Classes = nullptr;
bool s_CallbacksRegistered = false;

bool TreeInstanceLayoutMatches(ScriptingClassPtr klass)
{
    struct FieldAt
    {
        const char* name;
        size_t offset;
    };
    static constexpr FieldAt kFields[] = {
        {"position", offsetof(TreeInstance, position)},
        {"widthScale", offsetof(TreeInstance, widthScale)},
        {"heightScale", offsetof(TreeInstance, heightScale)},
        {"rotation", offsetof(TreeInstance, rotation)},
        {"color", offsetof(TreeInstance, color)},
        {"lightmapColor", offsetof(TreeInstance, lightmapColor)},
        {"prototypeIndex", offsetof(TreeInstance, index)},
        {"temporaryDistance", offsetof(TreeInstance, temporaryDistance)},
    };
    if (klass == nullptr || ScriptingClassArrayElementSize(klass) != int(sizeof(TreeInstance)))
        return false;
    for (const FieldAt& field : kFields)
    {
        ScriptingFieldPtr handle = ScriptingClassGetFieldFromName(klass, field.name);
        if (handle == nullptr || size_t(ScriptingFieldGetOffset(handle) - ScriptingObjectHeaderSize()) != field.offset)
            return false;
    }
    return true;
}
} // namespace

void TerrainScriptClasses::Fill()
{
    DeleteLabelledObject(s_Classes, kMemScriptManager);
    s_Classes = NewLabelledObject<TerrainScriptClasses>(kMemScriptManager);
    if (s_Classes == nullptr)
        return;
    TerrainScriptClasses& c = *s_Classes;
    c.detailPrototype = GetScriptingType(kAssembly, kNamespace, "DetailPrototype");
    c.splatPrototype = GetScriptingType(kAssembly, kNamespace, "SplatPrototype");
    c.terrain = GetScriptingType(kAssembly, kNamespace, "Terrain");
    c.createTerrainGameObject = GetScriptingMethod(kAssembly, kNamespace, "Terrain", "CreateTerrainGameObject");
    c.getTerrainDataInternal = GetScriptingMethodChecked(kAssembly, kNamespace, "Terrain", "GetTerrainDataInternal");
    c.getAlphamapResolutionInternal =
        GetScriptingMethodChecked(kAssembly, kNamespace, "TerrainData", "GetAlphamapResolutionInternal");
    c.treeInstance = GetScriptingType(kAssembly, kNamespace, "TreeInstance");
    c.treePrototype = GetScriptingType(kAssembly, kNamespace, "TreePrototype");
    c.treeInstanceLayoutMatches = TreeInstanceLayoutMatches(c.treeInstance);
}

void TerrainScriptClasses::Clear()
{
    DeleteLabelledObject(s_Classes, kMemScriptManager);
}

const TerrainScriptClasses& GetTerrainScriptClasses()
{
    if (s_Classes == nullptr)
    {
        TerrainScriptClasses::Fill();
        if (!s_CallbacksRegistered)
        {
            s_CallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&TerrainScriptClasses::Fill, &TerrainScriptClasses::Clear);
        }
    }
    static const TerrainScriptClasses s_None;
    return s_Classes != nullptr ? *s_Classes : s_None;
}

bool HasTerrainScriptClasses()
{
    return s_Classes != nullptr;
}
