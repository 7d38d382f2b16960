/*
 * Turns the scene's ambient settings into light for realtime GI. UpdateGIEnvironment hashes those
 * settings and, when the hash differs from the stored one, fills a six-face float cube, averages
 * each face and queues an update with the result. The cube comes from a rendered skybox, three
 * ambient colours or one flat colour, and the hash takes the same branch as the fill. The same
 * face renderer also feeds a spherical harmonics ambient probe. Faces share one order and one axis
 * table throughout, so rendering, filling and projection must stay in step.
 */
#include "Runtime/GI/Realtime/GIEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/Hashing/SpookyHash.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/Skybox.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/Material.h"

// For each face, the rows are the direction of rising u, that of rising v, and the reverse of the
// outward direction. They serve as the view rotation when rendering and as texel directions when
// projecting. Face 0 ends in (-1, 0, 0), so it looks along +X; the order is +X, -X, +Y, -Y, +Z,
// -Z.
const float kGIEnvironmentFaceAxes[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
// Indexed by face, giving the material pass to draw: face 0 (+X) uses pass 2 and face 4 (+Z) pass
// 0.
const int kSixPassSkyboxFacePass[6] = {2, 3, 4, 5, 0, 1};

namespace
{
constexpr int kAmbientProbeFaceSize = 64;
// Mixed into each non-empty environment hash, so a new value here makes all stored ones differ.
constexpr uint32_t kEnvironmentHashSalt = 201512230u;

// A running SpookyHash128 state.
struct HashState
{
    Hash128 value;
    // The previous value seeds the next call, so the order and the split of the data both affect
    // the result.
    void Add(const void* data, size_t length) { SpookyHash128(data, length, &value.u64[0], &value.u64[1]); }
    template <class T> void AddValue(const T& v) { Add(&v, sizeof(T)); }
};

// Hashes the colour in linear space with alpha untouched, the form in which the flat fill writes
// it.
void AddLinearColour(HashState& state, const ColorRGBA& gamma)
{
    const float c[4] = {GammaToLinearSpace(gamma.r), GammaToLinearSpace(gamma.g), GammaToLinearSpace(gamma.b), gamma.a};
    state.Add(c, sizeof(c));
}

// Gives the sun's local -Z axis in world space, which the skybox shaders receive as the light
// direction. With no sun, game object or transform it falls back to (0, 0, -1).
Vector3f SunForward(const RenderSettings& settings)
{
    Light* sun = settings.GetSun();
    Transform* transform =
        sun != nullptr && sun->GetGameObject() != nullptr ? sun->GetGameObject()->FindComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, -1)) : Vector3f(0, 0, -1);
}

Hash128 SkyboxHash(Material& material, const RenderSettings& settings)
{
    const Vector3f sun = SunForward(settings);
    // Steps of about a thousandth keep tiny rotations from forcing a new render: 0.7071 and 0.7073
    // both become 707, while 0.7076 becomes 708.
    const int32_t quantised[3] = {int32_t(double(sun.x) * 1000.0 + 0.5), int32_t(double(sun.y) * 1000.0 + 0.5),
                                  int32_t(double(sun.z) * 1000.0 + 0.5)};
    HashState sunHash;
    sunHash.Add(quantised, sizeof(quantised));
    HashState state;
    // The material's hash is the starting state and the sun is chained onto it, because a skybox
    // may draw the sun without any material property changing.
    state.value = ComputeGIMaterialHash(material);
    state.AddValue(sunHash.value);
    return state.value;
}

const GISettings* CurrentGISettings()
{
    LightmapSettings* lightmaps = GetLightmapSettings();
    return lightmaps != nullptr ? &lightmaps->GetGISettings() : nullptr;
}

float ToLinear(float v)
{
    return GammaToLinearSpace(v);
}

// One texel's red, green and blue as stored (bytes scaled by 1/255).
void ReadTexel(const GIFaceImage& image, size_t index, float rgb[3])
{
    if (image.isFloat)
    {
        // Texels are four channels wide in both layouts; alpha is skipped.
        const float* t = static_cast<const float*>(image.texels) + 4 * index;
        rgb[0] = t[0], rgb[1] = t[1], rgb[2] = t[2];
        return;
    }
    const uint8_t* t = static_cast<const uint8_t*>(image.texels) + 4 * index;
    for (int i = 0; i < 3; ++i)
        rgb[i] = float(t[i]) * (1.0f / 255.0f);
}

