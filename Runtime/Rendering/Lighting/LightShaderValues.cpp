/*
 * Turns light data into the values shaders read: built-in vectors and a light matrix, keyword bits
 * that select the shader variant, and a light texture in the pass's property sheet. Results go
 * through a LightPassTarget, and vector slots are found by name once and then shared. A forward
 * base pass takes its lights from a ForwardLightsBlock, while an additive pass handles a single
 * light. The two vertex-lit entry points first build a compact array of VertexLightInfo and then
 * hand it to one common routine. The scissor functions at the end are separate and turn a light's
 * screen rectangle into device pixels.
 */
#include "Runtime/Rendering/Lighting/LightShaderValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/Rendering/Lighting/ForwardLights.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
// Slot of builtins->matrices that both forward setups fill with the light's matrix.
constexpr int kMatrixLight0 = 15;
// Upper bound of the per-light vector slots written for vertex lighting; it also sizes the local
// arrays below, so lights beyond the eighth are dropped.
constexpr int kMaxVertexLitLights = 8;

// Slots resolved by name. For the arrays only element 0 is looked up, and the further elements are
// reached by adding to its index.
struct LightVectorIndices
{
    int worldSpaceLightPos0 = BuiltinVectorIndex("_WorldSpaceLightPos0");
    int lightColor0 = BuiltinVectorIndex("_LightColor0");
    int lightPosX = BuiltinVectorIndex("sorvi_4LightPosX0");
    int lightPosY = BuiltinVectorIndex("sorvi_4LightPosY0");
    int lightPosZ = BuiltinVectorIndex("sorvi_4LightPosZ0");
    int lightAtten4 = BuiltinVectorIndex("sorvi_4LightAtten0");
    int lightColor = BuiltinVectorIndex("sorvi_LightColor0");
    int lightPosition = BuiltinVectorIndex("sorvi_LightPosition0");
    int spotDirection = BuiltinVectorIndex("sorvi_SpotDirection0");
    int lightAtten = BuiltinVectorIndex("sorvi_LightAtten0");
    int vertexLightParams = BuiltinVectorIndex("sorvi_VertexLightParams");
    int ambient = BuiltinVectorIndex("glstate_lightmodel_ambient");
};

const LightVectorIndices& Indices()
{
    // Built on the first call only, because each member costs a string search over the whole table
    // of built-in names.
    static const LightVectorIndices indices;
    return indices;
}

// element steps through consecutive slots, so an array such as sorvi_LightColor0 must lie
// contiguously in the built-in vectors.
Vector4f& Vec(LightPassTarget& target, int index, int element = 0)
{
    return target.builtins->vectors[index + element];
}

Vector4f ColorVector(const ColorRGBA& c, float scale)
{
    return Vector4f(c.r * scale, c.g * scale, c.b * scale, c.a * scale);
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

void SetLightTexture(LightPassTarget& target, const LightTextureBinding& binding)
{
    // A target without a property sheet still gets its vectors and keywords, but no texture.
    if (target.properties == nullptr)
        return;
    // The property name is initialised once, on the first bind, and reused afterwards.
    static FastPropertyName name = []
    {
        FastPropertyName n;
        n.Init("_LightTexture0");
        return n;
    }();
    target.properties->SetTextureId(name, binding.textureID.m_ID, binding.dimension, 0);
}

// The texture a light binds: its cookie, else the type's default; none for directional lights without one.
bool ChooseLightTexture(const SharedLightData& light, const LightTextureBinding& cookie, const LightTextures& textures,
                        LightTextureBinding& out)
{
    // Both the flag and a non-zero texture id are needed; a cookie flagged but without a texture
    // falls back to the type's default.
    const bool hasCookie = light.m_HasCookie && cookie.textureID.m_ID != 0;
    switch (light.m_Type)
    {
    case kLightSpot:
        out = hasCookie ? cookie : textures.defaultSpot;
        return true;
    case kLightDirectional:
        out = cookie;
        return hasCookie;
    case kLightPoint:
        out = hasCookie ? cookie : textures.attenuation;
        return true;
    default:
        return false;
    }
}

LightTextureBinding CookieBinding(const CookieTextureInfo& info)
{
    LightTextureBinding binding;
    binding.textureID = info.textureID;
    binding.dimension = info.dimension;
    return binding;
}

// The w component tells shaders the two cases apart: 0 for a direction towards the light, 1 for a
// position. A directional light shining along (0, -1, 0) gives (0, 1, 0, 0).
Vector4f LightPosition0(const SharedLightData& light)
{
    if (light.m_Type == kLightDirectional)
    {
        const Vector3f f = light.GetForward();
        return Vector4f(-f.x, -f.y, -f.z, 0.0f);
    }
    const Vector3f p = light.GetPosition();
    return Vector4f(p.x, p.y, p.z, 1.0f);
}
} // namespace

