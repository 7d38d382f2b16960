/*
 * Turns a shadow map into a screen-sized mask by drawing one full-screen quad with the built-in
 * shader. CollectScreenSpaceShadows drives the steps: it finds or creates the material, sets the
 * shadow keywords, takes a temporary mask, picks a pass, draws the quad and then switches the
 * keywords over for the passes that read the mask. The material is shared between calls through
 * its instance id. Keyword changes go into the caller's passContext and outlast the call.
 */
#include "Runtime/Rendering/Lighting/Shadows/ScreenSpaceShadows.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Scene/GraphicsSettingsAccess.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowRendering.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

namespace
{
constexpr uint32_t kBuiltinMaterialHideFlags = 61;
constexpr int kQuadsPrimitive = 2;
// The mask material by instance id (a material destroyed meanwhile is made again).
int32_t s_MaterialID = 0;
bool s_Warned = false;

// Gives null when the shader is absent or its first subshader has no passes, which the caller
// treats as the feature being off. An existing material is moved to the current built-in shader if
// the settings have changed it since.
Material* GetScreenSpaceShadowMaterial()
{
    Shader* shader = GraphicsSettingsAccessSeam()->GetBuiltinShader(kBuiltinShaderScreenSpaceShadows);
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (form == nullptr || form->GetSubShaderCount() == 0 || form->GetSubShader(0).passes.empty())
        return nullptr;
    Material* material = ObjectCast<Material>(Object::FindByInstanceID(s_MaterialID));
    if (material == nullptr)
    {
        material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
        s_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    else if (material->GetShader() != shader)
        material->SetShader(shader);
    return material;
}

void SetKeyword(ShaderGlobalState& context, const char* name, bool on)
{
    on ? context.EnableKeyword(name) : context.DisableKeyword(name);
}

// Returns the index of the first pass in the active subshader whose "ShadowmapFilter" tag has the
// given value, or -1. Null passes are skipped but still counted, so the index suits SetPass.
int FindTaggedPass(const Shader& shader, const char* value)
{
    ParsedShader* form = shader.GetParsedForm();
    if (form == nullptr)
        return -1;
    // A negative index means that no subshader has been chosen, and the first one is used then.
    const int active = form->GetActiveSubShaderIndex() >= 0 ? form->GetActiveSubShaderIndex() : 0;
    if (active >= form->GetSubShaderCount())
        return -1;
    const ShaderTagID key = GetShaderTagID(String("ShadowmapFilter"));
    const ShaderTagID wanted = GetShaderTagID(String(value));
    const std::vector<ShaderPass*>& passes = form->GetSubShader(active).passes;
    for (size_t i = 0; i < passes.size(); ++i)
    {
        if (passes[i] == nullptr)
            continue;
        const ShaderTagMap& tags = passes[i]->tags;
        const auto found = tags.find(key);
        if (found != tags.end() && found->second == wanted)
            return int(i);
    }
    return -1;
}
} // namespace

int ChooseScreenSpaceShadowPass(bool soft, bool forceInverseProjection,
                                const std::function<int(const char* filter)>& findTagged)
{
    int pass = 0;
    if (soft && forceInverseProjection)
    {
        pass = findTagged("PCF_5x5_FORCE_INV_PROJECTION_IN_PS");
        if (pass < 0)
            pass = findTagged("PCF_5x5");
    }
    else if (soft)
        pass = findTagged("PCF_5x5");
    else if (forceInverseProjection)
        pass = findTagged("HardShadow_FORCE_INV_PROJECTION_IN_PS");
    // Not found (-1) and pass 0 end up the same. For soft shadows with a forced inverse, a missing
    // forced tag and "PCF_5x5" on pass 1 give 1; if both tags are missing, the result is 0.
    return pass > 0 ? pass : 0;
}

bool IsAffineProjection(const Matrix4x4f& m)
{
    // With column-major storage these four elements are the bottom row, so w stays 1 for every
    // point. A perspective matrix has a non-zero element 11 and fails.
    return m.m_Data[3] == 0.0f && m.m_Data[7] == 0.0f && m.m_Data[11] == 0.0f && m.m_Data[15] == 1.0f;
}

// Places the quad with its own matrices, so the built-in parameters are copied first and put back
// at the end; otherwise later draws would use this projection and view.
void DrawScreenSpaceShadowQuad(GfxDevice& device, Camera& camera, int channels)
{
    const BuiltinShaderParamValues saved = device.GetBuiltinParamValues();
    CameraAccessInterface& access = CameraAccessSeam().Get();
    const float far = access.GetFar(camera);
    Matrix4x4f flip;
    // Camera space looks down negative z. The flip makes the rays' z positive in front of the
    // camera.
    flip.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f view;
    MultiplyMatrices4x4(flip, access.GetWorldToCameraMatrix(camera), view);
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A device that flips render textures flips the mask, the quad and the
    // depth texture alike: each corner keeps its own ray.
    Vector3f rays[4];
    for (int i = 0; i < 4; ++i)
        rays[i] =
            view.MultiplyPoint3(access.ViewportToWorldPoint(camera, Vector3f(kCorners[i][0], kCorners[i][1], far)));
    Matrix4x4f ortho, identity;
    // The unit square covers the whole target in this projection, and the quad's depth of 0.1 lies
    // within its -1 to 100 range.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    identity.SetIdentity();
    device.SetProjectionMatrix(&ortho);
    device.SetViewMatrix(&identity);
    device.SetWorldMatrix(&identity);
    device.ImmediateBegin(kQuadsPrimitive, channels < 0 ? 0 : channels);
    for (int i = 0; i < 4; ++i)
    {
        // Both texture coordinates are set before the vertex they belong to. Set 0 addresses the
        // screen, set 1 carries the ray.
        device.ImmediateTexCoord(0, kCorners[i][0], kCorners[i][1], 0.0f);
        device.ImmediateTexCoord(1, rays[i].x, rays[i].y, rays[i].z);
        device.ImmediateVertex(kCorners[i][0], kCorners[i][1], 0.1f);
    }
    device.ImmediateEnd();
    device.GetBuiltinParamValues() = saved;
}

RenderTexture* CollectScreenSpaceShadows(Camera& camera, SharedLightData* light, RenderTexture* shadowMap,
                                         int32_t shadowType, int32_t shadowProjection, bool softAllowed,
                                         ShaderGlobalState& passContext, uint32_t activationFlags)
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    GfxDevice* device = GetGfxDevice();
    CameraAccessInterface& access = CameraAccessSeam().Get();
    const bool stereo = access.IsStereoEnabled(camera);
    Material* material = GetScreenSpaceShadowMaterial();
    // This test comes before any keyword is touched, so on this path the caller's context is
    // unchanged. Only a missing material is warned about; a missing pool or device returns null
    // silently.
    if (material == nullptr || pool == nullptr || device == nullptr)
    {
        // The caller draws with the shadow map itself, so it stays.
        if (material == nullptr && !s_Warned)
        {
            s_Warned = true;
            WarningString("Screenspace cascaded shadow map support is disabled in graphics settings");
        }
        return nullptr;
    }
    const bool splitSpheres = shadowType != 0 && shadowProjection == 1;
    // While the mask is drawn, the shader reads the shadow map itself as depth, so SHADOWS_DEPTH
    // is on and SHADOWS_SCREEN off. The two are swapped after the draw.
    passContext.DisableKeyword("SHADOWS_SOFT");
    SetKeyword(passContext, "SHADOWS_SPLIT_SPHERES", splitSpheres);
    passContext.EnableKeyword("SHADOWS_DEPTH");
    passContext.DisableKeyword("SHADOWS_SCREEN");
    passContext.DisableKeyword("SHADOWS_CUBE");

