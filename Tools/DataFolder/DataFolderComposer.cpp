// Composes a data folder from its description: the settings and managers, the
// scenes with their objects and assets, the built-in resources and the packed
// resource files.
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/DataFolder/ComposedClipRest.h"
#include "Tools/DataFolder/DataFolderComposerComponents.h"
#include "Tools/DataFolder/DataFolderParsing.h"
#include "Tools/DataFolder/DataFolderSceneAssets.h"
#include "Tools/DataFolder/DescriptionKeywords.h"
#include "Tools/DataFolder/GlobalAssetsComposer.h"
#include "Tools/DataFolder/ScriptClassNames.h"

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Mono/Runtime/AssemblyImageValidator.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Shell/Objects/AddComponent.h"

#include <set>
#include <unordered_map>

namespace fs = std::filesystem;
using namespace DataFolderParsing;
using namespace DataFolderComposing;

namespace
{
// An object as messages name it: its description line, when it came from
// one, and its name.
std::string ObjectPlace(const ComposedObject& object)
{
    const std::string name = "'" + object.name + "'";
    return object.line > 0 ? "line " + std::to_string(object.line) + ": " + name : name;
}

constexpr int32_t kForwardRenderingPath = 1;

// The tag an object gets: its own, or "MainCamera" for a "Main Camera" with
// a Camera and none of its own.
std::string EffectiveTag(const ComposedObject& object)
{
    if (!object.tag.empty())
        return object.tag;
    const bool camera =
        std::find(object.components.begin(), object.components.end(), "Camera") != object.components.end();
    return object.name == "Main Camera" && camera ? "MainCamera" : "Untagged";
}

// The id of one of the engine's own tags, or -1.
int32_t BuiltinTagID(const std::string& name)
{
    static const std::map<std::string, int32_t> builtins = []
    {
        std::map<std::string, int32_t> ids;
        TagManager* tags = Object::Produce<TagManager>();
        tags->Reset();
        for (int32_t id = 0; id < TagManager::kFirstUserTag; ++id)
            if (const String& tag = tags->TagName(id); !tag.Empty())
                ids[tag.CStr()] = id;
        DestroyObjectInstance(tags);
        return ids;
    }();
    const auto found = builtins.find(name);
    return found != builtins.end() ? found->second : -1;
}

// The tags the description's objects name that are not the engine's, in the
// order they first appear: the tag manager's user tags.
std::vector<std::string> ComposedUserTags(const DataFolderDescription& description)
{
    std::vector<std::string> tags;
    auto add = [&](const ComposedObject& object)
    {
        const std::string tag = EffectiveTag(object);
        if (BuiltinTagID(tag) < 0 && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(tag);
    };
    for (const ComposedScene& scene : description.scenes)
        for (const ComposedObject& object : scene.objects)
            add(object);
    for (const ComposedObject& object : description.networkPrefabObjects.objects)
        add(object);
    return tags;
}

int32_t ComposedTagID(const DataFolderDescription& description, const ComposedObject& object)
{
    const std::string tag = EffectiveTag(object);
    if (const int32_t builtin = BuiltinTagID(tag); builtin >= 0)
        return builtin;
    const std::vector<std::string> tags = ComposedUserTags(description);
    return TagManager::kFirstUserTag + int32_t(std::find(tags.begin(), tags.end(), tag) - tags.begin());
}

// The tag manager's sorting layers: the description's in order, "Default"
// (id 0) first when it is not among them, the others numbered from 1.
std::vector<SortingLayerEntry> ComposedSortingLayers(const DataFolderDescription& description)
{
    std::vector<SortingLayerEntry> layers;
    uint32_t nextID = 1;
    for (const std::string& name : description.sortingLayers)
        layers.push_back({String(name.c_str()), name == "Default" ? 0u : nextID++});
    return layers;
}

// The engine assembly, the reserved empty name, then the game's assemblies.
std::vector<String> AssemblyNames(const DataFolderDescription& description)
{
    std::vector<String> names = {String("SorviEngine.dll"), String()};
    for (const std::string& assembly : description.assemblies)
    {
        const std::string name = fs::path(assembly).filename().string();
        if (name != "SorviEngine.dll")
            names.push_back(String(name.c_str()));
    }
    return names;
}

bool Omitted(const DataFolderDescription& description, const char* className)
{
    return std::find(description.omittedManagers.begin(), description.omittedManagers.end(), className) !=
           description.omittedManagers.end();
}

// One class entry per method (the manager skips nothing for duplicates).
void FillRunOnLoadMethods(const DataFolderDescription& description, RuntimeInitializeOnLoadManager& manager)
{
    manager.m_AssemblyNames.push_back(String(description.scriptAssembly.c_str()));
    for (const ComposedRunOnLoadMethod& composed : description.runOnLoadMethods)
    {
        const int32_t index = static_cast<int32_t>(manager.m_ClassInfos.size());
        manager.m_NamespaceNames.push_back(String(composed.nameSpace.c_str()));
        RuntimeInitializeClassInfo info;
        info.m_NamespaceIndex = index;
        info.m_ClassName = composed.className.c_str();
        info.m_NumOfMethods = 1;
        info.m_MethodIndex = index;
        manager.m_ClassInfos.push_back(info);
        RuntimeInitializeMethodInfo method;
        method.m_ClassIndex = index;
        method.m_MethodName = composed.method.c_str();
        method.m_OrderNumber = index;
        manager.m_ClassMethodInfos.push_back(method);
        (composed.beforeSceneAwake ? manager.m_BeforeMethodExecutionOrders : manager.m_AfterMethodExecutionOrders)
            .PushBack(index);
    }
}

// prefabIDs: the local ids of the network prefab file's objects by name.
bool WriteManagers(const DataFolderDescription& description, const fs::path& folder,
                   const std::map<std::string, int64_t>& prefabIDs, const std::vector<ComposedResourceEntry>& resources,
                   std::string& error)
{
    FileComposer file;
    std::vector<Object*> made;
    // The engine's shaders found by name live in the built-in resource file:
    // unloaded stand-ins here, written as references into it.
    std::vector<Shader*> builtinShaders;
    auto addStandIns = [&](const BuiltinNamedShader* first, const BuiltinNamedShader* last)
    {
        for (const BuiltinNamedShader* named = first; named != last; ++named)
        {
            Shader* standIn = Object::Produce<Shader>();
            standIn->SetName(named->name);
            file.Writer().MapInstanceID(standIn->GetInstanceID(), kBuiltinResourceReference, named->localID);
            builtinShaders.push_back(standIn);
            made.push_back(standIn);
        }
    };
    addStandIns(std::begin(kBuiltinNamedShaders), std::end(kBuiltinNamedShaders));
    addStandIns(std::begin(kBuiltinGUIShaders), std::end(kBuiltinGUIShaders));
    addStandIns(std::begin(kBuiltinUIShaders), std::end(kBuiltinUIShaders));
    addStandIns(std::begin(kBuiltinGIDebugShaders), std::end(kBuiltinGIDebugShaders));
    // The described shaders live in the global assets file.
    const std::vector<Shader*> describedShaders = AddGlobalShaderReferences(description, file.Writer(), made);
    // The level managers are not stored here: each scene makes its own.
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        const TypeDescriptor* type = GlobalManagerSlots::GetSlotType(slot);
        if (type == nullptr || Omitted(description, GlobalManagerSlots::GetSlotClassName(slot)))
            continue;
        Object* manager = Object::ProduceFromType(type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        // A project's managers start from their defaults (a time scale of 1,
        // the default time steps...), not from zeroed fields.
        manager->Reset();
        if (PlayerSettings* settings = ObjectCast<PlayerSettings>(manager))
        {
            settings->companyName = description.company.c_str();
            settings->productName = description.product.c_str();
            settings->cloudProjectId = description.cloudProjectId.c_str();
            settings->m_ActiveColorSpace = description.activeColorSpace;
            settings->gpuSkinning = description.gpuSkinning;
            SplashScreenSettings& splash = settings->splashScreen;
            splash.m_ShowSorviSplashScreen = description.splashScreen;
            if (description.splashBackground.size() == 4)
            {
                const std::vector<float>& c = description.splashBackground;
                splash.m_SplashScreenBackgroundColor = ColorRGBA(c[0], c[1], c[2], c[3]);
                splash.m_SplashScreenOverlayOpacity = 0.0f;
            }
        }
        if (SorviConnectSettings* connect = ObjectCast<SorviConnectSettings>(manager))
        {
            connect->m_TestMode = description.connectTestMode;
            connect->m_TestConfigUrl = description.connectTestConfigUrl.c_str();
            connect->m_TestEventUrl = description.connectTestEventUrl.c_str();
            connect->m_CrashReportingSettings.m_Enabled = !description.crashReportUrl.empty();
            connect->m_CrashReportingSettings.m_EventUrl = description.crashReportUrl.c_str();
        }
        if (TagManager* tags = ObjectCast<TagManager>(manager))
        {
            const std::vector<std::string> userTags = ComposedUserTags(description);
            for (size_t i = 0; i < userTags.size(); ++i)
                tags->DefineTag(TagManager::kFirstUserTag + int32_t(i), userTags[i].c_str());
            tags->SetSortingLayers(ComposedSortingLayers(description));
        }
        ApplyComposedCluster(description.cluster, manager);
        ApplyComposedNetworkPrefabs(description.networkPrefabs, prefabIDs, manager, file.Writer(), made);
        ApplyComposedResources(resources, manager, file.Writer(), made);
        if (BuildSettings* build = ObjectCast<BuildSettings>(manager))
        {
            build->m_Version = "5.6.0b4";
            // A composed game is a release build: no development-build marker
            // (whose texture no built-in resource file carries).
            build->isDebugBuild = false;
            build->enableDynamicBatching = description.dynamicBatching;
            for (const ComposedScene& scene : description.scenes)
                build->scenes.push_back(String(scene.path.c_str()));
            // The shaders carry Vulkan programs when they could be compiled,
            // and the Direct3D programs lowered from them.
            for (int api : ComposedGraphicsApis(description.graphicsApis))
                build->m_GraphicsAPIs.PushBack(api);
            for (const std::string& device : description.enabledVRDevices)
                build->enabledVRDevices.push_back(String(device.c_str()));
        }
        if (AudioManager* audio = ObjectCast<AudioManager>(manager))
            audio->SetDisableAudio(description.disableAudio);
        if (TimeManager* time = ObjectCast<TimeManager>(manager); time != nullptr && description.maximumTimestep > 0)
            time->SetMaximumDeltaTime(description.maximumTimestep);
        QualitySettings* quality = ObjectCast<QualitySettings>(manager);
        if (quality != nullptr && description.vSyncCount >= 0)
            for (QualitySetting& level : quality->GetLevels())
                level.vSyncCount = description.vSyncCount;
        if (quality != nullptr && description.anisotropicTextures >= 0)
            for (QualitySetting& level : quality->GetLevels())
                level.anisotropicTextures = description.anisotropicTextures;
        if (quality != nullptr && description.realtimeReflectionProbes)
            for (QualitySetting& level : quality->GetLevels())
                level.realtimeReflectionProbes = true;
        if (quality != nullptr && description.shadowQuality)
            for (QualitySetting& level : quality->GetLevels())
            {
                level.shadows = 2;
                level.shadowResolution = description.shadowQuality->resolution;
                level.shadowProjection = description.shadowQuality->projection;
                level.shadowCascades = description.shadowQuality->cascades;
                level.shadowDistance = description.shadowQuality->distance;
            }
        if (MonoManager* scripting = ObjectCast<MonoManager>(manager))
            scripting->SetAssemblyNames(AssemblyNames(description));
        if (RuntimeInitializeOnLoadManager* runOnLoad = ObjectCast<RuntimeInitializeOnLoadManager>(manager))
            FillRunOnLoadMethods(description, *runOnLoad);
        // A new project's cameras render forward on every tier, and the
        // project carries the engine's shaders found by name.
        if (GraphicsSettings* graphics = ObjectCast<GraphicsSettings>(manager))
        {
            for (int tier = 0; tier < 3; ++tier)
            {
                graphics->GetTierSettings(tier).renderingPath = kForwardRenderingPath;
                graphics->GetTierSettings(tier).useCascadedShadowMaps = description.screenSpaceShadows;
                graphics->GetTierSettings(tier).useHDR = description.hdrRendering;
            }
            for (Shader* shader : builtinShaders)
            {
                graphics->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
                if (shader->GetName() == std::string(kHaloShaderName))
                    graphics->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = PPtr<Shader>(shader);
                if (shader->GetName() == std::string(kLensFlareShaderName))
                    graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader = PPtr<Shader>(shader);
                if (shader->GetName() == std::string(kScreenSpaceShadowsShaderName))
                    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader =
                        PPtr<Shader>(shader);
                for (auto [name, type] : {std::pair{kDeferredShadingShaderName, kBuiltinShaderDeferred},
                                          std::pair{kPrePassLightingShaderName, kBuiltinShaderLegacyDeferred},
                                          std::pair{kDeferredReflectionsShaderName, kBuiltinShaderDeferredReflections},
                                          std::pair{kMotionVectorsShaderName, kBuiltinShaderMotionVectors}})
                    if (shader->GetName() == std::string(name))
                        graphics->GetBuiltinShaderSettings(type).m_Shader = PPtr<Shader>(shader);
            }
            for (Shader* shader : describedShaders)
                graphics->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
            Material* spriteMaterial = Object::Produce<Material>();
            file.Writer().MapInstanceID(spriteMaterial->GetInstanceID(), kBuiltinResourceReference,
                                        kSpriteDefaultMaterialLocalID);
            made.push_back(spriteMaterial);
            graphics->SetSpritesDefaultMaterial(spriteMaterial);
            graphics->SetLightsUseLinearIntensity(description.lightsUseLinearIntensity);
            graphics->SetLightsUseCCT(description.lightsUseCCT);
        }
        if (ScriptMapper* mapper = ObjectCast<ScriptMapper>(manager))
        {
            for (Shader* shader : builtinShaders)
                mapper->AddShader(*shader);
            for (Shader* shader : describedShaders)
                mapper->AddShader(*shader);
        }
        file.Add(manager, slot + 1);
        const char* className = GlobalManagerSlots::GetSlotClassName(slot);
        if (std::find(description.brokenManagers.begin(), description.brokenManagers.end(), className) !=
            description.brokenManagers.end())
            file.Break(slot + 1);
        made.push_back(manager);
    }
    const bool ok = file.Write(folder / "globalgamemanagers", error);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroyObjectInstance(*it);
    return ok;
}

bool WritePreloadDataFile(const fs::path& path, std::string& error)
{
    FileComposer file;
    PreloadData* preload = Object::Produce<PreloadData>();
    file.Add(preload, 1);
    const bool ok = file.Write(path, error);
    DestroyObjectInstance(preload);
    return ok;
}

// The path of a transform from an ancestor, "" for the ancestor itself.
std::string PathFrom(const Transform& ancestor, const Transform& transform)
{
    std::string path;
    for (const Transform* t = &transform; t != nullptr && t != &ancestor; t = t->GetParent())
        path = path.empty() ? std::string(t->GetGameObject()->GetName())
                            : std::string(t->GetGameObject()->GetName()) + "/" + path;
    return path;
}

bool HasScriptAssembly(const DataFolderDescription& description)
{
    return std::any_of(description.assemblies.begin(), description.assemblies.end(),
                       [&](const std::string& assembly)
                       { return fs::path(assembly).filename() == description.scriptAssembly; });
}

// Calls f(object, script class) for every script of the objects of the
// network prefab file and of the scenes.
template <class F> void ForEachObjectScript(const DataFolderDescription& description, F&& f)
{
    std::vector<const std::vector<ComposedObject>*> lists = {&description.networkPrefabObjects.objects};
    for (const ComposedScene& scene : description.scenes)
        lists.push_back(&scene.objects);
    for (const std::vector<ComposedObject>* objects : lists)
        for (const ComposedObject& object : *objects)
            for (const std::string& script : object.scripts)
                f(object, script);
}

// Every script an object names is a class of the game's assembly, named
// with its namespace or by a name only one namespace has (fullNames receives
// the full name of each of those); without assemblies there is nothing to
// bind them to, which the composer program warns about.
bool CheckScriptClasses(const DataFolderDescription& description, std::map<std::string, std::string>& fullNames,
                        std::string& error)
{
    // Without the game's assembly there is nothing to check against (the
    // composer program says the folder has no scripts).
    if (!HasScriptAssembly(description))
        return true;
    std::vector<std::string> classes;
    for (const std::string& assembly : description.assemblies)
    {
        if (fs::path(assembly).filename() != description.scriptAssembly)
            continue;
        std::ifstream in(assembly, std::ios::binary);
        const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!ListAssemblyTypeNames(reinterpret_cast<const uint8_t*>(image.data()), image.size(), classes))
        {
            error = "cannot read the classes of " + assembly;
            return false;
        }
    }
    std::string missing;
    ForEachObjectScript(description,
                        [&](const ComposedObject& object, const std::string& script)
                        {
                            if (!missing.empty())
                                return;
                            const std::vector<std::string> found = FindScriptClasses(script, classes);
                            if (found.size() == 1)
                            {
                                if (found[0] != script)
                                    fullNames[script] = found[0];
                                return;
                            }
                            missing = ObjectPlace(object) + ": script class '" + script + "' is ";
                            if (found.empty())
                                missing += "not in " + description.scriptAssembly + " among the given assemblies";
                            else
                            {
                                missing += "in " + std::to_string(found.size()) + " namespaces (";
                                for (size_t i = 0; i < found.size(); ++i)
                                    missing += (i > 0 ? ", " : "") + found[i];
                                missing += "): name it with its namespace";
                            }
                        });
    if (!missing.empty())
        error = missing;
    return missing.empty();
}

// The description with each script an object names by its class's full name.
DataFolderDescription WithFullScriptNames(const DataFolderDescription& description,
                                          const std::map<std::string, std::string>& fullNames)
{
    DataFolderDescription named = description;
    std::vector<std::vector<ComposedObject>*> lists = {&named.networkPrefabObjects.objects};
    for (ComposedScene& scene : named.scenes)
        lists.push_back(&scene.objects);
    for (std::vector<ComposedObject>* objects : lists)
        for (ComposedObject& object : *objects)
            for (std::string& script : object.scripts)
                if (auto full = fullNames.find(script); full != fullNames.end())
                    script = full->second;
    return named;
}

// The fields of every script class the description's objects and state
// machines name, read from the game's assembly in the folder's Managed
// folder; none without that assembly.
bool ReadComposedScriptFields(const DataFolderDescription& description, const fs::path& folder,
                              ScriptFieldLayouts& layouts, std::string& error)
{
    if (!HasScriptAssembly(description))
        return true;
    std::vector<std::string> classes;
    const auto add = [&](const std::string& className)
    {
        if (std::find(classes.begin(), classes.end(), className) == classes.end())
            classes.push_back(className);
    };
    ForEachObjectScript(description, [&](const ComposedObject&, const std::string& script) { add(script); });
    for (const ComposedAnimatorController& controller : description.animatorControllers)
        for (const auto& [state, className] : controller.stateBehaviours)
            add(className);
    std::vector<std::string> names;
    for (const String& name : AssemblyNames(description))
        names.push_back(name.CStr());
    return ReadScriptFieldLayoutsOf(folder.string(), names, description.scriptAssembly, classes, layouts, error);
}

// Whether each object hangs, through the parents named before it, under an
// object with a Canvas: one pass in description order, each object from its
// parent's answer, so a deep chain costs its length.
std::vector<bool> ObjectsUnderCanvas(const ComposedScene& scene)
{
    std::unordered_map<std::string, size_t> firstNamed;
    for (size_t i = 0; i < scene.objects.size(); ++i)
        firstNamed.emplace(scene.objects[i].name, i);
    const auto hasCanvas = [](const ComposedObject& object)
    { return std::find(object.components.begin(), object.components.end(), "Canvas") != object.components.end(); };
    std::vector<bool> under(scene.objects.size(), false);
    for (size_t i = 0; i < scene.objects.size(); ++i)
    {
        // A parent named later (or a loop of names) is followed step by step.
        const ComposedObject* at = &scene.objects[i];
        for (size_t step = 0; step < scene.objects.size() && !at->parent.empty(); ++step)
        {
            const auto parent = firstNamed.find(at->parent);
            if (parent == firstNamed.end())
                break;
            const ComposedObject& object = scene.objects[parent->second];
            if (hasCanvas(object) || (parent->second < i && under[parent->second]))
            {
                under[i] = true;
                break;
            }
            if (parent->second < i)
                break;
            at = &object;
        }
    }
    return under;
}

// Whether any object of the scene lists a GUIText or a GUITexture.
bool SceneHasGUIElements(const ComposedScene& scene)
{
    return std::any_of(scene.objects.begin(), scene.objects.end(),
                       [](const ComposedObject& object)
                       {
                           return std::any_of(object.components.begin(), object.components.end(),
                                              [](const std::string& name)
                                              { return name == "GUIText" || name == "GUITexture"; });
                       });
}

// A plain transform at the origin, unrotated, of unit scale.
bool HasIdentityPose(const Transform& transform)
{
    const Vector3f position = transform.GetLocalPosition(), scale = transform.GetLocalScale();
    const Quaternionf rotation = transform.GetLocalRotation();
    return transform.GetType() == TypeOf<Transform>() && position == Vector3f(0, 0, 0) && scale == Vector3f(1, 1, 1) &&
           rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 1;
}

// The object with its components and one behaviour per script. Objects under
// a canvas lay out in its rectangle, so they get a RectTransform. A listed
// component that an earlier one already brought (a ParticleSystem its
// renderer) is taken as given, as is a required one the object has (a
// required Collider its BoxCollider). The object stands where it is
// described and, when its parent is made already, hangs under it before its
// components come: a component that looks up the hierarchy as it is added (a
// wheel its parent's Rigidbody) finds it as it will when the scene loads.
// underCanvas and guiElements come from ObjectsUnderCanvas and
// SceneHasGUIElements; parentWorldIsIdentity says the parent's world pose is
// exactly the identity (it and its ancestors have identity poses), so that an
// object with an identity pose keeps its local values under it without a
// walk up the parent's chain.
GameObject* MakeObject(const ComposedObject& description, bool underCanvas, bool guiElements,
                       const ScriptFieldLayouts* layouts, Transform* parent, bool parentWorldIsIdentity,
                       std::string& error)
{
    for (const std::string& component : description.components)
        if (GetTypeRegistry()->FindByName(component.c_str()) == nullptr)
        {
            error = ObjectPlace(description) + ": unknown component class '" + component + "'";
            return nullptr;
        }
    const char* const transform[] = {underCanvas ? "RectTransform" : "Transform", nullptr};
    GameObject* gameObject = CreateGameObjectFromList(description.name.c_str(), true, 0, transform);
    if (gameObject == nullptr)
    {
        error = "cannot make " + ObjectPlace(description);
        return nullptr;
    }
    const float kDegrees = 3.14159265358979323846f / 180.0f;
    const Vector3f angles(description.rotationDegrees[0] * kDegrees, description.rotationDegrees[1] * kDegrees,
                          description.rotationDegrees[2] * kDegrees);
    gameObject->GetTransform()->SetLocalPositionRotationScale(
        Vector3f(description.position[0], description.position[1], description.position[2]),
        EulerToQuaternion(angles, kOrderZXY),
        Vector3f(description.scale[0], description.scale[1], description.scale[2]));
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent,
                                              !(parentWorldIsIdentity && HasIdentityPose(*gameObject->GetTransform())));
    std::vector<std::string> names = description.components;
    // GUIText and GUITexture are drawn by the GUILayer of the cameras.
    const auto lists = [](const ComposedObject& object, const char* name)
    { return std::find(object.components.begin(), object.components.end(), name) != object.components.end(); };
    if (guiElements && lists(description, "Camera") && !lists(description, "GUILayer"))
        names.push_back("GUILayer");
    const size_t listed = names.size();
    const RequiredByScripts required = RequiredByScriptsOf(description, layouts);
    names.insert(names.end(), required.components.begin(), required.components.end());
    names.insert(names.end(), description.scripts.size() + required.scripts.size(), "MonoBehaviour");
    for (size_t i = 0; i < names.size(); ++i)
    {
        const TypeDescriptor* type = GetTypeRegistry()->FindByName(names[i].c_str());
        const bool listedBefore =
            std::find(names.begin(), names.begin() + long(i), names[i]) != names.begin() + long(i);
        if (!listedBefore && names[i] != "MonoBehaviour" && gameObject->FindComponentOfExactType(type) != nullptr)
            continue;
        if (i >= listed && names[i] != "MonoBehaviour" && type != nullptr &&
            gameObject->FindComponentOfType(type) != nullptr)
            continue;
        String failure;
        if (AddComponentByName(*gameObject, names[i].c_str(), &failure) == nullptr)
        {
            error = ObjectPlace(description) + ": " +
                    (failure.Empty() ? "cannot add '" + names[i] + "'" : std::string(failure.CStr()));
            DestroyObjectHierarchy(*gameObject);
            return nullptr;
        }
    }
    return gameObject;
}

