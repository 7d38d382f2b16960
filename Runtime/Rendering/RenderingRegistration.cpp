// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/PlayerRenderingServices.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingModule.h"
#include "Runtime/Rendering/RenderLoops/MotionVectors.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Mesh/MeshDynamicBatching.h"
#include "Runtime/Rendering/Renderers/PreloadUploads.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Renderers/SortingGroupManager.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/TextureDrawing/CustomRenderTextureManager.h"
#include "Runtime/Rendering/TextureDrawing/SplashScreen.h"
#include "Runtime/Rendering/ShellServices.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"

namespace
{
// Nothing here collects the providers automatically: each call stands on its own, takes no
// arguments and reports no result, so a new binding group has to be added to this list by hand.
// The kCore level is the one place in the code below that runs the list.
void ProvideScriptBindings()
{
    ProvideShaderKeywordBindings();
    ProvideShaderPropertyBindings();
    ProvideShaderVariantCollectionBindings();
    ProvideTextureBindings();
    ProvideLegacyEffectsBindings();
    ProvideScriptableRenderLoopBindings();
    ProvideGraphicsScriptBindings();
    ProvideReflectionProbeBindings();
    ProvideLODGroupBindings();
    ProvideBillboardBindings();
    ProvideLightBindings();
    ProvideLineBindings();
    ProvideRendererBindings();
    ProvideSkinnedMeshBindings();
    ProvideComputeBufferBindings();
    ProvideRendererFamilyBindings();
    ProvideSettingsBindings();
    ProvideImmediateGraphicsBindings();
    ProvideCameraBindings();
    ProvideCommandBufferBindings();
    ProvideRenderTextureBindings();
    ProvideMeshBindings();
    ProvideProbeBindings();
    ProvideOcclusionBindings();
    ProvideComputeShaderBindings();
    ProvideSpriteRendererBindings();
    ProvideSpriteBindings();
    ProvideCullingGroupBindings();
}
} // namespace

// Runs the installs of one level and returns. Each case is a flat list without conditions, so one
// call with kServices goes from InstallGfxImageServices through to
// InstallSharedPropertyValueReferences. No record is kept of levels already done: a second call
// with the same level repeats its installs, and a call with a later level does not run the earlier
// ones first.
void RegisterRenderingArea(RegistrationLevel level)
{
    // The switch has no default label, so a value without a case would install nothing, and
    // compilers that check enum switches can report a level that was forgotten.
    switch (level)
    {
    case RegistrationLevel::kCore:
        ProvideRenderingClasses();
        // Hands over the function's address instead of calling it, so AddModuleClassRegistration
        // decides when the module's classes are registered.
        AddModuleClassRegistration(&RegisterOcclusionCullingModule);
        ProvideScriptBindings();
        // Without this break a kCore call would run on into the service installs below.
        break;
    case RegistrationLevel::kServices:
        InstallGfxImageServices();
        InstallVertexDeclarationSource();
        InstallDynamicGeometryHooks();
        InstallGfxDeviceModule();
        InstallRenderingShellServices();
        InstallCameraAccess();
        InstallGrabPass();
        InstallCommandBufferBlits();
        InstallLightEffects();
        InstallReflectionProbeCapture();
        InstallCameraLoops();
        InstallSceneLighting();
        InstallRendererSetServices();
        InstallGraphicsSettingsAccess();
        InstallMeshRendererLink();
        InstallPlayerRenderingServices();
        InstallCursorTextureServices();
        InstallSoftwareCursorDrawing();
        InstallOcclusionRuntime();
        InstallMotionVectorFrameStep();
        InstallVRCameraAccess();
        InstallVRSplashScene();
        InstallScriptImageFilters();
        InstallMeshBatchingServices();
        InstallGfxAsyncUpload();
        InstallPreloadUploads();
        InstallShaderPropertyNames();
        InstallSplashScreenServices();
        InstallRectTransformSprites();
        InstallSpriteTextureReloads();
        InstallSpriteShapeSource();
        InstallSharedPropertyValueReferences();
        break;
    case RegistrationLevel::kScene:
        // Kept apart from the services so that a caller can install those without adding these
        // passes, phases and updates; a caller that needs both makes two calls.
        InstallRenderLoopPasses();
        InstallPlayerFrameRendering();
        InstallSortingGroupPhase();
        InstallRendererSetPhase();
        InstallSkinnedMeshPhase();
        InstallCustomRenderTextureUpdates();
        InstallTemporaryRenderTextureAgeing();
        break;
    // Marks the end of the levels and has nothing to install; naming it keeps the switch explicit
    // about that value.
    case RegistrationLevel::kCount:
        break;
    }
}
