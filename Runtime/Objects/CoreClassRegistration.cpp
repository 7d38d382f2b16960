/*
 * Fills a type registry with the engine's core classes by running registration functions that
 * other code has stored beforehand. The functions wait in process-wide state: an array with one
 * slot per CoreClass value, a single pointer for the blit texture and a table for modules. While
 * registration is being recorded, a store also leaves an undo that puts the old state back.
 * RegisterCoreClasses then walks the slots in enum order, asks the registry by persistent id
 * whether a class is already there, runs the modules last and logs what is still absent. Providers
 * therefore have to be in place before that call.
 */
#include "Runtime/Objects/CoreClassRegistration.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Registry/RegistrationJournal.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// Indexed directly by CoreClass, so the rows must keep the order of the enum; a row out of place
// would pair a provider with another class's id. The order is not base first: Behaviour is slot 2
// while its base Component is slot 76, so a provider can run before the one of its base class.
const CoreClassInfo kCoreClasses[kCoreClassCount] = {
    {"AssetBundle", 142, "NamedObject", false},
    {"AssetBundleManifest", 290, "NamedObject", false},
    {"Behaviour", 8, "Component", true},
    {"BillboardAsset", 226, "NamedObject", false},
    {"BillboardRenderer", 227, "Renderer", false},
    {"BuildSettings", 141, "GlobalGameManager", false},
    {"Camera", 20, "Behaviour", false},
    {"ComputeShader", 72, "NamedObject", false},
    {"Cubemap", 89, "Texture2D", false},
    {"CustomRenderTexture", 86, "RenderTexture", false},
    {"CubemapArray", 188, "Texture", false},
    {"CGProgram", 109, "TextAsset", false},
    {"DelayedCallManager", 98, "GlobalGameManager", false},
    {"EditorExtension", 18, "Object", true},
    {"Flare", 121, "NamedObject", false},
    {"FlareLayer", 124, "Behaviour", false},
    {"GameObject", 1, "EditorExtension", false},
    {"GameManager", 9, "Object", true},
    {"GlobalGameManager", 6, "GameManager", true},
    {"GraphicsSettings", 30, "GlobalGameManager", false},
    {"GUIElement", 133, "Behaviour", true},
    {"GUILayer", 92, "Behaviour", false},
    {"GUITexture", 131, "GUIElement", false},
    {"Halo", 122, "Behaviour", false},
    {"HaloLayer", 125, "Behaviour", false},
    {"InputManager", 13, "GlobalGameManager", false},
    {"LensFlare", 123, "Behaviour", false},
    {"LevelGameManager", 3, "GameManager", true},
    {"Light", 108, "Behaviour", false},
    {"LightProbeGroup", 220, "Behaviour", false},
    {"LightProbeProxyVolume", 259, "Behaviour", false},
    {"LightProbes", 258, "NamedObject", false},
    {"LightmapSettings", 157, "LevelGameManager", false},
    {"LineRenderer", 120, "Renderer", false},
    {"LODGroup", 205, "Component", false},
    {"Material", 21, "NamedObject", false},
    {"Mesh", 43, "NamedObject", false},
    {"MeshFilter", 33, "Component", false},
    {"MeshRenderer", 23, "Renderer", false},
    {"NamedObject", 130, "EditorExtension", true},
    {"OcclusionArea", 192, "Component", false},
    {"OcclusionCullingData", 363, "NamedObject", false},
    {"OcclusionPortal", 41, "Component", false},
    {"PlayerSettings", 129, "GlobalGameManager", false},
    {"PreloadData", 150, "NamedObject", false},
    {"ProceduralMaterial", 185, "Material", false},
    {"ProceduralTexture", 186, "Texture", false},
    {"Projector", 119, "Behaviour", false},
    {"ReflectionProbe", 215, "Behaviour", false},
    {"Renderer", 25, "Component", true},
    {"RenderSettings", 104, "LevelGameManager", false},
    {"RenderTexture", 84, "Texture", false},
    {"ResourceManager", 147, "GlobalGameManager", false},
    {"RuntimeInitializeOnLoadManager", 300, "GlobalGameManager", false},
    {"ScriptMapper", 94, "GlobalGameManager", false},
    {"Shader", 48, "NamedObject", false},
    {"ShaderVariantCollection", 200, "NamedObject", false},
    {"SkinnedMeshRenderer", 137, "Renderer", false},
    {"Skybox", 45, "Behaviour", false},
    {"SparseTexture", 171, "Texture", false},
    {"SpeedTreeWindAsset", 228, "NamedObject", false},
    {"SortingGroup", 210, "Behaviour", false},
    {"SpriteRenderer", 212, "Renderer", false},
    {"Sprite", 213, "NamedObject", false},
    {"SubstanceArchive", 184, "NamedObject", false},
    {"TagManager", 78, "GlobalGameManager", false},
    {"TimeManager", 5, "GlobalGameManager", false},
    {"TextAsset", 49, "NamedObject", false},
    {"Texture", 27, "NamedObject", true},
    {"Texture2D", 28, "Texture", false},
    {"Texture2DArray", 187, "Texture", false},
    {"Texture3D", 117, "Texture", false},
    {"TrailRenderer", 96, "Renderer", false},
    {"Transform", 4, "Component", false},
    {"QualitySettings", 47, "GlobalGameManager", false},
    {"WindZone", 182, "Behaviour", false},
    {"Component", 2, "EditorExtension", false},
    {"RectTransform", 224, "Transform", false},
    {"MonoBehaviour", 114, "Behaviour", false},
    {"MonoManager", 116, "GlobalGameManager", false},
    {"MonoScript", 115, "TextAsset", false},
    {"MasterServerInterface", 155, "GlobalGameManager", false},
    {"NetworkManager", 149, "GlobalGameManager", false},
    {"NetworkView", 148, "Behaviour", false},
};