// Objects asking for an avatar get one of their hierarchy; the skinned
// renderers below them name their bones by path from them, as an Animator
// finds them once the hierarchy is optimised away.
bool GiveAvatars(const ComposedScene& scene, const std::vector<GameObject*>& made, SceneAssets& assets,
                 std::string& error)
{
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        if (!scene.objects[i].avatar)
            continue;
        Animator* animator = made[i]->FindComponent<Animator>();
        if (animator == nullptr)
        {
            error = ObjectPlace(scene.objects[i]) + ": an avatar needs an Animator";
            return false;
        }
        Avatar* avatar = assets.MakeAvatar(*made[i], scene.objects[i].rootMotionBone, error);
        if (avatar == nullptr)
            return false;
        animator->SetAvatar(avatar);
        Transform& root = *made[i]->GetTransform();
        for (GameObject* gameObject : made)
        {
            auto* skinned = gameObject->FindComponent<SkinnedMeshRenderer>();
            Mesh* mesh = skinned != nullptr ? skinned->GetSharedMesh() : nullptr;
            if (mesh == nullptr || PathFrom(root, *gameObject->GetTransform()).empty() ||
                !gameObject->GetTransform()->IsChildOf(root))
                continue;
            DynamicArray<uint32_t>& hashes = mesh->GetBoneNameHashes();
            hashes.Clear();
            for (const PPtr<Transform>& bone : skinned->GetBones())
                hashes.PushBack(
                    bone.Resolve() != nullptr ? ComputeCRC32OfString(PathFrom(root, *bone.Resolve()).c_str()) : 0u);
            if (Transform* rootBone = skinned->GetRootBone())
                mesh->SetRootBoneNameHash(ComputeCRC32OfString(PathFrom(root, *rootBone).c_str()));
        }
    }
    return true;
}