// Linear search with string compares, which is why the results are kept in LightVectorIndices
// instead of being looked up per light.
int BuiltinVectorIndex(const char* name)
{
    for (int i = 0; i < kBuiltinShaderVectorParamCount; ++i)
        if (std::strcmp(GetBuiltinVectorName(i), name) == 0)
            return i;
    return -1;
}

// Both bits are written on each call, so a false argument clears what an earlier object left set.
void SetLightmapKeywords(KeywordBitSet& keywords, bool bakedLightmap, bool realtimeLightmap)
{
    keywords.Set(kKeywordLightmapOn, bakedLightmap);
    keywords.Set(kKeywordDynamicLightmapOn, realtimeLightmap);
}

// Follows 1 / (1 + 25x), which would still be 1/26 at the edge of the range, so the last part is
// faded linearly to reach exactly 0 at x = 1.
float LightAttenuation(float x)
{
    const float r = 1.0f / (1.0f + 25.0f * x);
    // x is a squared distance, so 0.64 stands for 80% of the range.
    const float fadeStart = 0.8f * 0.8f;
    if (x > 1.0f)
        return 0.0f;
    // At x = 0.82 the fade is 1 - 0.18 / 0.36 = 0.5, so the result is half of 1 / 21.5, about
    // 0.023.
    if (x >= fadeStart)
        return r * (1.0f - (x - fadeStart) / (1.0f - fadeStart));
    return r;
}

// The five light type keywords exclude one another, so they are all cleared before one is set. The
// loop relies on their values being consecutive; the lightmap and vertex light keywords lie
// outside that run and stay untouched.
void SetLightTypeKeyword(const SharedLightData& light, KeywordBitSet& keywords)
{
    for (ShaderKeyword k = kKeywordLightSpot; k <= kKeywordLightPointCookie; ++k)
        keywords.Clear(k);
    switch (light.m_Type)
    {
    case kLightSpot:
        // Spots have no cookie variant: ChooseLightTexture gives them a texture in either case.
        keywords.Set(kKeywordLightSpot);
        break;
    case kLightDirectional:
        keywords.Set(light.m_HasCookie ? kKeywordLightDirectionalCookie : kKeywordLightDirectional);
        break;
    case kLightPoint:
        keywords.Set(light.m_HasCookie ? kKeywordLightPointCookie : kKeywordLightPoint);
        break;
    default:
        break;
    }
}

// Builds the transform from world space to the light's texture space. The products apply from
// right to left: into light space first, then the scaling, then the projection or offset.
bool CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    const Matrix4x4f& w = light.worldToLocal;
    Matrix4x4f scale;
    switch (light.m_Type)
    {
    case kLightSpot:
    {
        Matrix4x4f p;
        p.SetIdentity();
        // Makes w proportional to depth, so that dividing by w projects the cookie. With cotangent
        // 1 and range 10, the light-space point (2, 0, 5) gets x = 0.2 and w = 2 * 0.5 = 1, hence
        // 0.2 after the division.
        p.Get(3, 2) = 2.0f / light.m_SpotCotangent;
        p.Get(3, 3) = 0.0f;
        const float s = 1.0f / light.GetRange();
        scale.SetScale(Vector3f(s, s, s));
        out = Multiply(Multiply(p, scale), w);
        return true;
    }
    case kLightDirectional:
    {
        if (!light.m_HasCookie)
            return false;
        // One cookie tile spans m_CookieSize units centred on the light. With size 10, x = -5 maps
        // to 0 and x = 5 to 1; depth is flattened to 0.
        const float s = 1.0f / light.m_CookieSize;
        scale.SetScale(Vector3f(s, s, 0.0f));
        Matrix4x4f t;
        t.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        out = Multiply(Multiply(t, scale), w);
        return true;
    }
    case kLightPoint:
    {
        // Normalises by the range, so the squared length of the result is the x that
        // LightAttenuation takes: 1 at the edge of the range.
        const float s = 1.0f / light.GetRange();
        scale.SetScale(Vector3f(s, s, s));
        out = Multiply(scale, w);
        return true;
    }
    default:
        return false;
    }
}