// Saves what rendering the cube faces changes and puts it back.
class SkyboxRenderScope
{
public:
    // The matrices and shader values are copied, not pointed at, since the device's own ones are
    // overwritten while the faces are drawn.
    explicit SkyboxRenderScope(GfxDevice& device)
        : m_Device(device), m_World(*device.GetWorldMatrix()), m_View(*device.GetViewMatrix()),
          m_Projection(*device.GetSourceProjectionMatrix()), m_Builtins(device.GetBuiltinParamValues()),
          m_SRGB(device.GetSRGBWrite()), m_Target(RenderTexture::GetActive())
    {
        device.GetViewport(&m_Viewport);
    }
    ~SkyboxRenderScope()
    {
        m_Device.SetUserBackfaceMode(false);
        RenderTexture::SetActive(m_Target);
        // Set after the target, so the saved rectangle is what remains whatever the change of
        // target did to it.
        m_Device.SetViewport(&m_Viewport);
        m_Device.SetSRGBWrite(m_SRGB);
        m_Device.GetBuiltinParamValues() = m_Builtins;
        m_Device.SetWorldMatrix(&m_World);
        m_Device.SetViewMatrix(&m_View);
        m_Device.SetProjectionMatrix(&m_Projection);
        // The combined matrix depends on the view and projection just restored, so it is refreshed
        // last.
        m_Device.UpdateViewProjectionMatrix();
    }
    SkyboxRenderScope(const SkyboxRenderScope&) = delete;
    SkyboxRenderScope& operator=(const SkyboxRenderScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
    BuiltinShaderParamValues m_Builtins;
    bool m_SRGB;
    RenderTexture* m_Target;
    RectInt m_Viewport{0, 0, 1, 1};
};

// Renders the six faces of the skybox at n x n and hands each one (rows with
// v rising, red-green-blue-alpha) to the sink; false when nothing could be rendered.
template <class FaceSink> bool RenderSkyboxFaces(Material* material, int n, bool& floatUsed, FaceSink&& sink)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || material == nullptr || n <= 0)
        return false;
    // A frame is begun only if none is running, and the exits below end only a frame begun here.
    // Ending the caller's frame would break the rendering around this call.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
    {
        device->BeginFrame();
        if (!device->IsValidState())
        {
            device->EndFrame();
            return false;
        }
    }
    // Prefers the half-float target, which keeps sky values above 1; the fallback stores bytes.
    const bool half = GetGraphicsCaps().supportsRenderTextureFormat[2];
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* target = pool != nullptr ? pool->GetTemporary(n, n, 1, half ? 2 : 0, 0, 0, 0, 1) : nullptr;
    if (target == nullptr)
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    floatUsed = half;
    bool rendered = true;
    {
        // The scope closes before the target goes back to the pool, so the previous target is
        // active again by then.
        SkyboxRenderScope scope(*device);
        const size_t texels = size_t(n) * size_t(n);
        // Four channels take 8 bytes a texel as half floats and 4 as bytes. The buffer holds one
        // face and is reused for all six.
        std::vector<uint8_t> readback(texels * (half ? 8 : 4));
        std::vector<float> floats(half ? texels * 4 : 0);
        RenderTexture::SetActive(target);
        device->SetUserBackfaceMode(true);
        Matrix4x4f projection;
        // A square 90 degree view covers exactly one cube face, so the six views meet without gap
        // or overlap.
        projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        device->SetProjectionMatrix(&projection);

        // The skybox reads its sun from the built-in values, so the direction is set here; the
        // light colour is black. The scope restores both.
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        const RenderSettings* settings = GetRenderSettings();
        const Vector3f sun = settings != nullptr ? SunForward(*settings) : Vector3f(0, 0, -1);
        builtins.vectors[BuiltinVectorIndex("_WorldSpaceLightPos0")] = Vector4f(sun.x, sun.y, sun.z, 0);
        builtins.vectors[BuiltinVectorIndex("_LightColor0")] = Vector4f(0, 0, 0, 0);

        const bool sixPass = GetSkyboxPassCount(material) == 6;
        // Tells the sink whether the values are gamma encoded and still have to be made linear.
        const bool toLinear = target->GetSRGBReadWrite() || GetActiveColorSpace() == 0;
        const ColorRGBA black(0, 0, 0, 0);
        const RectInt viewport{0, 0, n, n};
        // The first failed readback ends the loop, and its face does not reach the sink.
        for (int face = 0; face < 6 && rendered; ++face)
        {
            const float(*axes)[3] = kGIEnvironmentFaceAxes[face];
            Matrix4x4f view;
            view.SetIdentity();
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    view.Get(row, column) = axes[row][column];
            device->SetViewMatrix(&view);
            device->UpdateViewProjectionMatrix();
            device->SetViewport(&viewport);
            device->Clear(7, &black, 1.0f, 0);
            // A material with six passes has one per face; for others -1 is passed instead of a
            // pass index.
            DrawSkyboxAtOrigin(material, sixPass ? kSixPassSkyboxFacePass[face] : -1);
            GfxImageDestination image{readback.data(), n, n, n * (half ? 8 : 4), half ? 17 : 4};
            rendered = device->ReadbackImage(&image, 0, 0, n, n, 0, 0);
            // The image points into buffers that the next face overwrites, so a sink must copy
            // what it wants to keep.
            GIFaceImage faceImage{readback.data(), half};
            if (half)
            {
                const uint16_t* halves = reinterpret_cast<const uint16_t*>(readback.data());
                for (size_t i = 0; i < floats.size(); ++i)
                    floats[i] = HalfToFloat(halves[i]);
                faceImage.texels = floats.data();
            }
            if (rendered)
                sink(face, faceImage, toLinear);
        }
    }
    pool->ReleaseTemporary(target);
    if (beganFrame)
        device->EndFrame();
    return rendered;
}
} // namespace