// Zero-initialised: the areas' registration functions fill the slots.
ClassRegistrationFunction s_Providers[kCoreClassCount];
// Kept apart from the slots because this class has no CoreClass value.
ClassRegistrationFunction s_LowerResBlitTexture;
// constinit makes the table ready before any dynamic initialiser runs, so static initialisers
// elsewhere can add to it in any order and no later construction wipes their entries.
constinit ModuleRegistrationTable s_Modules;
// One flag for the process, not one per registry. A module function added after the run that sets
// it is stored, but RegisterCoreClasses does not call it.
bool s_ModulesRegistered;

// Asks about the class itself and not about its slot, so a class that another class's function
// registered counts as present.
bool AlreadyRegistered(const TypeRegistry& registry, int32_t persistentId)
{
    return registry.FindByPersistentTypeID(persistentId) != nullptr;
}
} // namespace

// The index is not range checked: the argument must be a real class, below kCoreClassCount. The
// reference points into a constant table and stays valid for the whole run.
const CoreClassInfo& GetCoreClassInfo(CoreClass which)
{
    return kCoreClasses[which];
}

// The object model's own classes.
void ProvideObjectModelClasses()
{
    // The order of these calls has no effect on the registration order, which follows the slot
    // numbers.
    ProvideCoreClassRegistration(kCoreClassBehaviour, &Behaviour::RegisterType);
    ProvideCoreClassRegistration(kCoreClassDelayedCallManager, &DelayedCallManager::RegisterType);
    ProvideCoreClassRegistration(kCoreClassEditorExtension, &EditorExtension::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassGameObject, &GameObject::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassGameManager, &GameManager::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassNamedObject, &NamedObject::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassTagManager, &TagManager::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassTextAsset, &TextAsset::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassTransform, &Transform::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassComponent, &Component::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassRectTransform, &RectTransform::RegisterClass);
}

void ProvideCoreClassRegistration(CoreClass which, ClassRegistrationFunction function)
{
    // An enum variable can hold a value outside the slots, for instance after a cast from an
    // integer; such a value is ignored without a message.
    if (which < 0 || which >= kCoreClassCount)
        return;
    // The undo captures the old pointer now, before the store below replaces it. It restores
    // whatever the slot held, be it null or an earlier provider.
    if (IsRecordingRegistration())
        RecordRegistrationUndo([which, previous = s_Providers[which]] { s_Providers[which] = previous; });
    // The last provider wins; null empties the slot again.
    s_Providers[which] = function;
}

// Tells whether the slot is filled, not whether the class is registered. GlobalGameManager, which
// GameManager's function registers, can have an empty slot and still be in the registry.
bool HasCoreClassRegistration(CoreClass which)
{
    return which >= 0 && which < kCoreClassCount && s_Providers[which] != nullptr;
}

