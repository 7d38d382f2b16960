// SorviEngine.Random, PlayerPrefs, Ping, Hash128, LayerMask, SortingLayer,
// TextAsset and ColorUtility: the static utility classes.
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/ColorUtility.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Net/Legacy/Ping.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;

// (r & 0x7FFFFF) × 8388609 × 2^-46 in double, rounded to float: both 0 and 1
// are reachable.
float UnitValue(uint32_t r)
{
    // The factor is just over 2^-23, which is what lets the top value reach 1. The largest masked
    // input is 8388607, and 8388607 × 8388609 is 2^46 - 1; divided by 2^46 that lies so close to 1
    // that the conversion to float gives exactly 1. The product needs double, as float could not
    // hold it.
    return static_cast<float>(static_cast<double>(r & 0x7FFFFFu) * (8388609.0 / 70368744177664.0));
}

float NextUnit()
{
    // Each call advances the one generator that the script-facing functions share. The number and
    // order of draws in a function are therefore part of its behaviour: adding, dropping or
    // swapping one changes what scripts get from a given seed.
    return UnitValue(GetScriptRand().Get());
}

Vector3f OnUnitSphere()
{
    // Equal steps in height cut bands of equal area from a sphere, so an even z and an even angle
    // spread points evenly. A draw of 0.5 gives z = 0 and rho = 1, on the equator; a draw of 0
    // gives z = 1 and rho = 0, at the pole. Since z stays within -1 and 1, the root below has no
    // negative input.
    const float z = 1.0f - 2.0f * NextUnit();
    const float angle = (1.0f - NextUnit()) * kTwoPi;
    const float rho = std::sqrt(1.0f - z * z);
    return Vector3f(rho * std::cos(angle), rho * std::sin(angle), z);
}
// The ping record in the managed Ping's field m_Ptr.
Ping** PingSlot(ScriptingObjectPtr self)
{
    // This gives the address of the field, not the record, so that Ping_ctor and Ping_DestroyPing
    // can replace the pointer held by the managed object. The name must match the managed field;
    // callers test for a null address.
    return static_cast<Ping**>(ScriptingObjectFieldAddress(self, "m_Ptr"));
}

Ping* PingOf(ScriptingObjectPtr self)
{
    Ping** slot = PingSlot(self);
    Ping* ping = slot != nullptr ? *slot : nullptr;
    // A missing field and an empty one are treated alike. The exception is raised here, so callers
    // only pick a filler value to return.
    if (ping == nullptr)
        RaiseNullReferenceExceptionFormat("GetRef");
    return ping;
}
} // namespace

void Random_InitState(int32_t seed)
{
    // A negative seed keeps its bits: -1 becomes 4294967295.
    GetScriptRand().SetSeed(static_cast<uint32_t>(seed));
}

int32_t Random_get_seed()
{
    // This is the first state word as it stands now, not a remembered seed. Resuming a sequence
    // takes all four words from the state getter.
    return static_cast<int32_t>(GetScriptRand().x);
}

void Random_INTERNAL_get_state(RandomState* state)
{
    const Rand& rand = GetScriptRand();
    *state = RandomState{rand.x, rand.y, rand.z, rand.w};
}

void Random_INTERNAL_set_state(const RandomState* state)
{
    // The reference matters: a copy would take the words and leave the shared generator as it was.
    // The words are stored without reseeding, so the next draw continues from the saved point.
    Rand& rand = GetScriptRand();
    rand.x = state->x;
    rand.y = state->y;
    rand.z = state->z;
    rand.w = state->w;
}

float Random_get_value()
{
    return NextUnit();
}

// The weights run from max to min: a unit value of 0 gives max.
float Random_Range(float min, float max)
{
    // With min 10 and max 20, a draw of 0.25 gives 0.75 × 20 + 0.25 × 10 = 17.5. Both ends can be
    // returned, because the draw reaches both 0 and 1.
    const float e = NextUnit();
    return (1.0f - e) * max + e * min;
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    return RandomRangeInt(GetScriptRand(), min, max);
}

