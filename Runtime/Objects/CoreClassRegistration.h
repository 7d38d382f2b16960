#pragma once

#include <cstdint>

#include "Runtime/Objects/TypeRegistry.h"

// The core registration sequence: the built-in value types, the 84 core
// classes in a fixed order, the low-resolution blit texture, then the modules'
// own classes. Each class's registration function lives with its own code;
// code above the object model provides it for its slot from a static
// initialiser, so this layer calls up without depending on it.
enum CoreClass
{
    kCoreClassAssetBundle,
    kCoreClassAssetBundleManifest,
    kCoreClassBehaviour,
    kCoreClassBillboardAsset,
    kCoreClassBillboardRenderer,
    kCoreClassBuildSettings,
    kCoreClassCamera,
    kCoreClassComputeShader,
    kCoreClassCubemap,
    kCoreClassCustomRenderTexture,
    kCoreClassCubemapArray,
    kCoreClassCGProgram,
    kCoreClassDelayedCallManager,
    kCoreClassEditorExtension,
    kCoreClassFlare,
    kCoreClassFlareLayer,
    kCoreClassGameObject,
    kCoreClassGameManager,
    kCoreClassGlobalGameManager,
    kCoreClassGraphicsSettings,
    kCoreClassGUIElement,
    kCoreClassGUILayer,
    kCoreClassGUITexture,
    kCoreClassHalo,
    kCoreClassHaloLayer,
    kCoreClassInputManager,
    kCoreClassLensFlare,
    kCoreClassLevelGameManager,
    kCoreClassLight,
    kCoreClassLightProbeGroup,
    kCoreClassLightProbeProxyVolume,
    kCoreClassLightProbes,
    kCoreClassLightmapSettings,
    kCoreClassLineRenderer,
    kCoreClassLODGroup,
    kCoreClassMaterial,
    kCoreClassMesh,
    kCoreClassMeshFilter,
    kCoreClassMeshRenderer,
    kCoreClassNamedObject,
    kCoreClassOcclusionArea,
    kCoreClassOcclusionCullingData,
    kCoreClassOcclusionPortal,
    kCoreClassPlayerSettings,
    kCoreClassPreloadData,
    kCoreClassProceduralMaterial,
    kCoreClassProceduralTexture,
    kCoreClassProjector,
    kCoreClassReflectionProbe,
    kCoreClassRenderer,
    kCoreClassRenderSettings,
    kCoreClassRenderTexture,
    kCoreClassResourceManager,
    kCoreClassRuntimeInitializeOnLoadManager,
    kCoreClassScriptMapper,
    kCoreClassShader,
    kCoreClassShaderVariantCollection,
    kCoreClassSkinnedMeshRenderer,
    kCoreClassSkybox,
    kCoreClassSparseTexture,
    kCoreClassSpeedTreeWindAsset,
    kCoreClassSortingGroup,
    kCoreClassSpriteRenderer,
    kCoreClassSprite,
    kCoreClassSubstanceArchive,
    kCoreClassTagManager,
    kCoreClassTimeManager,
    kCoreClassTextAsset,
    kCoreClassTexture,
    kCoreClassTexture2D,
    kCoreClassTexture2DArray,
    kCoreClassTexture3D,
    kCoreClassTrailRenderer,
    kCoreClassTransform,
    kCoreClassQualitySettings,
    kCoreClassWindZone,
    kCoreClassComponent,
    kCoreClassRectTransform,
    kCoreClassMonoBehaviour,
    kCoreClassMonoManager,
    kCoreClassMonoScript,
    kCoreClassMasterServerInterface,
    kCoreClassNetworkManager,
    kCoreClassNetworkView,
    kCoreClassCount
};

struct CoreClassInfo
{
    const char* className;
    int32_t persistentId;
    const char* baseName;
    bool isAbstract;
};

// The table of the 84 classes, in registration order.
const CoreClassInfo& GetCoreClassInfo(CoreClass which);

using ClassRegistrationFunction = void (*)(TypeRegistry& registry);

// Gives the slot its registration function. A function may register several
// classes at once (GameManager registers its two abstract children); their
// slots then stay empty.
void ProvideCoreClassRegistration(CoreClass which, ClassRegistrationFunction function);
bool HasCoreClassRegistration(CoreClass which);
// Provides the object model's own classes.
void ProvideObjectModelClasses();

// Runs the core registration sequence. A class whose descriptor is already in
// the registry is not registered again. The module registrations run once per
// process. Ends with ReportMissingCoreClasses.
void RegisterCoreClasses(TypeRegistry& registry);

// Logs an error for every core class the registry lacks, naming the class,
// its slot and whether no provider filled the slot or its provider did not
// register the class; answers how many are missing.
int ReportMissingCoreClasses(const TypeRegistry& registry);

// A fixed table of module registration functions, filled by the areas'
// registration functions and run in the order they were added. A full table logs the
// refused registration.
class ModuleRegistrationTable
{
public:
    static constexpr int kCapacity = 64;

    // False for null and, logged as an error, when the table is full.
    bool Add(ClassRegistrationFunction function);
    // Takes out the last entry of the function, if any.
    void RemoveLast(ClassRegistrationFunction function);
    void RunAll(TypeRegistry& registry) const;
    int Count() const { return m_Count; }

private:
    ClassRegistrationFunction m_Functions[kCapacity] = {};
    int m_Count = 0;
};

// Adds a module registration function, run at the end of the sequence.
void AddModuleClassRegistration(ClassRegistrationFunction function);

// The low-resolution blit texture's registration record, provided by its
// class's code: its persistent id is a 32-bit hash.
constexpr int32_t kLowerResBlitTexturePersistentID = 1480428607; // 0x583D8C3F
void ProvideLowerResBlitTextureRegistration(ClassRegistrationFunction function);