void SetLightColorAndTexture(const SharedLightData& light, float fade, LightPassTarget& target,
                             const LightTextureBinding& cookie, const LightTextures& textures)
{
    Vec(target, Indices().lightColor0) = ColorVector(light.m_VertexLight.color, fade);
    LightTextureBinding chosen;
    if (ChooseLightTexture(light, cookie, textures, chosen))
        SetLightTexture(target, chosen);
}

// Writes one light for an additive pass; fade scales its colour only, not its position or matrix.
void SetupForwardAddLight(const SharedLightData& light, float fade, LightPassTarget& target,
                          const LightTextureBinding& cookie, const LightTextures& textures)
{
    Vec(target, Indices().worldSpaceLightPos0) = LightPosition0(light);
    Matrix4x4f matrix;
    // A light without a matrix leaves the slot as it was. That happens for a directional light
    // without a cookie, whose keyword variant differs from the cookie one.
    if (CalculateLightMatrix(light, matrix))
        target.builtins->matrices[kMatrixLight0] = matrix;
    SetLightTypeKeyword(light, *target.keywords);
    SetLightColorAndTexture(light, fade, target, cookie, textures);
}

// Packs up to four vertex lights and then sets the main light. The block's light array holds the
// pixel lights first, so the vertex lights start at pixelLightCount, and the occlusion values
// follow the same order.
void SetupForwardBaseLights(const ForwardLightsBlock& block, LightPassTarget& target, const LightTextures& textures)
{
    const LightVectorIndices& idx = Indices();
    const int vertexCount = std::min(block.vertexLightCount, 4);
    if (vertexCount == 0)
        target.keywords->Clear(kKeywordVertexLightOn);
    else
    {
        // Stored by component: x holds the x coordinates of all four lights, y and z likewise, so
        // a shader can process four lights at once.
        Vector4f x(0, 0, 0, 0), y(0, 0, 0, 0), z(0, 0, 0, 0), atten(1, 1, 1, 1);
        Vector4f colors[4];
        const ActiveLight* const* lights = block.GetLights() + block.pixelLightCount;
        const float* occlusion = block.GetOcclusionValues() + block.pixelLightCount;
        for (int i = 0; i < vertexCount; ++i)
        {
            float weight = 1.0f;
            // The first vertex light takes the share that the last pixel light's fade leaves over:
            // a fade of 0.75 gives 0.25. This test comes first, so a lone vertex light gets
            // lastVertexLightFade only when the pixel fade is 1.
            if (i == 0 && block.lastPixelLightFade != 1.0f)
                weight = 1.0f - block.lastPixelLightFade;
            else if (i == vertexCount - 1)
                weight = block.lastVertexLightFade;
            weight *= occlusion[i];
            const SharedLightData& d = *lights[i]->lightData;
            const Vector3f p = d.GetPosition();
            (&x.x)[i] = p.x;
            (&y.x)[i] = p.y;
            (&z.x)[i] = p.z;
            // 25 / range² times the squared distance equals the 25x in LightAttenuation. Range 10
            // gives 0.25, so at distance 5 the term is 6.25.
            const float range = d.GetRange();
            (&atten.x)[i] = 25.0f / (range * range);
            colors[i] = ColorVector(d.m_VertexLight.color, weight);
        }
        Vec(target, idx.lightPosX) = x;
        Vec(target, idx.lightPosY) = y;
        Vec(target, idx.lightPosZ) = z;
        Vec(target, idx.lightAtten4) = atten;
        for (int i = 0; i < 4; ++i)
            Vec(target, idx.lightColor, i) = colors[i];
        target.keywords->Set(kKeywordVertexLightOn);
    }

    // Without a main light, colour and position become zero so that nothing from an earlier object
    // lights this one.
    if (block.mainLight == nullptr)
    {
        Vec(target, idx.lightColor0) = Vector4f(0, 0, 0, 0);
        Vec(target, idx.worldSpaceLightPos0) = Vector4f(0, 0, 0, 0);
        return;
    }
    const SharedLightData& main = *block.mainLight->lightData;
    const Vector3f f = main.GetForward();
    // The main light is treated as directional here, with w = 0, whatever its type.
    Vec(target, idx.worldSpaceLightPos0) = Vector4f(-f.x, -f.y, -f.z, 0.0f);
    Matrix4x4f matrix;
    if (CalculateLightMatrix(main, matrix))
        target.builtins->matrices[kMatrixLight0] = matrix;
    SetLightTypeKeyword(main, *target.keywords);
    Vec(target, idx.lightColor0) = ColorVector(main.m_VertexLight.color, block.mainLightOcclusion);
    LightTextureBinding chosen;
    if (ChooseLightTexture(main, CookieBinding(block.mainLight->cookie), textures, chosen))
        SetLightTexture(target, chosen);
}

