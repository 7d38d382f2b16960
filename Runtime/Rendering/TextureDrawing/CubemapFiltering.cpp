/*
 * Draws into the faces of cube render textures: it blends two cubes, runs a material over masked
 * faces, and blurs a cube down its mip chain before resampling it into specular levels. The
 * drawing paths share FaceDrawingScope, which holds the device matrices, and CubeFaceDrawer, which
 * draws one quad per face. The drawer needs its material first, then the material's values, then
 * the faces, all inside a live scope. The kept materials are process-wide and are looked up again
 * by instance id.
 */
#include "Runtime/Rendering/TextureDrawing/CubemapFiltering.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

// With width 128 and mip 1 the spread is (1/6)^1.9 x 256, about 8.5. The highest threshold it
// reaches is 8, at level 2, so the result is 2 + 0.5 / 8, about 2.06. A spread below 2 reaches no
// level and gives -1.
float GetConvolutionSampleLevel(int width, int mip)
{
    // m / 6 grows as a float by steps of 1/6, as the convolution loop keeps it.
    float fraction = 0.0f;
    for (int m = 1; m <= mip; ++m)
        fraction += 0.16666667f;
    const float spread = std::pow(fraction, 1.9f) * 2.0f * float(width);
    if ((width >> mip) == 1)
        return 7.0f;
    int level = 7;
    float threshold = 256.0f;
    // Here threshold equals 2^(level + 1), from 256 at level 7 down to 2 at level 0, so the loop
    // stops at the highest level the spread reaches.
    while (level >= 0 && spread < threshold)
    {
        threshold *= 0.5f;
        --level;
    }
    if (level < 0)
        return -1.0f;
    const float base = std::ldexp(1.0f, level + 1);
    // Linear between base and twice base, so neighbouring levels join without a jump: a spread of
    // 8 gives 2, 12 gives 2.5 and 16 gives 3.
    return float(level) + (spread - base) / base;
}