// Hashes each saved property on its own, sorts those hashes and hashes the sorted list, then
// chains on the lightmap flags, keywords, colour space and albedo boost. Both a property's name
// and its value count, so moving a value to another property changes the result.
Hash128 ComputeGIMaterialHash(Material& material)
{
    std::vector<Hash128> entries;
    const SorviPropertySheet& saved = material.GetSavedProperties();
    // Uses the name and not the numeric ID, so the result does not depend on how IDs were
    // assigned.
    auto nameHash = [](int32_t id)
    {
        HashState state;
        const char* name = FastPropertyName{id}.GetName();
        state.Add(name, std::strlen(name));
        return state;
    };
    for (const auto& [id, env] : saved.m_TexEnvs)
    {
        HashState state = nameHash(id);
        // The texture counts by instance ID: assigning another one changes the hash, new pixels in
        // the same one do not.
        const int64_t texture = env.m_Texture.GetInstanceID();
        const float placement[4] = {env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y};
        state.AddValue(texture);
        // Scale and offset go in as two calls of 8 bytes; one call of 16 would give another hash.
        state.Add(placement, 8);
        state.Add(placement + 2, 8);
        entries.push_back(state.value);
    }
    for (const auto& [id, value] : saved.m_Floats)
    {
        HashState state = nameHash(id);
        state.AddValue(value);
        entries.push_back(state.value);
    }
    for (const auto& [id, colour] : saved.m_Colors)
    {
        HashState state = nameHash(id);
        const float c[4] = {colour.r, colour.g, colour.b, colour.a};
        state.Add(c, sizeof(c));
        entries.push_back(state.value);
    }
    // Sorting on both words makes the result independent of the order in which the properties are
    // stored.
    std::sort(entries.begin(), entries.end(),
              [](const Hash128& a, const Hash128& b)
              { return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1]; });
    HashState state;
    if (!entries.empty())
        state.Add(entries.data(), entries.size() * sizeof(Hash128));
    state.AddValue(material.GetLightmapFlags());
    const String& keywords = material.GetShaderKeywords();
    state.Add(keywords.CStr(), keywords.Length());
    state.AddValue(int32_t(GetActiveColorSpace()));
    const GISettings* gi = CurrentGISettings();
    // Missing settings hash like a boost of 1.
    state.AddValue(gi != nullptr ? gi->m_AlbedoBoost : 1.0f);
    return state.value;
}

