/*
 * Converts engine lights into the solver's input lights and derives the hash that shows when one
 * has changed. Hash and conversion read the same light, so a setting that affects the converted
 * light belongs in both. Spot and point lights share one falloff table, filled separately, and a
 * converted light holds just its address. Nothing here keeps state between calls.
 */
#include "Runtime/GI/Realtime/GILights.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Hashing/SpookyHash.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"

namespace
{
// 1 / (1 + 25x), fading out linearly over the last 0.36, zero past 1.
float Attenuation(float x)
{
    // x is a squared distance that reaches 1 at the light's range. A distance of 0.25 arrives as
    // 0.0625 and gives 1 / 2.5625, about 0.39.
    if (x > 1.0f)
        return 0.0f;
    float value = 1.0f / (1.0f + 25.0f * x);
    return x >= 0.64f ? value * (1.0f - (x - 0.64f) / 0.36f) : value;
}

// The two words go in as the seed and come out as the new hash, so each call builds on the earlier
// ones and reordering them changes the key. Raw bytes are hashed, so T must have no padding.
template <typename T> void Feed(const T& value, uint64_t& first, uint64_t& second)
{
    SpookyHash128(&value, sizeof(T), &first, &second);
}
} // namespace

Hash128 ComputeGILightHash(const SharedLightData& light, bool linearIntensity, bool useCCT)
{
    uint64_t first = 0, second = 0;
    Feed(light.m_Type, first, second);
    float matrix[16];
    std::memcpy(matrix, light.localToWorld.m_Data, sizeof(matrix));
    if (light.m_Type == kLightDirectional)
    {
        matrix[12] = matrix[13] = matrix[14] = 0.0f;
        matrix[15] = 1.0f;
    }
    // Rounding absorbs tiny transform jitter: 0.5 and 0.5002 both become 500 and leave the key
    // alone.
    int32_t quantised[16];
    for (int i = 0; i < 16; ++i)
        quantised[i] = int32_t(double(matrix[i]) * 1000.0 + 0.5);
    uint64_t matrixFirst = 0, matrixSecond = 0;
    SpookyHash128(quantised, sizeof(quantised), &matrixFirst, &matrixSecond);
    Feed(matrixFirst, first, second);
    Feed(matrixSecond, first, second);
    Feed(light.GetRange(), first, second);
    Feed(light.m_SpotAngle, first, second);
    Feed(light.m_Color, first, second);
    Feed(light.m_Intensity, first, second);
    Feed(light.m_BounceIntensity, first, second);
    Feed(light.m_Shadows.m_Type, first, second);
    Feed(light.m_CCT, first, second);
    const uint8_t flags[2] = {uint8_t(linearIntensity), uint8_t(useCCT)};
    SpookyHash128(flags, 2, &first, &second);
    const uint8_t zeros[16] = {};
    // Separate calls of 4, 4 and 8 bytes mix differently from a single call of 16, so merging them
    // would change the key.
    SpookyHash128(zeros, 4, &first, &second);
    SpookyHash128(zeros, 4, &first, &second);
    SpookyHash128(zeros, 8, &first, &second);
    const int32_t bakeType = light.GetLightmappingMask();
    Feed(bakeType, first, second);
    return Hash128(first, second);
}

// The kit's table with the engine's attenuation at its 13 inner distances;
// the two outer entries are 0 and the centre keeps the kit's 1.
void FillGILightFalloffTable(Enlighten::FalloffTable& table)
{
    static constexpr float kDistances[13] = {0.6813852f, 0.5345225f, 0.4432026f, 0.3779645f, 0.3273268f,
                                             0.2857143f, 0.25f,      0.2182179f, 0.1889822f, 0.1611646f,
                                             0.1336306f, 0.1048285f, 0.0714286f};
    // The defaults must come first, as they would overwrite the engine's samples.
    Enlighten::FillDefaultFalloffTable(table);
    table.values[0] = table.values[1] = 0.0f;
    for (int i = 0; i < 13; ++i)
        table.values[2 + i] = Attenuation(kDistances[i] * kDistances[i]);
}

uint64_t GILightKitId(const Hash128& key)
{
    // Folds 128 bits into 64: halves of 5 and 3 give 6.
    return key.u64[0] ^ key.u64[1];
}

bool MakeGILight(const SharedLightData& light, bool linearIntensity, const Enlighten::FalloffTable* falloff,
                 Enlighten::InputLight& out)
{
    static const int32_t kKinds[] = {Enlighten::kLightSpot, Enlighten::kLightDirectional, Enlighten::kLightPoint};
    // The type check also guards the index into kKinds. A rejected light leaves out untouched.
    if (light.m_Type < 0 || light.m_Type > kLightPoint || light.m_BounceIntensity == 0.0f)
        return false;
    out = Enlighten::InputLight();
    out.type = kKinds[light.m_Type];
    const float bounce = light.m_BounceIntensity;
    const float channels[3] = {light.m_Color.r, light.m_Color.g, light.m_Color.b};
    const float finals[3] = {light.m_FinalColor.r, light.m_FinalColor.g, light.m_FinalColor.b};
    // In gamma mode the whole product is converted, so white at intensity 1 with bounce 0.5 gives
    // about 0.21, not 0.5.
    for (int i = 0; i < 3; ++i)
        out.colour[i] =
            linearIntensity ? finals[i] * bounce : GammaToLinearSpace(channels[i] * light.m_Intensity * bounce);
    Vector3f position = light.GetPosition(), forward = light.GetForward();
    const float p[3] = {position.x, position.y, position.z}, f[3] = {forward.x, forward.y, forward.z};
    for (int i = 0; i < 3; ++i)
    {
        out.position[i] = p[i];
        out.direction[i] = light.m_Type == kLightPoint ? 0.0f : f[i];
    }
    out.range = light.GetRange();
    if (light.m_Type == kLightSpot)
    {
        const float pi = 3.14159265358979f;
        out.spotAngle = light.m_SpotAngle / 360.0f * 2.0f * pi;
        // The inner cone scales the tangent of the half angle, not the angle: a 90 degree spot
        // gets about 71.4 degrees.
        out.innerSpotAngle = 2.0f * std::atan(0.71875f * std::tan(out.spotAngle * 0.5f));
    }
    // Stored as a pointer, so the table must outlive the light.
    out.falloff = light.m_Type == kLightDirectional ? nullptr : falloff;
    return true;
}