    const Rectf rect = access.GetPixelRect(camera);
    // The camera's pixel size is cut to whole pixels, so a width of 1279.5 gives 1279.
    RenderTexture* mask = pool->GetTemporary(int(rect.width), int(rect.height), 0, 0, 0, 0, 0, 1);
    if (mask == nullptr)
        return nullptr;
    mask->SetName(kScreenSpaceShadowMapName);
    RenderTexture::SetActive(mask, 0, -1, 0, activationFlags);
    const ColorRGBA clear(1, 0, 1, 0);
    device->Clear(1, &clear, 1.0f, 0);
    static FastPropertyName s_ShadowMapTexture;
    if (!s_ShadowMapTexture.IsValid())
        s_ShadowMapTexture.Init("_ShadowMapTexture");
    material->SetTexture(s_ShadowMapTexture, shadowMap);
    // Event 2 runs with the mask active and before the draw; event 3 follows once the keywords
    // have been switched for the mask's readers.
    RunLightShadowEvent(light, 2, 0xFFFFFFFFu, passContext);

    const bool soft = shadowType == 2 && softAllowed;
    // The inverse is forced only for a custom projection that is not affine: a custom orthographic
    // matrix passes the affine test and does without it.
    const bool force = !access.HasImplicitProjection(camera) && !IsAffineProjection(access.GetProjectionMatrix(camera));
    Shader* shader = material->GetShader();
    const int pass = ChooseScreenSpaceShadowPass(
        soft, force, [&](const char* value) { return shader != nullptr ? FindTaggedPass(*shader, value) : -1; });
    // A negative result means that the pass could not be set. The quad is skipped then, and the
    // mask is still returned with just its clear colour.
    const int channels = material->SetPass(pass, passContext);
    if (channels >= 0)
        DrawScreenSpaceShadowQuad(*device, camera, channels);
    // The quad samples the shadow map, so the map can go back to the pool only after the draw.
    if (!stereo)
        pool->ReleaseTemporary(shadowMap);
    // From here on the context serves passes that sample the mask instead of the depth map.
    SetKeyword(passContext, "SHADOWS_SOFT", shadowType == 2);
    SetKeyword(passContext, "SHADOWS_SPLIT_SPHERES", splitSpheres);
    passContext.EnableKeyword("SHADOWS_SCREEN");
    passContext.DisableKeyword("SHADOWS_DEPTH");
    passContext.DisableKeyword("SHADOWS_CUBE");
    RunLightShadowEvent(light, 3, 0xFFFFFFFFu, passContext);
    return mask;
}

void CleanupScreenSpaceShadows()
{
    // The next request finds no material under id 0 and creates one. The warning flag stays set,
    // so clean-up does not bring the warning back.
    s_MaterialID = 0;
}