// Writes view-space light data, so target.view must be set before the call. The count is clamped
// to 0 to 8, and the light type keywords are derived from the whole set of lights, not from a
// single one.
void SetupVertexLitLights(int count, const VertexLightInfo* lights, LightPassTarget& target)
{
    const LightVectorIndices& idx = Indices();
    const int n = std::clamp(count, 0, kMaxVertexLitLights);
    const Matrix4x4f& v = target.view;
    bool anySpot = false;
    bool anyNonDirectional = false;
    for (int i = 0; i < n; ++i)
    {
        const VertexLightInfo& l = lights[i];
        Vec(target, idx.lightColor, i) = ColorVector(l.color, 1.0f);
        if (l.type == kLightDirectional)
        {
            // For directional lights position holds a direction. It is transformed as a vector, so
            // the camera's translation has no effect, and is negated to point towards the light.
            const Vector3f d = v.MultiplyVector3(Vector3f(l.position.x, l.position.y, l.position.z));
            Vec(target, idx.lightPosition, i) = Vector4f(-d.x, -d.y, -d.z, 0.0f);
        }
        else
        {
            const Vector3f p = v.MultiplyPoint3(Vector3f(l.position.x, l.position.y, l.position.z));
            Vec(target, idx.lightPosition, i) = Vector4f(p.x, p.y, p.z, 1.0f);
            anyNonDirectional = true;
        }
        const float range2 = l.range * l.range;
        // A positive spot angle, not the type, marks a spot here.
        if (l.spotAngle > 0.0f)
        {
            anySpot = true;
            const Vector3f d = v.MultiplyVector3(Vector3f(l.spotDirection.x, l.spotDirection.y, l.spotDirection.z));
            Vec(target, idx.spotDirection, i) = Vector4f(-d.x, -d.y, -d.z, 0.0f);
            // Half the cone angle gives the outer cosine and a quarter gives the inner one. For 60
            // degrees these are cos 30 = 0.866 and cos 15 = 0.966, so the stored scale is about
            // 10. A cone too narrow for the cosines to differ uses 1 and avoids a division by
            // zero.
            const float a = l.spotAngle * 3.1415927f / 180.0f;
            const float outer = std::cos(a / 2.0f);
            const float difference = std::cos(a / 4.0f) - outer;
            Vec(target, idx.lightAtten, i) =
                Vector4f(outer, difference != 0.0f ? 1.0f / difference : 1.0f, l.quadraticAttenuation, range2);
        }
        else
        {
            Vec(target, idx.spotDirection, i) = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
            // No cosine is below -1, so this threshold excludes no direction.
            Vec(target, idx.lightAtten, i) = Vector4f(-1.0f, 1.0f, l.quadraticAttenuation, range2);
        }
    }
    for (int i = n; i < kMaxVertexLitLights; ++i)
    {
        // Black colour keeps the unused slots from adding light left over from an earlier object.
        Vec(target, idx.lightColor, i) = Vector4f(0, 0, 0, 0);
        Vec(target, idx.lightPosition, i) = Vector4f(0, 0, 1, 0);
    }
    Vec(target, idx.vertexLightParams) = Vector4f(static_cast<float>(n), 0.0f, 1.0f, 0.0f);
    for (ShaderKeyword k = kKeywordLightSpot; k <= kKeywordLightPointCookie; ++k)
        target.keywords->Clear(k);
    // One spot is enough to choose the spot variant for all lights; with directional lights only,
    // no type keyword stays set.
    if (anySpot)
        target.keywords->Set(kKeywordLightSpot);
    else if (anyNonDirectional)
        target.keywords->Set(kKeywordLightPoint);
}