// The scene's fog into its render settings.
void SetComposedFog(const ComposedFog& fog, RenderSettings& settings)
{
    settings.m_Fog = true;
    settings.m_FogMode = fog.mode;
    settings.m_FogColor = ColorRGBA(fog.color[0], fog.color[1], fog.color[2], fog.color[3]);
    settings.m_FogDensity = fog.density;
    settings.m_LinearFogStart = fog.start;
    settings.m_LinearFogEnd = fog.end;
}

// Whether the game object has a component for one entry of an object word's
// "sets" column: a class name (or a subclass of it), or one of the families.
bool HasComponentFor(const GameObject& gameObject, const std::string& entry)
{
    static const std::pair<const char*, std::vector<const char*>> kFamilies[] = {
        {"renderer", {"Renderer"}},
        {"any collider", {"Collider", "Collider2D"}},
        {"any 2D collider", {"Collider2D"}},
        {"joint", {"Joint", "Joint2D"}},
    };
    std::vector<const char*> classes = {entry.c_str()};
    for (const auto& [family, members] : kFamilies)
        if (entry == family)
            classes = members;
    bool known = false;
    for (const char* name : classes)
    {
        const TypeDescriptor* type = GetTypeRegistry()->FindByName(name);
        known = known || type != nullptr;
        for (size_t i = 0; type != nullptr && i < gameObject.GetComponentCount(); ++i)
            if (gameObject.GetComponentAtIndex(i)->GetType()->IsDerivedFrom(type))
                return true;
    }
    // A class this build does not have cannot be checked.
    return !known;
}