void Random_INTERNAL_get_onUnitSphere(Vector3f* value)
{
    *value = OnUnitSphere();
}

void Random_INTERNAL_get_insideUnitSphere(Vector3f* value)
{
    // The direction is drawn first and the distance second. Volume grows with the cube of the
    // radius, so the cube root keeps the density even: a draw of 0.125 gives radius 0.5, and the
    // ball of half the radius holds one eighth of the volume. Using the draw directly would crowd
    // points at the centre.
    const Vector3f point = OnUnitSphere();
    *value = point * std::pow(NextUnit(), 1.0f / 3.0f);
}

void Random_GetRandomUnitCircle(Vector2f* value)
{
    const float angle = (1.0f - NextUnit()) * kTwoPi;
    // In a disc the area grows with the square of the radius, hence a square root here: a draw of
    // 0.75 leaves 0.25 and gives radius 0.5, within which a quarter of the area lies.
    const float radius = std::sqrt(1.0f - NextUnit());
    *value = Vector2f(std::cos(angle) * radius, std::sin(angle) * radius);
}

void Random_INTERNAL_get_rotation(Quaternionf* value)
{
    float q[4];
    // Four draws between -1 and 1 are scaled to unit length. They fill a cube, not a ball, so
    // directions towards its corners come up more often; the rotationUniform getter below avoids
    // that bias.
    for (float& component : q)
        component = 1.0f - 2.0f * NextUnit();
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Four draws close to 0.5 leave almost no length to divide by, so the identity rotation is
    // returned instead.
    if (length < 0.00001f)
    {
        *value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    Quaternionf result(q[0] / length, q[1] / length, q[2] / length, q[3] / length);
    // A quaternion and its negation stand for the same rotation, so flipping all four signs only
    // picks the form whose w is not negative.
    if (result.w < 0.0f)
        result = Quaternionf(-result.x, -result.y, -result.z, -result.w);
    *value = result;
}

void Random_INTERNAL_get_rotationUniform(Quaternionf* value)
{
    // The squares of s1 and s2 add up to 1 - u + u = 1, and each sine and cosine pair keeps its
    // share, so the result has unit length without a division or a check for a short vector. As u
    // lies between 0 and 1, neither root sees a negative number.
    const float u = 1.0f - NextUnit();
    const float a1 = (1.0f - NextUnit()) * kTwoPi;
    const float a2 = (1.0f - NextUnit()) * kTwoPi;
    const float s1 = std::sqrt(1.0f - u);
    const float s2 = std::sqrt(u);
    Quaternionf result(s1 * std::sin(a1), s1 * std::cos(a1), s2 * std::sin(a2), s2 * std::cos(a2));
    if (result.w < 0.0f)
        result = Quaternionf(-result.x, -result.y, -result.z, -result.w);
    *value = result;
}

namespace
{
// A preference key as the store keeps it, or false with the exception raised:
// a null key is ArgumentNullException; a key with an unpaired surrogate has no
// exact stored form (U+FFFD in its place would make it another key), so it is
// refused with one log line and ArgumentException.
bool PreferenceKey(ScriptingStringPtr key, String& out)
{
    // The null test comes first, so the surrogate scan and the conversion work on a real string.
    if (key == nullptr)
    {
        RaiseArgumentNullException("key");
        return false;
    }
    if (ScriptingStringHasUnpairedSurrogate(key))
    {
        ErrorString("PlayerPrefs key refused: it holds an unpaired surrogate character");
        RaiseArgumentException("The PlayerPrefs key holds an unpaired surrogate character and cannot be stored");
        return false;
    }
    // The output is assigned on this path only; after a false return the caller's string is still
    // as it was.
    out = ScriptingStringToEngineString(key);
    return true;
}
} // namespace

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    String name;
    // The && keeps a refused key away from the store. False can therefore mean a refused key, with
    // an exception raised, or the store's own answer.
    return PreferenceKey(key, name) && PlayerPrefsSetInt(name, value);
}