namespace
{
constexpr int kQuadsPrimitive = 2;
constexpr uint32_t kMaterialHideFlags = 61;
constexpr float kFirstFaceDepth = 0.99998474f;
constexpr float kFaceDepthStep = 1.0f / 65536.0f;

// Indexed by face, corner and axis. The component that is constant in a row tells the face: +X,
// -X, +Y, -Y, +Z, -Z for 0 to 5. The corners go round the face, an order DrawFace depends on.
const float kFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

// The three cube materials, by instance id: null until first use, kept for
// the process (one destroyed meanwhile is made again).
int32_t s_BlendMaterial = 0;
int32_t s_BlurMaterial = 0;
int32_t s_CopyMaterial = 0;

// Keeping an id instead of a pointer makes a destroyed material come back as null rather than
// dangle. The cast is unchecked, so pass only ids taken from materials.
Material* Resolve(int32_t id)
{
    return static_cast<Material*>(Object::FindByInstanceID(id));
}

Shader* FindNamedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

Material* MakeMaterial(Shader* shader)
{
    Material* material = Material::CreateMaterial(shader, kMaterialHideFlags);
    return material;
}

Material* GetBlendMaterial()
{
    if (Material* material = Resolve(s_BlendMaterial))
        return material;
    Shader* shader = FindNamedShader("Hidden/CubeBlend");
    if (shader == nullptr)
        return nullptr;
    Material* material = MakeMaterial(shader);
    s_BlendMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// The blur and copy materials come together: neither without both shaders.
bool GetBlurAndCopyMaterials(Material*& blur, Material*& copy)
{
    blur = Resolve(s_BlurMaterial);
    copy = Resolve(s_CopyMaterial);
    if (blur != nullptr && copy != nullptr)
        return true;
    Shader* blurShader = FindNamedShader("Hidden/CubeBlur");
    Shader* copyShader = FindNamedShader("Hidden/CubeCopy");
    // Both shaders are checked before anything is made, so a missing one leaves no new material
    // behind. One output may still be non-null on false; callers must go by the return value.
    if (blurShader == nullptr || copyShader == nullptr)
        return false;
    if (blur == nullptr)
    {
        blur = MakeMaterial(blurShader);
        s_BlurMaterial = blur != nullptr ? blur->GetInstanceID() : 0;
    }
    if (copy == nullptr)
    {
        copy = MakeMaterial(copyShader);
        s_CopyMaterial = copy != nullptr ? copy->GetInstanceID() : 0;
    }
    return blur != nullptr && copy != nullptr;
}

bool IsFlippedTarget(const RenderTexture* texture)
{
    return texture != nullptr && texture->NeedsInvertedProjection();
}

// The device matrices of the face drawing: saved, the face projection set,
// restored with the clip planes at the end.
class FaceDrawingScope
{
public:
    FaceDrawingScope(GfxDevice& device, const RenderTexture* target) : m_Device(device)
    {
        m_Saved.Save(device);
        m_Invert = device.GetInvertProjectionMatrix();
        LoadOrthoProjection(-1.0f, 100.0f, device);
        device.SetInvertProjectionMatrix(IsFlippedTarget(target));
    }
    ~FaceDrawingScope()
    {
        // Leaves no render texture active. The one that was active before the scope is not brought
        // back, so a caller that needs it must set it again.
        RenderTexture::SetActive(nullptr);
        m_Device.SetInvertProjectionMatrix(m_Invert);
        m_Saved.Restore();
        UpdateCameraClipPlanes(m_Device);
    }
    FaceDrawingScope(const FaceDrawingScope&) = delete;
    FaceDrawingScope& operator=(const FaceDrawingScope&) = delete;

private:
    GfxDevice& m_Device;
    SavedDeviceMatrices m_Saved;
    bool m_Invert = false;
};

bool LastMip(const RenderTexture& target)
{
    return target.GetMipmapCount() <= 1 || target.GetAutoGenerateMips();
}

// z is a reference and carries on across calls, so later levels keep stepping down too. Faces
// outside the mask use no depth: mask 5 draws faces 0 and 2 and lowers z twice.
void DrawMaskedFaces(CubeFaceDrawer& drawer, RenderTexture* target, int mip, uint32_t mask, float& z, bool step)
{
    for (int face = 0; face < 6; ++face)
    {
        if ((mask & (1u << face)) == 0)
            continue;
        drawer.DrawFace(target, mip, face, z);
        if (step)
            z -= kFaceDepthStep;
    }
}

void CopyLevel(CubeFaceDrawer& drawer, Material* copy, RenderTexture* from, RenderTexture* into, int mip, float level,
               uint32_t mask, float& z)
{
    drawer.SetMaterial(copy);
    drawer.SetTexture("_MainTex", from);
    drawer.SetFloat("_Level", level);
    DrawMaskedFaces(drawer, into, mip, mask, z, true);
}
} // namespace

void GetKeptCubeMaterials(Material* out[3])
{
    out[0] = Resolve(s_BlendMaterial);
    out[1] = Resolve(s_BlurMaterial);
    out[2] = Resolve(s_CopyMaterial);
}

CubeFaceDrawer::CubeFaceDrawer() = default;

void CubeFaceDrawer::SetMaterial(Material* material)
{
    if (material == m_Material)
        return;
    m_Material = material;
    m_Pass = 0;
    ShaderGlobalState* global = GetShaderGlobalState();
    m_Channels = material != nullptr && global != nullptr ? material->SetPass(0, *global) : -1;
}

// The value goes onto the material itself and stays there after the drawer is gone. Without a
// material the call is dropped, so SetMaterial has to come first.
void CubeFaceDrawer::SetTexture(const char* property, Texture* texture)
{
    if (m_Material == nullptr)
        return;
    FastPropertyName id;
    id.Init(property);
    m_Material->SetTexture(id, texture);
}

void CubeFaceDrawer::SetFloat(const char* property, float value)
{
    if (m_Material == nullptr)
        return;
    FastPropertyName id;
    id.Init(property);
    m_Material->SetFloat(id, value);
}

void CubeFaceDrawer::DrawFace(RenderTexture* target, int mip, int face, float z)
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* global = GetShaderGlobalState();
    if (device == nullptr || global == nullptr || m_Material == nullptr)
        return;
    RenderTexture::SetActive(target, mip, face, 0, 0);
    // The values set since the last face reach the pass when it is applied.
    m_Channels = m_Material->SetPass(m_Pass, *global);
    const float(*corners)[3] = kFaceCorners[face];
    const float quad[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The quad goes round in the opposite direction to the corner table, so entries 1 and 3 change
    // places: vertex (0, 1) takes corner 3. In plain order each face would come out mirrored
    // across its diagonal.
    const int cornerOf[4] = {0, 3, 2, 1};
    device->ImmediateBegin(kQuadsPrimitive, m_Channels < 0 ? 0 : m_Channels);
    for (int v = 0; v < 4; ++v)
    {
        const float* c = corners[cornerOf[v]];
        device->ImmediateTexCoordAll(c[0], c[1], c[2]);
        device->ImmediateVertex(quad[v][0], quad[v][1], z);
    }
    device->ImmediateEnd();
}

bool BlendCubemap(Texture* a, Texture* b, float t, RenderTexture* target)
{
    // A missing target or input draws nothing.
    if (a == nullptr || b == nullptr || target == nullptr)
        return false;
    Material* material = GetBlendMaterial();
    if (material == nullptr)
        return false;
    FastPropertyName texA, texB, value;
    texA.Init("_TexA");
    texB.Init("_TexB");
    value.Init("_value");
    material->SetTexture(texA, a);
    material->SetTexture(texB, b);
    material->SetFloat(value, std::clamp(t, 0.0f, 1.0f));
    RenderCubemapFacesWithMaterial(material, 63, target);
    return true;
}

bool RenderCubemapFacesWithMaterial(Material* material, uint32_t faceMask, RenderTexture* target)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || material == nullptr || target == nullptr || !target->Create())
        return false;
    FaceDrawingScope scope(*device, target);
    CubeFaceDrawer drawer;
    drawer.SetMaterial(material);
    float z = kFirstFaceDepth;
    // Width 128 gives levels 0 to 7. With step false z stays the same, and _Level tells the
    // material which level is being drawn.
    for (int m = 0; (target->GetWidth() >> m) > 0; ++m)
    {
        drawer.SetFloat("_Level", float(m));
        DrawMaskedFaces(drawer, target, m, faceMask, z, false);
        if (LastMip(*target))
            break;
    }
    return false;
}