// An object word sets a field of a component: without that component on the
// object (listed, or required by one listed) the word does nothing, which the
// composer says with the object's line.
void WarnOfWordsWithoutComponents(const DataFolderDescription& folder, const ComposedObject& description,
                                  const GameObject& gameObject)
{
    static const char* const kAlwaysThere[] = {"Transform", "GameObject", "MonoBehaviour", "the object"};
    for (const std::string& word : description.words)
    {
        const ObjectWord* row = FindObjectWord(word);
        if (row == nullptr)
            continue;
        std::vector<std::string> entries;
        std::string sets = row->sets;
        for (size_t start = 0; start <= sets.size();)
        {
            const size_t comma = std::min(sets.find(", ", start), sets.size());
            entries.push_back(sets.substr(start, comma - start));
            start = comma + 2;
        }
        bool fits = false;
        for (const std::string& entry : entries)
            fits = fits ||
                   std::find(std::begin(kAlwaysThere), std::end(kAlwaysThere), entry) != std::end(kAlwaysThere) ||
                   HasComponentFor(gameObject, entry);
        if (const size_t last = sets.rfind(", "); last != std::string::npos)
            sets.replace(last, 2, " or ");
        const std::string warning = ObjectPlace(description) + ": '" + word + "' is for the " + sets +
                                    ", which the object does not have: it does nothing (name the component after "
                                    "'components')";
        std::vector<std::string>& warnings = folder.warnings;
        if (!fits && std::find(warnings.begin(), warnings.end(), warning) == warnings.end())
            warnings.push_back(warning);
    }
}