// Uses the first eight lights of the block, pixel and vertex lights alike.
void SetupVertexLitLightsForObject(const ForwardLightsBlock& block, LightPassTarget& target)
{
    VertexLightInfo infos[kMaxVertexLitLights];
    const int n = std::min(block.TotalLightCount(), kMaxVertexLitLights);
    const ActiveLight* const* lights = block.GetLights();
    const float* occlusion = block.GetOcclusionValues();
    for (int i = 0; i < n; ++i)
    {
        // Works on a copy, so the scaling by occlusion and fade does not reach the shared light
        // data.
        infos[i] = lights[i]->lightData->m_VertexLight;
        const float scale = occlusion[i] * lights[i]->fade;
        infos[i].color = ColorRGBA(infos[i].color.r * scale, infos[i].color.g * scale, infos[i].color.b * scale, 1.0f);
    }
    SetupVertexLitLights(n, infos, target);
}

void SetupVertexLightsFromLights(const Light* const* lights, int count, const Vector4f& ambient,
                                 LightPassTarget& target)
{
    Vec(target, Indices().ambient) = ambient;
    VertexLightInfo infos[kMaxVertexLitLights];
    int n = 0;
    // Null entries are skipped and the rest are packed together, so n can be smaller than count.
    for (int i = 0; i < count && n < kMaxVertexLitLights; ++i)
        if (lights[i] != nullptr)
            infos[n++] = lights[i]->GetLightData().m_VertexLight;
    SetupVertexLitLights(n, infos, target);
}

// Screen rectangles are fractions of the viewport, scaled here to pixels. Returns how many entries
// of out were written; without single-pass stereo only out[0] is.
int CalculateLightScissorRects(const ActiveLight& light, bool perEye, int currentEye, const Rectf& viewport,
                               bool relative, bool singlePassStereo, RectInt out[2])
{
    if (singlePassStereo)
    {
        for (int e = 0; e < 2; ++e)
        {
            const Rectf& r = light.screenRects[e];
            // Each eye owns half of the viewport's width: with width 2000, eye 1 and r.x = 0.5,
            // the left edge is 1.5 * 2000 / 2 = 1500.
            out[e] = RectfToRectInt(Rectf((e + r.x) * viewport.width / 2.0f, r.y * viewport.height,
                                          r.width * viewport.width / 2.0f, r.height * viewport.height));
        }
        return 2;
    }
    const Rectf& r = light.screenRects[perEye ? (currentEye & 1) : 0];
    Rectf pixels(r.x * viewport.width, r.y * viewport.height, r.width * viewport.width, r.height * viewport.height);
    // relative means the result is measured from the viewport's own corner, so its origin is left
    // out.
    if (!relative)
    {
        pixels.x += viewport.x;
        pixels.y += viewport.y;
    }
    out[0] = RectfToRectInt(pixels);
    return 1;
}

void SetLightScissorRect(const ActiveLight& light, bool perEye, int currentEye, const Rectf& viewport, bool relative,
                         GfxDevice& device)
{
    // Needs room for two, because the stereo path fills both entries.
    RectInt rects[2];
    // The device has no two-eye scissor: in single-pass stereo both eyes share eye 0's rectangle.
    CalculateLightScissorRects(light, perEye, currentEye, viewport, relative, device.GetSinglePassStereo(), rects);
    device.SetScissorRect(&rects[0]);
}

// rect is only read when enabling.
void SetScissorEnabled(bool enable, const RectInt& rect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(&rect);
    else
        device.DisableScissor();
}