void ProvideLowerResBlitTextureRegistration(ClassRegistrationFunction function)
{
    // Same order as for the slots: capture the previous pointer first, then overwrite it.
    if (IsRecordingRegistration())
        RecordRegistrationUndo([previous = s_LowerResBlitTexture] { s_LowerResBlitTexture = previous; });
    s_LowerResBlitTexture = function;
}

bool ModuleRegistrationTable::Add(ClassRegistrationFunction function)
{
    if (function == nullptr)
        return false;
    // Entries occupy indices 0 to 63, so the 65th function is the first to be refused.
    if (m_Count >= kCapacity)
    {
        LogMessage(FormatString("Module class registration failed: the table holds %d modules, so this module's "
                                "classes will not be registered",
                                kCapacity)
                       .CStr(),
                   0, __FILE__, __LINE__, kLogModeErrorEntry);
        return false;
    }
    // Duplicates are not looked for; a function added twice runs twice.
    m_Functions[m_Count++] = function;
    return true;
}

void ModuleRegistrationTable::RemoveLast(ClassRegistrationFunction function)
{
    // Searching from the end takes out the newest entry when a function was added more than once,
    // which is the one an undo has to reverse.
    for (int i = m_Count - 1; i >= 0; --i)
        if (m_Functions[i] == function)
        {
            // Later entries move down by one, so the run order of the rest is kept: removing A
            // from A, B, A, C leaves A, B, C.
            for (int j = i + 1; j < m_Count; ++j)
                m_Functions[j - 1] = m_Functions[j];
            m_Functions[--m_Count] = nullptr;
            return;
        }
}

void ModuleRegistrationTable::RunAll(TypeRegistry& registry) const
{
    // The count is read again on each round, so a function that adds another to this table while
    // running gets it run in the same pass.
    for (int i = 0; i < m_Count; ++i)
        m_Functions[i](registry);
}

void AddModuleClassRegistration(ClassRegistrationFunction function)
{
    // The undo is recorded only for an entry that really went in. After a refused Add, RemoveLast
    // could otherwise take out an earlier entry of the same function.
    if (s_Modules.Add(function) && IsRecordingRegistration())
        RecordRegistrationUndo([function] { s_Modules.RemoveLast(function); });
}

int ReportMissingCoreClasses(const TypeRegistry& registry)
{
    int missing = 0;
    for (int i = 0; i < kCoreClassCount; ++i)
    {
        const CoreClassInfo& info = kCoreClasses[i];
        if (AlreadyRegistered(registry, info.persistentId))
            continue;
        ++missing;
        // The reason depends on this class's own slot alone. A class that relies on another
        // class's function is reported as having no provider, even if that other function did run.
        const char* why =
            s_Providers[i] == nullptr ? "no provider filled its slot" : "its provider did not register it";
        ErrorString(FormatString("Core class %s (slot %d, persistent type id %d) is not registered: %s", info.className,
                                 i, info.persistentId, why));
    }
    return missing;
}

void RegisterCoreClasses(TypeRegistry& registry)
{
    // One type stands for the whole set: when it is found, the built-in types are taken as
    // registered.
    if (!AlreadyRegistered(registry, 100000)) // "int", the first built-in value type
        RegisterBuiltinNonObjectTypes();
    for (int i = 0; i < kCoreClassCount; ++i)
    {
        // The registry is asked right before each call and not once up front, because a function
        // that ran earlier in this loop may have registered this class too.
        if (s_Providers[i] != nullptr && !AlreadyRegistered(registry, kCoreClasses[i].persistentId))
            s_Providers[i](registry);
    }
    if (s_LowerResBlitTexture != nullptr && !AlreadyRegistered(registry, kLowerResBlitTexturePersistentID))
        s_LowerResBlitTexture(registry);
    if (!s_ModulesRegistered)
    {
        // Set before the modules run, so a module function that calls back into
        // RegisterCoreClasses does not start the module pass again.
        s_ModulesRegistered = true;
        s_Modules.RunAll(registry);
    }
    // The count is dropped: absent classes are logged, but the caller gets no failure result.
    ReportMissingCoreClasses(registry);
}