// The sorting layer and order a description gives an object's renderers and
// canvas. A renderer takes its layer by id against the tag manager the
// folder will hold, installed while it does; a canvas stores the id.
bool ApplyComposedSorting(const DataFolderDescription& folder, const ComposedObject& description,
                          GameObject& gameObject, std::string& error)
{
    if (description.sortingLayer.empty() && !description.sortingOrder)
        return true;
    const std::vector<SortingLayerEntry> layers = ComposedSortingLayers(folder);
    uint32_t layerID = 0;
    if (!description.sortingLayer.empty() && description.sortingLayer != "Default")
    {
        const auto found = std::find_if(layers.begin(), layers.end(),
                                        [&](const SortingLayerEntry& layer)
                                        { return layer.name == description.sortingLayer.c_str(); });
        if (found == layers.end())
        {
            error = ObjectPlace(description) + ": unknown sorting layer '" + description.sortingLayer +
                    "' (Default or one the 'sorting-layers' line names)";
            return false;
        }
        layerID = found->uniqueID;
    }
    TagManager* tags = Object::Produce<TagManager>();
    tags->Reset();
    tags->SetSortingLayers(layers);
    Object* const before = GlobalManagerSlots::GetManager(kTagManagerSlot);
    GlobalManagerSlots::SetManager(kTagManagerSlot, tags);
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (Renderer* renderer = ObjectCast<Renderer>(component))
        {
            if (!description.sortingLayer.empty())
                renderer->SetSortingLayerID(layerID);
            if (description.sortingOrder)
                renderer->SetSortingOrder(*description.sortingOrder);
        }
        else if (Canvas* canvas = ObjectCast<Canvas>(component))
        {
            if (!description.sortingLayer.empty())
                canvas->SetStoredSortingLayerID(int32_t(layerID));
            if (description.sortingOrder)
                canvas->SetSortingOrder(int16_t(*description.sortingOrder));
        }
    }
    GlobalManagerSlots::SetManager(kTagManagerSlot, before);
    DestroyObjectInstance(tags);
    return true;
}

// A child goes with its parent's hierarchy: the roots are taken before any goes.
void DestroyMadeObjects(const std::vector<GameObject*>& made)
{
    std::vector<GameObject*> roots;
    for (GameObject* gameObject : made)
        if (gameObject->GetTransform()->GetParent() == nullptr)
            roots.push_back(gameObject);
    for (GameObject* gameObject : roots)
        DestroyObjectHierarchy(*gameObject);
}

// objectIDs, when given, receives the local id of each object by name.
// A scene written into an asset bundle's serialized file instead of a scene
// file: its objects numbered from firstID, finish adding what else the file
// holds (the bundle object) before its bytes are taken.
struct SceneIntoBundle
{
    int64_t firstID = 1;
    std::function<bool(FileComposer&, SceneAssets&, const std::vector<GameObject*>&, std::string&)> finish;
    std::vector<uint8_t> bytes;
    // Written as the file at the scene's path (its resource file beside it)
    // after finish, not into bytes: the resources file.
    bool asFile = false;
};

bool FinishSceneInBundle(SceneIntoBundle& intoBundle, FileComposer& file, SceneAssets& assets,
                         const std::vector<GameObject*>& made, std::string& error)
{
    if (!assets.GetResourceBytes().empty())
    {
        error = "a bundle carries no resource file: its objects' clips must stay in a scene";
        return false;
    }
    if (!intoBundle.finish(file, assets, made, error))
        return false;
    intoBundle.bytes = file.WriteBytes();
    return true;
}