bool PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value)
{
    String name;
    return PreferenceKey(key, name) && PlayerPrefsSetFloat(name, value);
}

bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    String name;
    return PreferenceKey(key, name) && PlayerPrefsSetString(name, ScriptingStringToEngineString(value));
}

int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    // Preset to the default, so a refused key returns it along with the raised exception.
    int value = defaultValue;
    String name;
    if (PreferenceKey(key, name))
        PlayerPrefsGetInt(name, defaultValue, value);
    return value;
}

float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    float value = defaultValue;
    String name;
    if (PreferenceKey(key, name))
        PlayerPrefsGetFloat(value, name, defaultValue);
    return value;
}

ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    String name;
    if (!PreferenceKey(key, name))
        return defaultValue;
    // An accepted key yields a new managed string even when the default is used, whereas a refused
    // key hands back the caller's own string object.
    return NewScriptingString(PlayerPrefsGetString(name, ScriptingStringToEngineString(defaultValue)));
}

bool PlayerPrefs_HasKey(ScriptingStringPtr key)
{
    String name;
    return PreferenceKey(key, name) && PlayerPrefsHasKey(name);
}

void PlayerPrefs_DeleteKey(ScriptingStringPtr key)
{
    String name;
    if (PreferenceKey(key, name))
        PlayerPrefsDeleteKey(name);
}

void PlayerPrefs_DeleteAll()
{
    DeleteAllPlayerPrefs();
}

void Hash128_INTERNAL_CALL_Parse(ScriptingStringPtr text, Hash128* hash)
{
    *hash = Hash128FromString(ScriptingStringToEngineString(text));
}

ScriptingStringPtr Hash128_Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3)
{
    Hash128 hash;
    hash.u32[0] = d0;
    hash.u32[1] = d1;
    hash.u32[2] = d2;
    hash.u32[3] = d3;
    return NewScriptingString(Hash128ToString(hash));
}

// The layer is compared unsigned, so a negative layer is out of bounds too.
ScriptingStringPtr LayerMask_LayerToName(int32_t layer)
{
    const TagManager* tags = GetTagManager();
    if (tags == nullptr)
        return ScriptingStringNewUTF8("");
    // As unsigned, -1 is 4294967295 and fails the test like any layer that is too high. All such
    // layers are replaced by kLayerCount, so LayerName has a single out-of-bounds value to deal
    // with.
    const int checked = static_cast<uint32_t>(layer) < TagManager::kLayerCount ? layer : TagManager::kLayerCount;
    return NewScriptingString(tags->LayerName(checked));
}

int32_t LayerMask_NameToLayer(ScriptingStringPtr name)
{
    const TagManager* tags = GetTagManager();
    // Without a tag manager the answer is -1, which cannot be taken for a layer since indices
    // start at 0.
    return tags != nullptr ? tags->LayerFromName(ScriptingStringToEngineString(name).CStr()) : -1;
}

ScriptingArrayPtr SortingLayer_GetSortingLayerIDsInternal()
{
    const TagManager* tags = GetTagManager();
    std::vector<int32_t> ids;
    // The manager is tested in the loop condition, so without one the loop does not run and the
    // caller gets an empty array, not null. Ids are handed out as signed numbers; large ones may
    // look negative, and the lookups by id below cast them back to the same bits.
    for (int i = 0; tags != nullptr && i < tags->SortingLayerCount(); ++i)
        ids.push_back(static_cast<int32_t>(tags->SortingLayerIdAt(i)));
    return NewScriptingValueArray(CorlibInt32Class(), ids.data(), ids.size());
}

int32_t SortingLayer_NameToID(ScriptingStringPtr name)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr
               ? static_cast<int32_t>(tags->SortingLayerIdFromName(ScriptingStringToEngineString(name).CStr()))
               : 0;
}

