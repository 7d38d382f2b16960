// Gives the core registration sequence the rendering classes, the low-resolution
// blit texture's record and the occlusion-culling module.
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Camera/Effects/FlareLayer.h"
#include "Runtime/Rendering/ScreenGUI/GUIElement.h"
#include "Runtime/Rendering/ScreenGUI/GUILayer.h"
#include "Runtime/Rendering/ScreenGUI/GUITexture.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Camera/Effects/Halo.h"
#include "Runtime/Rendering/Camera/Effects/HaloLayer.h"
#include "Runtime/Rendering/Camera/Effects/LensFlare.h"
#include "Runtime/Rendering/ImmediateDrawing/LowerResBlitTexture.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightProbeGroup.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionArea.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingData.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionPortal.h"
#include "Runtime/Rendering/Lighting/Projector.h"
#include "Runtime/Rendering/Lighting/ReflectionProbe.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/Skybox.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/Lines/LineRenderer.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Renderers/SortingGroup.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Runtime/Rendering/Renderers/Lines/TrailRenderer.h"
#include "Runtime/Rendering/Shaders/CGProgram.h"
#include "Runtime/Rendering/Shaders/ComputeShader.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderVariantCollection.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/CubemapArray.h"
#include "Runtime/Rendering/TextureDrawing/CustomRenderTexture.h"
#include "Runtime/Rendering/Textures/SparseTexture.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/Texture2DArray.h"
#include "Runtime/Rendering/Textures/Texture3D.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
// One row of the table below, pairing a class's identifier with the function that registers it.
// Rows are filled by position, so the identifier has to stay the first field. The compiler can't
// tell whether the two halves belong together: the registration functions share one type, so a row
// with the mesh's identifier and the mesh filter's function would still build. When adding a
// class, include its header and check both halves of its row.
struct ProvidedClass
{
    // Says which class the function is for. It is passed along with the function, so the row's
    // position isn't what identifies the class: GUITexture stands before GUIElement here without
    // changing what either is handed over as. Each identifier appears in one row only, and a new
    // row should keep it so.
    CoreClass which;
    // The address of the class's static RegisterClass. Taking it calls nothing, and it is a
    // constant, which lets the whole table be constexpr and ready without any start-up
    // initialisation of its own.
    ClassRegistrationFunction function;
};

// In the order of the rendering folders: shaders, textures, sprites, mesh,
// camera, renderers, lighting.
constexpr ProvidedClass kRenderingClasses[] = {
    {kCoreClassShaderVariantCollection, &ShaderVariantCollection::RegisterClass},
    {kCoreClassCGProgram, &CGProgram::RegisterClass},
    {kCoreClassMaterial, &Material::RegisterClass},
    {kCoreClassScriptMapper, &ScriptMapper::RegisterClass},
    {kCoreClassComputeShader, &ComputeShader::RegisterClass},
    {kCoreClassShader, &Shader::RegisterClass},
    {kCoreClassTexture, &Texture::RegisterClass},
    {kCoreClassTexture2D, &Texture2D::RegisterClass},
    {kCoreClassTexture2DArray, &Texture2DArray::RegisterClass},
    {kCoreClassSparseTexture, &SparseTexture::RegisterClass},
    {kCoreClassCubemap, &Cubemap::RegisterClass},
    {kCoreClassTexture3D, &Texture3D::RegisterClass},
    {kCoreClassCubemapArray, &CubemapArray::RegisterClass},
    {kCoreClassCustomRenderTexture, &CustomRenderTexture::RegisterClass},
    {kCoreClassSprite, &Sprite::RegisterClass},
    {kCoreClassMesh, &Mesh::RegisterClass},
    {kCoreClassMeshFilter, &MeshFilter::RegisterClass},
    {kCoreClassCamera, &Camera::RegisterClass},
    {kCoreClassGUITexture, &GUITexture::RegisterClass},
    {kCoreClassGUIElement, &GUIElement::RegisterClass},
    {kCoreClassLensFlare, &LensFlare::RegisterClass},
    {kCoreClassGUILayer, &GUILayer::RegisterClass},
    {kCoreClassFlareLayer, &FlareLayer::RegisterClass},
    {kCoreClassHaloLayer, &HaloLayer::RegisterClass},
    {kCoreClassHalo, &Halo::RegisterClass},
    {kCoreClassGraphicsSettings, &GraphicsSettings::RegisterClass},
    {kCoreClassFlare, &Flare::RegisterClass},
    {kCoreClassRenderer, &Renderer::RegisterClass},
    {kCoreClassSkinnedMeshRenderer, &SkinnedMeshRenderer::RegisterClass},
    {kCoreClassBillboardRenderer, &BillboardRenderer::RegisterClass},
    {kCoreClassTrailRenderer, &TrailRenderer::RegisterClass},
    {kCoreClassSpriteRenderer, &SpriteRenderer::RegisterClass},
    {kCoreClassSortingGroup, &SortingGroup::RegisterClass},
    {kCoreClassQualitySettings, &QualitySettings::RegisterClass},
    {kCoreClassLODGroup, &LODGroup::RegisterClass},
    {kCoreClassBillboardAsset, &BillboardAsset::RegisterClass},
    {kCoreClassMeshRenderer, &MeshRenderer::RegisterClass},
    {kCoreClassLineRenderer, &LineRenderer::RegisterClass},
    {kCoreClassRenderTexture, &RenderTexture::RegisterClass},
    {kCoreClassLightProbeProxyVolume, &LightProbeProxyVolume::RegisterClass},
    {kCoreClassOcclusionArea, &OcclusionArea::RegisterClass},
    {kCoreClassLightProbes, &LightProbes::RegisterClass},
    {kCoreClassSkybox, &Skybox::RegisterClass},
    {kCoreClassOcclusionPortal, &OcclusionPortal::RegisterClass},
    {kCoreClassOcclusionCullingData, &OcclusionCullingData::RegisterClass},
    {kCoreClassReflectionProbe, &ReflectionProbe::RegisterClass},
    {kCoreClassProjector, &Projector::RegisterClass},
    {kCoreClassLightProbeGroup, &LightProbeGroup::RegisterClass},
    {kCoreClassRenderSettings, &RenderSettings::RegisterClass},
    {kCoreClassLight, &Light::RegisterClass},
    {kCoreClassLightmapSettings, &LightmapSettings::RegisterClass},
};
} // namespace

// Hands over functions rather than registering anything itself: no type registry is passed in, and
// no RegisterClass is called here. The first row, for example, becomes
// ProvideCoreClassRegistration(kCoreClassShaderVariantCollection,
// &ShaderVariantCollection::RegisterClass). Because the registration functions are only supplied
// at this point, the call has to come before the core registration sequence uses them. It returns
// nothing, so a caller learns of no failure from it.
void ProvideRenderingClasses()
{
    // The loop takes its length from the table, so a row added or removed needs no count changed
    // here. Each call walks the full table again and hands over the same pairs.
    for (const ProvidedClass& provided : kRenderingClasses)
        ProvideCoreClassRegistration(provided.which, provided.function);
    // The blit texture has a provider function of its own and no row in the table, so the loop
    // doesn't cover it and this separate call must stay.
    ProvideLowerResBlitTextureRegistration(&LowerResBlitTexture::RegisterClass);
}