// layouts: the scripts' fields, which script behaviours are written with.
bool WriteScene(const DataFolderDescription& folder, const ComposedScene& scene, const fs::path& path,
                std::string& error, std::map<std::string, int64_t>* objectIDs = nullptr,
                const ScriptFieldLayouts* layouts = nullptr, SceneIntoBundle* intoBundle = nullptr)
{
    // A scene is written here, not drawn: its terrains join no terrain
    // manager (and make no materials) while their objects exist; the
    // navigation bake reads their data through the manager.
    TerrainInterface* const terrains = GetTerrainInterface();
    ScopedSeamInstall<TerrainInterface, ModuleInterfaceSeam> noTerrainManager(TerrainSeam(), nullptr);
    ScopedNavigationSystemDown noNavigationSystem;
    FileComposer file;
    file.SetScriptFieldLayouts(layouts);
    std::vector<GameObject*> made;
    int64_t nextID = intoBundle != nullptr ? intoBundle->firstID : 1;
    const std::string resourceName = path.filename().string() + ".resource";
    SceneAssets assets(folder, file, nextID, resourceName);
    // Assets the objects name are made (and numbered) before the objects.
    for (const ComposedObject& description : scene.objects)
    {
        // Scripts first: a reader has a behaviour's script (and so its
        // class's layout) at hand when it makes the behaviour.
        for (const std::string& className : ScriptsOf(description, layouts))
            assets.GetScript(className);
        if ((!description.mesh.empty() && assets.GetMesh(description.mesh, error) == nullptr) ||
            (!description.material.empty() && assets.GetMaterial(description.material, error) == nullptr) ||
            (!description.audioClip.empty() && assets.GetAudioClip(description.audioClip, error) == nullptr) ||
            (!description.videoClip.empty() && assets.GetVideoClip(description.videoClip, error) == nullptr) ||
            (!description.audioOutput.empty() && assets.GetMixerGroup(description.audioOutput, error) == nullptr) ||
            ((description.legacyMove || !description.legacyCurves.empty()) &&
             assets.GetLegacyMoveClip(description, error) == nullptr) ||
            (!description.animatorController.empty() &&
             assets.GetAnimatorController(description.animatorController, error,
                                          ComposedClipRest(scene, description)) == nullptr))
        {
            error = ObjectPlace(description) + ": " + error;
            return false;
        }
    }
    RenderSettings* renderSettings = nullptr;
    if (!scene.skyboxMaterial.empty() || scene.fog)
    {
        Material* sky = scene.skyboxMaterial.empty() ? nullptr : assets.GetMaterial(scene.skyboxMaterial, error);
        if (!scene.skyboxMaterial.empty() && sky == nullptr)
        {
            error = "skybox: " + error;
            return false;
        }
        // A new object holds the defaults; Reset would look for the spot
        // cookie among built-in resources the composer does not load (the
        // player finds it as the settings load).
        renderSettings = Object::Produce<RenderSettings>();
        if (sky != nullptr)
            renderSettings->SetSkyboxMaterial(sky);
        if (scene.fog)
            SetComposedFog(*scene.fog, *renderSettings);
        file.Add(renderSettings, nextID++);
    }
    // Objects made by now, by name (the first made under each name), and
    // whether each one's world pose is exactly the identity.
    std::unordered_map<std::string, size_t> madeByName;
    std::vector<bool> identityWorld;
    auto findMade = [&](const std::string& name) -> int
    {
        const auto found = madeByName.find(name);
        return found != madeByName.end() ? int(found->second) : -1;
    };
    auto findTransform = [&](const std::string& name) -> Transform*
    {
        const int index = findMade(name);
        return index >= 0 ? made[size_t(index)]->GetTransform() : nullptr;
    };
    const std::vector<bool> underCanvas = ObjectsUnderCanvas(scene);
    const bool guiElements = SceneHasGUIElements(scene);
    for (size_t objectIndex = 0; objectIndex < scene.objects.size(); ++objectIndex)
    {
        const ComposedObject& description = scene.objects[objectIndex];
        const int parentIndex = description.parent.empty() ? -1 : findMade(description.parent);
        Transform* parent = parentIndex >= 0 ? made[size_t(parentIndex)]->GetTransform() : nullptr;
        const bool parentWorldIsIdentity = parentIndex >= 0 && identityWorld[size_t(parentIndex)];
        GameObject* gameObject = MakeObject(description, underCanvas[objectIndex], guiElements, layouts, parent,
                                            parentWorldIsIdentity, error);
        if (gameObject == nullptr)
        {
            DestroyMadeObjects(made);
            return false;
        }
        made.push_back(gameObject);
        madeByName.emplace(gameObject->GetName(), made.size() - 1);
        gameObject->SetTag(uint16_t(ComposedTagID(folder, description)));
        if (description.layer)
            gameObject->SetLayer(uint32_t(*description.layer));
        if (!ApplyComponentSettings(description, *gameObject, assets, error) ||
            !ApplyComposedSorting(folder, description, *gameObject, error))
        {
            DestroyMadeObjects(made);
            return false;
        }
        // A root's world pose is its local one; a child's is the identity
        // when its own pose and its parent's world pose are.
        identityWorld.push_back(HasIdentityPose(*gameObject->GetTransform()) &&
                                (parent == nullptr || parentWorldIsIdentity));
        WarnOfWordsWithoutComponents(folder, description, *gameObject);
        ApplyNavigationComponents(description.navigation, *gameObject);
        ApplyComposedNetworkView(description.networkView, *gameObject);
        if (objectIDs != nullptr)
            (*objectIDs)[description.name] = nextID;
        file.Add(gameObject, nextID++);
        size_t scriptIndex = 0;
        const std::vector<std::string> scripts = ScriptsOf(description, layouts);
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentAtIndex(i);
            if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(component))
            {
                if (scriptIndex < scripts.size())
                    behaviour->SetScript(assets.GetScript(scripts[scriptIndex++]));
            }
            file.Add(component, nextID++);
        }
    }
    // Bones and root bones name objects of the scene, made by now.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const ComposedObject& description = scene.objects[i];
        LODGroup* lodGroup = ObjectCast<LODGroup>(made[i]->FindComponentOfType(TypeOf<LODGroup>()));
        if (lodGroup == nullptr || description.lodLevels.empty())
            continue;
        std::vector<LOD> lods;
        for (const auto& [name, height] : description.lodLevels)
        {
            Transform* level = findTransform(name);
            Renderer* renderer =
                level != nullptr ? ObjectCast<Renderer>(level->GetGameObject()->FindComponentOfType(TypeOf<Renderer>()))
                                 : nullptr;
            if (renderer == nullptr)
            {
                error = ObjectPlace(description) + ": no renderer on '" + name + "' for a level";
                DestroyMadeObjects(made);
                return false;
            }
            LOD lod;
            lod.screenRelativeHeight = height;
            lod.renderers.push_back({PPtr<Renderer>(renderer)});
            lods.push_back(lod);
        }
        lodGroup->SetLODs(lods);
    }
    // A tree kind's wind asset, written beside the scene's objects.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const ComposedObject& description = scene.objects[i];
        if (!description.treeWind)
            continue;
        Tree* tree = made[i]->FindComponent<Tree>();
        SpeedTreeWindAsset* wind =
            tree != nullptr ? assets.AddTreeWind(description.name, *description.treeWind, error) : nullptr;
        if (wind == nullptr)
        {
            if (tree == nullptr)
                error = ObjectPlace(description) + ": tree-wind needs a Tree component";
            DestroyMadeObjects(made);
            return false;
        }
        tree->SetWindAsset(PPtr<SpeedTreeWindAsset>(wind));
    }
    // Terrain data assets may name objects of the scene as tree prototypes.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        TerrainCollider* collider = made[i]->FindComponent<TerrainCollider>();
        Terrain* drawn = made[i]->FindComponent<Terrain>();
        if ((collider == nullptr && drawn == nullptr) || scene.objects[i].terrainData.empty())
            continue;
        const auto findObject = [&](const std::string& name)
        {
            Transform* found = findTransform(name);
            return found != nullptr ? found->GetGameObject() : nullptr;
        };
        TerrainData* data = assets.GetTerrainData(scene.objects[i].terrainData, findObject, error);
        if (data == nullptr)
        {
            error = ObjectPlace(scene.objects[i]) + ": " + error;
            DestroyMadeObjects(made);
            return false;
        }
        if (collider != nullptr)
            collider->SetTerrainData(data->GetInstanceID());
        if (drawn != nullptr)
            drawn->SetTerrainData(PPtr<TerrainData>(data));
        if (drawn != nullptr && scene.objects[i].treeDistances)
        {
            const std::vector<float>& d = *scene.objects[i].treeDistances;
            drawn->m_TreeDistance = d[0];
            drawn->m_TreeBillboardDistance = d[1];
            drawn->m_TreeCrossFadeLength = d[2];
        }
    }
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const ComposedObject& description = scene.objects[i];
        SkinnedMeshRenderer* skinned =
            ObjectCast<SkinnedMeshRenderer>(made[i]->FindComponentOfType(TypeOf<SkinnedMeshRenderer>()));
        if (skinned == nullptr || (description.bones.empty() && description.rootBone.empty()))
            continue;
        std::vector<const Transform*> bones;
        for (const std::string& name : description.bones)
        {
            Transform* bone = findTransform(name);
            if (bone == nullptr)
            {
                error = ObjectPlace(description) + ": no object '" + name + "' for a bone";
                DestroyMadeObjects(made);
                return false;
            }
            bones.push_back(bone);
        }
        skinned->SetBones(bones.data(), bones.size());
        if (!description.rootBone.empty())
            skinned->SetRootBone(findTransform(description.rootBone));
    }
    // Canvases drawn by a camera of another object.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const std::string& cameraName = scene.objects[i].canvasCamera;
        Canvas* canvas = made[i]->FindComponent<Canvas>();
        if (cameraName.empty() || canvas == nullptr)
            continue;
        Transform* holder = findTransform(cameraName);
        Camera* camera = holder != nullptr ? holder->GetGameObject()->FindComponent<Camera>() : nullptr;
        if (camera == nullptr)
        {
            error = ObjectPlace(scene.objects[i]) + ": no camera object '" + cameraName + "'";
            DestroyMadeObjects(made);
            return false;
        }
        canvas->SetCamera(PPtr<Camera>(camera));
    }
    // Death sub-emitters name particle systems of the scene.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const ComposedObject& description = scene.objects[i];
        ParticleSystem* parent = made[i]->FindComponent<ParticleSystem>();
        if (parent == nullptr || description.deathSubEmitter.empty())
            continue;
        Transform* target = findTransform(description.deathSubEmitter);
        ParticleSystem* sub = target != nullptr ? target->GetGameObject()->FindComponent<ParticleSystem>() : nullptr;
        if (sub == nullptr)
        {
            error = ObjectPlace(description) + ": no particle system on '" + description.deathSubEmitter +
                    "' for a sub-emitter";
            DestroyMadeObjects(made);
            return false;
        }
        SubModule& module = parent->GetModules().SubModule_;
        module.enabled = true;
        module.AddSubEmitter(sub->GetInstanceID(), SubEmitterData::kSubEmitterDeath, 0);
    }
    // Objects under a parent keep their world pose; those named before their
    // parent hang under it now.
    for (size_t i = 0; i < made.size() && i < scene.objects.size(); ++i)
    {
        const std::string& parentName = scene.objects[i].parent;
        if (parentName.empty())
            continue;
        Transform* parent = findTransform(parentName);
        if (parent != nullptr && made[i]->GetTransform()->GetParent() == parent)
            continue;
        if (parent == nullptr || parent == made[i]->GetTransform() || !made[i]->GetTransform()->SetParent(parent))
        {
            error = ObjectPlace(scene.objects[i]) + ": no object '" + parentName + "' to be the parent";
            DestroyMadeObjects(made);
            return false;
        }
    }
    ComposedOcclusionObjects occlusion;
    ComposedNavigationObjects navigation;
    ComposedRealtimeGIObjects realtimeGI;
    const auto addToFile = [&](Object* object) { file.Add(object, nextID++); };
    const auto writeFile = [&]
    {
        if (intoBundle != nullptr && intoBundle->asFile)
            return intoBundle->finish(file, assets, made, error) && file.Write(path, error);
        return intoBundle != nullptr ? FinishSceneInBundle(*intoBundle, file, assets, made, error)
                                     : file.Write(path, error);
    };
    bool ok = occlusion.Build(scene.occlusion, scene.path, made, addToFile, error) &&
              realtimeGI.Build(scene.realtimeGI, scene.path, path.parent_path().string(), made, addToFile, error) &&
              navigation.Build(scene.navigation, made, addToFile, error, terrains) &&
              GiveAvatars(scene, made, assets, error) &&
              ApplyScriptFieldWords(scene, made, assets, file, &ObjectPlace, error) && writeFile();
    if (ok && !assets.GetResourceBytes().empty())
    {
        const std::vector<uint8_t>& bytes = assets.GetResourceBytes();
        std::ofstream resource(path.parent_path() / resourceName, std::ios::binary);
        resource.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ok = bool(resource);
        if (!ok)
            error = "cannot write " + (path.parent_path() / resourceName).string();
    }
    if (renderSettings != nullptr)
        DestroyObjectInstance(renderSettings);
    DestroyMadeObjects(made);
    return ok;
}