// An empty hash stands for no environment, which UpdateGIEnvironment answers by clearing the sky.
// It is returned without render settings and for a flat colour that is exactly black.
Hash128 ComputeGIEnvironmentHash()
{
    const RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return Hash128();
    HashState state;
    Material* skybox = settings->GetSkyboxMaterial();
    // Skybox mode without a material falls through to the flat colour, as it does in
    // FillGIEnvironmentCube.
    if (settings->m_AmbientMode == kAmbientSkybox && skybox != nullptr)
    {
        state.value = SkyboxHash(*skybox, *settings);
        // Intensity is added here and not in the material's hash, since it scales the rendered
        // faces and is no material property.
        state.AddValue(settings->m_AmbientIntensity);
    }
    else if (settings->m_AmbientMode == kAmbientTrilight)
    {
        AddLinearColour(state, settings->m_AmbientSkyColor);
        AddLinearColour(state, settings->m_AmbientEquatorColor);
        AddLinearColour(state, settings->m_AmbientGroundColor);
    }
    else
    {
        const ColorRGBA& sky = settings->m_AmbientSkyColor;
        if (sky.r == 0 && sky.g == 0 && sky.b == 0)
            return Hash128();
        AddLinearColour(state, sky);
    }
    // The mode separates settings that share the same colours but light the scene differently.
    state.AddValue(settings->m_AmbientMode);
    state.AddValue(kEnvironmentHashSalt);
    return state.value;
}

// Intensity scales the gamma-encoded value, and the product is then made linear; linear input is
// therefore encoded first. A stored 1.0 at intensity 0.5 ends as the linear value of 0.5, about
// 0.21, on either path.
void ConvertFaceToGIEnvironment(const GIFaceImage& image, int n, int face, float intensity, bool toLinear,
                                float* buffer)
{
    const size_t texels = size_t(n) * size_t(n);
    // Faces lie one after another with four floats a texel, so at n = 16 face 2 starts at float 4
    // * 256 * 2 = 2048.
    float* out = buffer + 4 * texels * size_t(face);
    for (size_t i = 0; i < texels; ++i)
    {
        float rgb[3];
        ReadTexel(image, i, rgb);
        for (int c = 0; c < 3; ++c)
            out[4 * i + c] = toLinear ? ToLinear(rgb[c] * intensity) : ToLinear(LinearToGammaSpace(rgb[c]) * intensity);
        out[4 * i + 3] = 1.0f;
    }
}

// Sums colour times basis function over the texels of each face, weighted by solid angle, and adds
// the scaled sums to the probe. Since it adds to what is there, the caller must clear the probe
// first.
void ProjectFacesToAmbientProbe(const GIFaceImage faces[6], int n, bool toLinear, SphericalHarmonicsL2& out)
{
    static const float kNormalisation[9] = {0.2820948f,  -0.3257350f, 0.3257350f,  -0.3257350f, 0.2731371f,
                                            -0.2731371f, 0.0788479f,  -0.2731371f, 0.1365685f};
    constexpr double kFourPi = 4.0 * 3.14159265358979323846;
    for (int face = 0; face < 6; ++face)
    {
        const float(*axes)[3] = kGIEnvironmentFaceAxes[face];
        const Vector3f first(axes[0][0], axes[0][1], axes[0][2]), second(axes[1][0], axes[1][1], axes[1][2]);
        // The third row points backwards, as in a view matrix, so it is negated to face out of the
        // cube.
        const Vector3f outward(-axes[2][0], -axes[2][1], -axes[2][2]);
        double sums[3][9] = {};
        double weight = 0.0;
        for (int j = 0; j < n; ++j)
        {
            // Samples texel centres: with n = 4 the coordinates are -0.75, -0.25, 0.25 and 0.75.
            const float v = float(2 * j + 1) / float(n) - 1.0f;
            for (int i = 0; i < n; ++i)
            {
                const float u = float(2 * i + 1) / float(n) - 1.0f;
                // A texel near a corner covers less of the sphere than one at the centre: the
                // weight is 4 in the middle and approaches 4 / 3^1.5, about 0.77, at a corner.
                const float w = 4.0f / std::pow(1.0f + u * u + v * v, 1.5f);
                Vector3f d = outward + first * u + second * v;
                d = d / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                // Uses the normalised direction; the order must match the normalisation table and
                // the probe's coefficient index.
                const float basis[9] = {0.2820948f,
                                        -0.4886025f * d.y,
                                        0.4886025f * d.z,
                                        -0.4886025f * d.x,
                                        1.0925485f * d.x * d.y,
                                        -1.0925485f * d.y * d.z,
                                        0.9461747f * (d.z * d.z - 1.0f / 3.0f),
                                        -1.0925485f * d.x * d.z,
                                        0.5462742f * (d.x * d.x - d.y * d.y)};
                float rgb[3];
                ReadTexel(faces[face], size_t(j) * size_t(n) + size_t(i), rgb);
                for (int c = 0; c < 3; ++c)
                {
                    const float colour = toLinear ? ToLinear(rgb[c]) : rgb[c];
                    for (int k = 0; k < 9; ++k)
                        sums[c][k] += double(colour * w * basis[k]);
                }
                weight += w;
            }
        }
        // With n at zero or below no texel was visited, and the division below would be by zero.
        if (weight <= 0.0)
            continue;
        // Dividing by the summed weight gives each face exactly a sixth of the full sphere,
        // whatever the resolution, so the sampling error of the weights cancels out.
        const double scale = kFourPi / weight / 6.0;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 9; ++k)
                out.GetCoefficient(c, k) += float(sums[c][k] * double(kNormalisation[k]) * scale);
    }
}