ScriptingStringPtr SortingLayer_IDToName(int32_t id)
{
    // Id 0 is answered before the manager is fetched, so it has a name even when there is no tag
    // manager. Other ids must pass the validity test; those that fail get placeholder text instead
    // of an exception.
    if (id == 0)
        return ScriptingStringNewUTF8("Default");
    const TagManager* tags = GetTagManager();
    if (tags == nullptr || !tags->IsValidSortingLayerID(static_cast<uint32_t>(id)))
        return ScriptingStringNewUTF8("<unknown layer>");
    return NewScriptingString(tags->SortingLayerNameFromId(static_cast<uint32_t>(id)));
}

int32_t SortingLayer_GetLayerValueFromName(ScriptingStringPtr name)
{
    const String text = ScriptingStringToEngineString(name);
    const TagManager* tags = GetTagManager();
    // An empty name gives 0 without a lookup, the same value as when there is no tag manager.
    if (text.Empty() || tags == nullptr)
        return 0;
    return tags->SortingLayerValueFromName(text.CStr());
}

int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->SortingLayerValueFromId(static_cast<uint32_t>(id)) : 0;
}

bool SortingLayer_IsValid(int32_t id)
{
    const TagManager* tags = GetTagManager();
    // Id 0 has no shortcut here, unlike in SortingLayer_IDToName: without a tag manager even it is
    // reported as invalid.
    return tags != nullptr && tags->IsValidSortingLayerID(static_cast<uint32_t>(id));
}

ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    TextAsset* asset = ObjectCast<TextAsset>(ScriptingObjectGetNativeObject(self));
    if (asset == nullptr)
    {
        RaiseNullReferenceExceptionForObject(self);
        return nullptr;
    }
    return ScriptingStringNewUTF8(asset->GetText().CStr());
}

ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    TextAsset* asset = ObjectCast<TextAsset>(ScriptingObjectGetNativeObject(self));
    if (asset == nullptr)
    {
        RaiseNullReferenceExceptionForObject(self);
        return nullptr;
    }
    const String& text = asset->GetText();
    // The size comes from Length(), so a zero byte within the asset does not end the array early.
    return NewScriptingValueArray(CorlibByteClass(), reinterpret_cast<const uint8_t*>(text.CStr()), text.Length());
}

void Ping_ctor(ScriptingObjectPtr self, ScriptingStringPtr address)
{
    // The managed object's field holds the record from here until Ping_DestroyPing. If the field
    // cannot be found, no ping is started, as nothing could keep the record.
    if (Ping** slot = PingSlot(self))
        *slot = StartPing(ScriptingStringToEngineString(address));
}

bool Ping_get_isDone(ScriptingObjectPtr self)
{
    Ping** slot = PingSlot(self);
    // Made for polling: an object with no record, for instance after Ping_DestroyPing, reads as
    // not done and raises nothing, while the time and address getters raise through PingOf.
    return slot != nullptr && *slot != nullptr && (*slot)->IsDone();
}

int32_t Ping_get_time(ScriptingObjectPtr self)
{
    Ping* ping = PingOf(self);
    return ping != nullptr ? ping->GetTime() : 0;
}

ScriptingStringPtr Ping_get_ip(ScriptingObjectPtr self)
{
    Ping* ping = PingOf(self);
    return ping != nullptr ? NewScriptingString(ping->GetAddress()) : nullptr;
}

void Ping_DestroyPing(ScriptingObjectPtr self)
{
    Ping** slot = PingSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    // The field is cleared right after the record is destroyed, so a second call returns early and
    // later getters find null instead of a dangling pointer.
    DestroyPing(*slot);
    *slot = nullptr;
}

bool ColorUtility_DoTryParseHtmlColor(ScriptingStringPtr text, ColorRGBA32* color)
{
    // The parser works directly on the caller's colour and its result is returned unchanged, so
    // text that is not a colour is reported through the bool.
    return DoTryParseHtmlColor(ScriptingStringToEngineString(text), *color);
}

// The CRC-32 of the name's UTF-8 text; 0 for a null name.
void PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr name, int32_t* id)
{
    *id = name != nullptr ? static_cast<int32_t>(ComputeCRC32OfString(ScriptingStringToEngineString(name).CStr())) : 0;
}