bool ReadBytes(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream contents;
    contents << in.rdbuf();
    bytes = contents.str();
    return true;
}

// Moves every file of the folder but app.info and Managed/ into data.sorvi3d.
bool Pack(const fs::path& folder, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "app.info")
            continue;
        std::string bytes;
        if (!ReadBytes(entry.path(), bytes))
        {
            error = "cannot read " + entry.path().string();
            return false;
        }
        files.emplace_back(name, std::move(bytes));
    }
    const std::string archive = (folder / "data.sorvi3d").string();
    ArchiveBuilder builder;
    if (!builder.Open(archive.c_str(), false) || !builder.BeginBlock(false, 2, 1, 0x20000))
    {
        error = "cannot open " + archive;
        return false;
    }
    uint64_t offset = 0;
    for (const auto& [name, bytes] : files)
    {
        if (!builder.AddData(bytes.data(), static_cast<uint32_t>(bytes.size())) ||
            !builder.AddNode(name.c_str(), 0, offset, bytes.size()))
        {
            error = "cannot add " + name + " to " + archive;
            return false;
        }
        offset += bytes.size();
    }
    if (!builder.Complete())
    {
        error = "cannot complete " + archive;
        return false;
    }
    for (const auto& file : files)
        fs::remove(folder / file.first);
    return true;
}
} // namespace

std::vector<uint8_t> MakeSineWav(const ComposedAudioClip& clip)
{
    const uint32_t frames = uint32_t(double(clip.seconds) * clip.rate + 0.5);
    const uint32_t channels = uint32_t(clip.channels);
    const uint32_t dataBytes = frames * channels * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + size_t(dataBytes));
    auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v)
    {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto text = [&](const char* t)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(t[i]));
    };
    text("RIFF");
    put32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(uint32_t(clip.rate));
    put32(uint32_t(clip.rate) * channels * 2);
    put16(uint16_t(channels * 2));
    put16(16);
    text("data");
    put32(dataBytes);
    const double step = 2.0 * 3.14159265358979323846 * double(clip.toneHz) / double(clip.rate);
    for (uint32_t f = 0; f < frames; ++f)
    {
        const int16_t value = int16_t(std::lround(double(clip.amplitude) * std::sin(step * double(f)) * 32767.0));
        for (uint32_t c = 0; c < channels; ++c)
            put16(uint16_t(value));
    }
    return out;
}

AnimationCurve MakeComposedCurve(const std::vector<std::pair<float, float>>& keys)
{
    AnimationCurve curve(kMemAnimation);
    for (const auto& [time, value] : keys)
        curve.AddKey(AnimationCurve::KeyframeType(time, value));
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        curve.SmoothTangents(i, 0.0f);
    return curve;
}

// The objects a prefab carries: the scene object named so (without its
// parent) and every object under it, in description order.
bool AddPrefabObjects(const DataFolderDescription& description, const std::string& name, ComposedScene& carried,
                      std::string& error)
{
    for (const ComposedScene& scene : description.scenes)
        for (const ComposedObject& root : scene.objects)
        {
            if (root.name != name)
                continue;
            std::set<std::string> inside = {name};
            for (const ComposedObject& object : scene.objects)
            {
                const bool isRoot = &object == &root;
                if (!isRoot && (object.parent.empty() || inside.count(object.parent) == 0))
                    continue;
                inside.insert(object.name);
                carried.objects.push_back(object);
                if (isRoot)
                    carried.objects.back().parent.clear();
            }
            return true;
        }
    error = "no object '" + name + "' in any scene for a prefab";
    return false;
}

// A game object with its components, then its children's, depth first.
void CollectHierarchy(GameObject& gameObject, std::vector<Object*>& objects)
{
    objects.push_back(&gameObject);
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        objects.push_back(gameObject.GetComponentAtIndex(i));
    const Transform* transform = gameObject.GetTransform();
    for (size_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i)->GetGameObject())
            CollectHierarchy(*child, objects);
}

// Every asset's preload range takes the file's objects outside the prefabs'
// hierarchies (the scripts, meshes, materials and shaders they use), so that
// a load reads a behaviour's script, and the assets its fields name, with the
// asset. The file holds only what its assets use: at most a range holds an
// object that only another asset of the bundle needs.
void AddSharedObjectsToPreloads(const std::vector<Object*>& held, std::vector<ComposedBundleAsset>& assets)
{
    std::set<const Object*> inHierarchies;
    for (const ComposedBundleAsset& asset : assets)
        if (!asset.objects.empty() && ObjectCast<GameObject>(asset.objects.front()) != nullptr)
            inHierarchies.insert(asset.objects.begin(), asset.objects.end());
    for (ComposedBundleAsset& asset : assets)
        for (Object* object : held)
            if (inHierarchies.count(object) == 0 &&
                std::find(asset.objects.begin(), asset.objects.end(), object) == asset.objects.end())
                asset.objects.push_back(object);
}

// An asset bundle of described things, written as a scene would be into the
// bundle's one serialized file after its AssetBundle object (local id 1):
// each prefab is an object of a scene with everything under it, their
// components and the assets they use; each material a described one, with
// its shader and values.
bool WriteDescribedAssetBundle(const DataFolderDescription& description, const ComposedBundle& bundle,
                               const fs::path& folder, std::string& error, const ScriptFieldLayouts* scriptFields)
{
    ComposedScene carried;
    for (const std::string& name : bundle.prefabs)
        if (!AddPrefabObjects(description, name, carried, error))
        {
            error = "bundle '" + bundle.name + "': " + error;
            return false;
        }
    AssetBundle* bundleObject = nullptr;
    SceneIntoBundle into;
    into.firstID = 2;
    into.finish = [&](FileComposer& file, SceneAssets& assets, const std::vector<GameObject*>& made, std::string& why)
    {
        ComposedBundleFile contents;
        contents.bundleName = bundle.name;
        for (const std::string& name : bundle.prefabs)
            for (GameObject* gameObject : made)
                if (name == gameObject->GetName() && gameObject->GetTransform()->GetParent() == nullptr)
                {
                    contents.assets.push_back({BundleAssetKey(bundle.name, name, ".prefab"), {}});
                    CollectHierarchy(*gameObject, contents.assets.back().objects);
                    break;
                }
        for (const std::string& name : bundle.materials)
        {
            Material* material = assets.GetMaterial(name, why);
            if (material == nullptr)
                return false;
            contents.assets.push_back({BundleAssetKey(bundle.name, name, ".mat"), {material}});
        }
        AddSharedObjectsToPreloads(file.HeldObjects(), contents.assets);
        contents.mainAsset = contents.assets.empty() ? -1 : 0;
        bundleObject = MakeAssetBundleObject(contents);
        file.Add(bundleObject, 1);
        return true;
    };
    const fs::path path = folder / bundle.path;
    bool ok = WriteScene(description, carried, path, error, nullptr, scriptFields, &into);
    if (bundleObject != nullptr)
        DestroyObjectInstance(bundleObject);
    if (!ok)
    {
        error = "bundle '" + bundle.name + "': " + error;
        return false;
    }
    const std::vector<uint8_t> archive = ComposeBundleArchive(
        {{BundleArchiveNodeName(bundle.name), 4, std::move(into.bytes)}}, ComposedBundleCompression::kLz4Chunked);
    return WriteBundleArchiveFile(path.string(), archive, error);
}