// Faces are converted straight into the buffer as they arrive. After a false result it may hold
// some new faces and must not be used as a whole cube.
bool RenderSkyboxToGIEnvironment(Material* material, int n, float* buffer, float intensity, bool& floatUsed)
{
    if (buffer == nullptr)
        return false;
    return RenderSkyboxFaces(material, n, floatUsed,
                             [&](int face, const GIFaceImage& image, bool toLinear)
                             { ConvertFaceToGIEnvironment(image, n, face, intensity, toLinear, buffer); });
}

bool ComputeSkyboxAmbientProbe(Material* material, SphericalHarmonicsL2& out)
{
    // Cleared before any check, so a failure leaves a zero probe, and the projection adds onto
    // zero.
    out.Clear();
    if (material == nullptr)
        return false;
    constexpr int n = kAmbientProbeFaceSize;
    std::vector<std::vector<float>> faces(6);
    bool linear = true, floatUsed = false;
    const bool rendered = RenderSkyboxFaces(material, n, floatUsed,
                                            [&](int face, const GIFaceImage& image, bool toLinear)
                                            {
                                                // Keep each face as floats (bytes scaled) until all six are read.
                                                std::vector<float>& texels = faces[size_t(face)];
                                                texels.resize(size_t(n) * n * 4);
                                                for (size_t i = 0; i < size_t(n) * n; ++i)
                                                {
                                                    float rgb[3];
                                                    ReadTexel(image, i, rgb);
                                                    std::copy(rgb, rgb + 3, &texels[4 * i]);
                                                    texels[4 * i + 3] = 1.0f;
                                                }
                                                // The same for all six faces, as it depends on the
                                                // target and colour space and not on the face.
                                                linear = toLinear;
                                            });
    if (!rendered)
        return false;
    GIFaceImage images[6];
    for (int face = 0; face < 6; ++face)
        images[face] = GIFaceImage{faces[size_t(face)].data(), true};
    // The ambient intensity is not applied here; the probe holds the skybox as rendered.
    ProjectFacesToAmbientProbe(images, n, linear, out);
    return true;
}