// Odd levels are blurred from A into B and even ones from B into A, each from the level before it,
// so with two different cubes no draw reads the cube it writes. Afterwards either the chain is
// gathered in B and resampled into A, or the odd levels return to A, where a later call with a
// higher first can pick them up.
int FilterReflectionCubemapMips(RenderTexture* a, RenderTexture* b, bool keepPreviousLevel, uint32_t mask, int first,
                                int last, bool final)
{
    Material* blur = nullptr;
    Material* copy = nullptr;
    GfxDevice* device = GetGfxDevice();
    if (a == nullptr || b == nullptr || device == nullptr || !GetBlurAndCopyMaterials(blur, copy))
        return -1;
    // As the blend: a cube that cannot be made (its Create reports why) is not drawn into.
    if (!a->Create() || !b->Create())
        return -1;
    a->SetFilterMode(0);
    b->SetFilterMode(0);
    const uint32_t firstMip = uint32_t(first), lastMip = uint32_t(last);
    int result = 0;
    GfxFrameScope frame;
    {
        FaceDrawingScope scope(*device, b);
        CubeFaceDrawer drawer;
        float z = kFirstFaceDepth;
        const int width = a->GetWidth();

        // The blur chain, ping-ponging between the two cubemaps.
        bool lastWasSizeOne = false;
        // The reciprocal of the written level's size: 1/64 for level 1 of width 128, doubling as
        // the size halves. It advances in the loop header, so levels skipped by continue keep it
        // in step.
        float texel = width > 1 ? 1.0f / float(width >> 1) : 1.0f;
        for (int m = 1, size = width >> 1; size > 0; ++m, size >>= 1, texel *= 2.0f)
        {
            if (uint32_t(m) > lastMip)
                continue;
            if (uint32_t(m) < firstMip)
            {
                // An even first level reads its source from B, while the finished levels are in A,
                // so that source is copied over first. With first 4, level 3 goes to B; with first
                // 5, level 4 is read from A and needs no copy. Setting keepPreviousLevel requires
                // B to hold the level already.
                if (uint32_t(m) == firstMip - 1 && b != a && (m & 1) != 0 && !keepPreviousLevel)
                    CopyLevel(drawer, copy, a, b, m, float(m), mask, z);
                continue;
            }
            drawer.SetMaterial(blur);
            drawer.SetFloat("_Texel", texel);
            drawer.SetFloat("_Scale", 1.0f);
            drawer.SetFloat("_Radius", 3.0f);
            drawer.SetFloat("_Level", float(m - 1));
            const bool even = (m & 1) == 0;
            drawer.SetTexture("_MainTex", even ? b : a);
            DrawMaskedFaces(drawer, even ? a : b, m, mask, z, true);
            lastWasSizeOne = size == 1;
        }

        // B already has the odd levels blurred in this call, so only even levels and those before
        // first come from A. For width 128 and first 5 that means 0 to 4 and 6, joining 5 and 7.
        if (lastWasSizeOne && final)
        {
            // Gather the chain into B, then resample it into A's specular levels.
            for (int m = 0; (width >> m) > 0; ++m)
                if (uint32_t(m) < firstMip || (m & 1) == 0)
                    CopyLevel(drawer, copy, a, b, m, float(m), mask, z);
            b->SetFilterMode(2);
            // This overwrites A, so the gather must be complete before it starts. Level 0 of A is
            // left as it was.
            for (int m = 1; (width >> m) > 0; ++m)
                CopyLevel(drawer, copy, b, a, m, GetConvolutionSampleLevel(width, m), mask, z);
            result = (mask & (1u << 5)) != 0 ? 1 : 0;
        }
        else if (b != a)
        {
            // The odd levels were blurred into B: copy them back.
            for (int m = 1; (width >> m) > 0; m += 2)
            {
                if (uint32_t(m) < firstMip || uint32_t(m) > lastMip)
                    continue;
                drawer.SetMaterial(copy);
                drawer.SetTexture("_MainTex", b);
                drawer.SetFloat("_Level", float(m));
                for (int face = 0; face < 6; ++face)
                {
                    if ((mask & (1u << face)) == 0)
                        continue;
                    drawer.DrawFace(a, m, face, z);
                    z -= kFaceDepthStep;
                    // Set again for each face, so the last one copied decides. Width 128 gives 1
                    // at level 7 when the mask includes face 5.
                    result = ((width >> m) == 1 && (mask & (1u << 5)) != 0) ? 1 : 0;
                }
            }
        }
    }
    if (result == 1)
        a->SetFilterMode(2);
    return result;
}