// The clip a resource names: an animation clip or an audio clip of the
// description, made in the file.
Object* GetResourceClip(const DataFolderDescription& description, const std::string& name, SceneAssets& assets,
                        std::string& error)
{
    const bool animation = std::any_of(description.animatorClips.begin(), description.animatorClips.end(),
                                       [&](const ComposedAnimatorClip& clip) { return clip.name == name; });
    const bool audio = std::any_of(description.audioClips.begin(), description.audioClips.end(),
                                   [&](const ComposedAudioClip& clip) { return clip.name == name && !clip.streaming; });
    if (animation == audio)
    {
        error = animation ? "'" + name + "' names both an animation clip and an audio clip"
                          : "no animation clip or audio clip '" + name + "'";
        return nullptr;
    }
    if (audio)
        return assets.GetAudioClip(name, error);
    // Its axes without curves stand as on the first object playing it.
    const ComposedScene* scene = nullptr;
    const ComposedObject* animated = nullptr;
    return FindObjectPlayingClip(description, name, scene, animated)
               ? assets.GetAnimatorClip(name, error, ComposedClipRest(*scene, *animated))
               : assets.GetAnimatorClip(name, error);
}

// The resources file: the listed prefabs (objects of the scenes with all
// under them), materials and clips, and what the resource manager lists of
// it: each resource's object and, as a bundle's assets do, its hierarchy and
// the file's objects outside the prefabs as what it needs.
bool WriteResourcesFile(const DataFolderDescription& description, const fs::path& folder,
                        const ScriptFieldLayouts* scriptFields, std::vector<ComposedResourceEntry>& entries,
                        std::string& error)
{
    entries.clear();
    if (description.resources.empty())
        return true;
    const auto place = [](const ComposedResource& resource)
    { return "line " + std::to_string(resource.line) + ": resources: "; };
    ComposedScene carried;
    for (const ComposedResource& resource : description.resources)
        if (resource.kind == ComposedResource::kPrefab && !AddPrefabObjects(description, resource.name, carried, error))
        {
            error = place(resource) + error;
            return false;
        }
    SceneIntoBundle into;
    into.asFile = true;
    into.finish = [&](FileComposer& file, SceneAssets& assets, const std::vector<GameObject*>& made, std::string& why)
    {
        std::vector<ComposedBundleAsset> listed;
        for (const ComposedResource& resource : description.resources)
        {
            Object* object = nullptr;
            if (resource.kind == ComposedResource::kPrefab)
            {
                for (GameObject* gameObject : made)
                    if (resource.name == gameObject->GetName() && gameObject->GetTransform()->GetParent() == nullptr)
                        object = gameObject;
            }
            else if (resource.kind == ComposedResource::kMaterial)
                object = assets.GetMaterial(resource.name, why);
            else
                object = GetResourceClip(description, resource.name, assets, why);
            if (object == nullptr)
            {
                why = place(resource) + why;
                return false;
            }
            listed.push_back({resource.name, {}});
            if (GameObject* prefab = ObjectCast<GameObject>(object))
                CollectHierarchy(*prefab, listed.back().objects);
            else
                listed.back().objects.push_back(object);
        }
        AddSharedObjectsToPreloads(file.HeldObjects(), listed);
        for (const ComposedBundleAsset& resource : listed)
        {
            ComposedResourceEntry& entry = entries.emplace_back();
            entry.key = resource.key;
            entry.localID = file.Writer().GetPointerIdentifier(resource.objects.front()->GetInstanceID()).second;
            for (size_t i = 1; i < resource.objects.size(); ++i)
            {
                const auto [fileIndex, localID] =
                    file.Writer().GetPointerIdentifier(resource.objects[i]->GetInstanceID());
                if (fileIndex == 0 && localID != 0)
                    entry.dependencies.push_back(localID);
            }
        }
        return true;
    };
    return WriteScene(description, carried, folder / kResourcesFileName, error, nullptr, scriptFields, &into);
}

bool ComposeDataFolder(const DataFolderDescription& description, const std::string& folderText, std::string& error)
{
    std::map<std::string, std::string> fullNames;
    if (!CheckScriptClasses(description, fullNames, error))
        return false;
    if (!fullNames.empty())
        return ComposeDataFolder(WithFullScriptNames(description, fullNames), folderText, error);
    const fs::path folder(folderText);
    std::error_code failure;
    fs::create_directories(folder, failure);
    if (failure)
    {
        error = "cannot create " + folderText;
        return false;
    }
    // The assemblies first: the scripts' fields are read from them there.
    if (!description.assemblies.empty())
    {
        fs::create_directories(folder / "Managed");
        for (const std::string& assembly : description.assemblies)
        {
            fs::copy_file(assembly, folder / "Managed" / fs::path(assembly).filename(),
                          fs::copy_options::overwrite_existing, failure);
            if (failure)
            {
                error = "cannot copy " + assembly;
                return false;
            }
        }
    }
    ScriptFieldLayouts scriptFields;
    if (!ReadComposedScriptFields(description, folder, scriptFields, error))
        return false;
    // Network prefabs first: the network manager's table points into their file.
    std::map<std::string, int64_t> prefabIDs;
    if (!description.networkPrefabObjects.objects.empty() &&
        !WriteScene(description, description.networkPrefabObjects, folder / kNetworkPrefabFileName, error, &prefabIDs,
                    &scriptFields))
        return false;
    // The resources file before the managers too: the resource manager lists its objects.
    std::vector<ComposedResourceEntry> resources;
    if (!WriteResourcesFile(description, folder, &scriptFields, resources, error))
        return false;
    if (!description.omitGlobalGameManagers && !WriteManagers(description, folder, prefabIDs, resources, error))
        return false;
    const fs::path builtin = folder / kBuiltinResourceFileName;
    fs::create_directories(builtin.parent_path(), failure);
    if (failure)
    {
        error = "cannot create " + builtin.parent_path().string();
        return false;
    }
    if (!WriteGlobalAssetsFile(description, folder / kGlobalAssetsFileName, error) ||
        !WriteBuiltinResourceFile(builtin.string(), ComposedGraphicsApis(description.graphicsApis), error))
        return false;
    // The built-in font's licence travels with its bytes.
    fs::copy_file(kBuiltinFontLicencePath, folder / kBuiltinFontLicenceFileName, fs::copy_options::overwrite_existing,
                  failure);
    if (failure)
    {
        error = std::string("cannot copy the built-in font's licence from ") + kBuiltinFontLicencePath;
        return false;
    }
    for (size_t i = 0; i < description.scenes.size(); ++i)
    {
        WarnOfClipRestsApart(description, description.scenes[i]);
        if (!WriteScene(description, description.scenes[i], folder / ("level" + std::to_string(i)), error, nullptr,
                        &scriptFields) ||
            !WritePreloadDataFile(folder / ("sharedassets" + std::to_string(i) + ".assets"), error))
            return false;
    }
    if (description.writeAppInfo)
        std::ofstream(folder / "app.info", std::ios::binary) << description.company << '\n' << description.product;
    for (const ComposedAudioClip& clip : description.audioClips)
    {
        if (!clip.streaming)
            continue;
        const fs::path streaming = folder / "StreamingAssets";
        fs::create_directories(streaming, failure);
        const std::vector<uint8_t> wav = MakeSineWav(clip);
        std::ofstream out(streaming / (clip.name + ".wav"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        if (failure || !out)
        {
            error = "cannot write " + (streaming / (clip.name + ".wav")).string();
            return false;
        }
    }
    if (description.packed && !Pack(folder, error))
        return false;
    for (const ComposedBundle& bundle : description.bundles)
        if (bundle.sceneLevel >= 0 ? !WriteSceneBundle(bundle, folder.string(), error)
                                   : !WriteDescribedAssetBundle(description, bundle, folder, error, &scriptFields))
            return false;
    return true;
}