// The buffer must hold n * n * 6 texels of four floats. The skybox branch can fail in rendering,
// while the two colour branches always succeed once the arguments are valid.
bool FillGIEnvironmentCube(int n, float* buffer)
{
    const RenderSettings* settings = GetRenderSettings();
    if (buffer == nullptr || settings == nullptr || n <= 0)
        return false;
    Material* skybox = settings->GetSkyboxMaterial();
    const size_t faceTexels = size_t(n) * size_t(n);
    if (settings->m_AmbientMode == kAmbientSkybox && skybox != nullptr)
    {
        bool floatUsed = false;
        return RenderSkyboxToGIEnvironment(skybox, n, buffer, settings->m_AmbientIntensity, floatUsed);
    }
    if (settings->m_AmbientMode == kAmbientTrilight)
    {
        // Follows the shared face order: the sky colour fills +Y, the ground colour -Y and the
        // equator colour the four sides.
        const ColorRGBA* faceColours[6] = {&settings->m_AmbientEquatorColor, &settings->m_AmbientEquatorColor,
                                           &settings->m_AmbientSkyColor,     &settings->m_AmbientGroundColor,
                                           &settings->m_AmbientEquatorColor, &settings->m_AmbientEquatorColor};
        std::vector<uint8_t> image(faceTexels * 4);
        for (int face = 0; face < 6; ++face)
        {
            const ColorRGBA& c = *faceColours[face];
            const float channels[4] = {c.r, c.g, c.b, c.a};
            uint8_t bytes[4];
            for (int i = 0; i < 4; ++i)
                bytes[i] = uint8_t(int(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f + 0.5f));
            for (size_t t = 0; t < faceTexels; ++t)
                std::memcpy(&image[4 * t], bytes, 4);
            ConvertFaceToGIEnvironment(GIFaceImage{image.data(), false}, n, face, 1.0f, true, buffer);
        }
        return true;
    }
    const ColorRGBA& sky = settings->m_AmbientSkyColor;
    // A single colour looks the same from all sides, so one linear texel is repeated over all six
    // faces.
    const float texel[4] = {GammaToLinearSpace(sky.r), GammaToLinearSpace(sky.g), GammaToLinearSpace(sky.b), sky.a};
    for (size_t t = 0; t < faceTexels * 6; ++t)
        std::memcpy(buffer + 4 * t, texel, sizeof(texel));
    return true;
}

namespace
{
// The sky the kit's clusters see: each face's average colour.
Enlighten::EnvironmentCube AverageFaces(const float* buffer, int n)
{
    Enlighten::EnvironmentCube cube;
    const size_t texels = size_t(n) * size_t(n);
    for (int face = 0; face < 6; ++face)
    {
        double sums[3] = {};
        const float* texel = buffer + 4 * texels * size_t(face);
        for (size_t i = 0; i < texels; ++i, texel += 4)
            for (int c = 0; c < 3; ++c)
                sums[c] += texel[c];
        for (int c = 0; c < 3; ++c)
            cube.faces[face][c] = float(sums[c] / double(texels));
    }
    return cube;
}
} // namespace

// Can be called repeatedly at low cost: with an unchanged hash it returns true before touching the
// cube. False means there is no update manager or the update could not be queued.
bool UpdateGIEnvironment(EnlightenRuntimeManager& manager)
{
    HLRTManager* kit = manager.GetUpdateManager();
    if (kit == nullptr)
        return false;
    EnlightenRuntimeManager::EnvironmentState& state = manager.GetEnvironmentState();
    const GISettings* gi = CurrentGISettings();
    const bool wanted = gi != nullptr && gi->m_EnableRealtimeLightmaps &&
                        (gi->m_EnvironmentLightingMode == 0 || !gi->m_EnableBakedLightmaps);
    // An unwanted environment takes the empty hash, so switching it off counts as a change and
    // clears the sky once.
    const Hash128 hash = wanted ? ComputeGIEnvironmentHash() : Hash128();
    if (hash == state.hash)
        return true;
    bool sent = false;
    if (hash != Hash128())
    {
        const int n = state.resolution;
        // A texel of the cube takes 6 faces * 4 floats * 4 bytes = 96 bytes, so n = 64 needs
        // 393216.
        const size_t bytes = size_t(n) * size_t(n) * 96;
        if (bytes != state.bufferBytes)
        {
            LabelFree(state.buffer, kMemGI);
            // Stays 0 unless the allocation succeeds, so the size never describes memory that is
            // not there, and a later change of hash tries again.
            state.bufferBytes = 0;
            state.buffer = static_cast<float*>(LabelAllocAligned(bytes, kMemGI, 16, __FILE__, __LINE__));
            if (state.buffer != nullptr)
                state.bufferBytes = bytes;
        }
        if (state.buffer != nullptr && FillGIEnvironmentCube(n, state.buffer))
        {
            kit->SetEnvironment(AverageFaces(state.buffer, n));
            sent = true;
        }
    }
    // Covers both an empty hash and a cube that could not be allocated or filled, so the previous
    // sky does not linger.
    if (!sent)
        kit->ClearEnvironment();
    // Queued after the sky was set or cleared, so that the update works with the new state.
    const bool result = kit->EnqueueEnvironmentUpdate(EnlightenRuntimeManager::kEnvironmentId);
    // Recorded whatever the outcome above, so the next attempt comes when the settings hash
    // differently.
    state.hash = hash;
    return result;
}
