// SorviEngine.Gradient and AnimationCurve, handles around an engine value
// (their m_Ptr), and the WindZone component's fields.
#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Landscape/Wind/WindZone.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
using Keyframe = AnimationCurve::KeyframeType;
// Keys cross between managed arrays and the curve as raw memory: SetCurveKeys reads managed
// elements as Keyframe and AnimationCurve_GetKeys copies them out whole. A size change on one side
// would shift every key after the first.
static_assert(sizeof(Keyframe) == 16, "the managed Keyframe is four floats");
// The Convert functions and the key getters copy these structs with memcpy, so their sizes must
// equal the managed element sizes: 20 is four colour floats and a time, 8 an alpha and a time.
static_assert(sizeof(GradientColorKey) == 20 && sizeof(GradientAlphaKey) == 8, "the managed key layouts");

// Copies a managed colour key array into a buffer of eight; false (logged)
// for a missing or too long array.
bool ConvertColorKeys(ScriptingArrayPtr keys, GradientColorKey (&out)[Gradient::kMaxKeys], int& count)
{
    // Null is an error, but an empty array is not: it passes with a count of 0.
    if (keys == nullptr)
    {
        ErrorString("SetKeys: Invalid input ColorKey array");
        return false;
    }
    count = static_cast<int>(ScriptingArrayLength(keys));
    // Must come before the copy, since out has room for kMaxKeys entries only. A longer array is
    // refused whole, not cut short.
    if (count > Gradient::kMaxKeys)
    {
        ErrorString(FormatString("Max number of color keys is %d (given %d)", Gradient::kMaxKeys, count));
        return false;
    }
    // An empty array has no element 0 whose address could be taken.
    if (count != 0)
        std::memcpy(out, ScriptingArrayElementPtr(keys, 0, sizeof(GradientColorKey)), count * sizeof(GradientColorKey));
    return true;
}

// Alpha counterpart of ConvertColorKeys, with the same rules. For a too long array count is
// already set when false comes back, so callers must go by the result and not by count.
bool ConvertAlphaKeys(ScriptingArrayPtr keys, GradientAlphaKey (&out)[Gradient::kMaxKeys], int& count)
{
    if (keys == nullptr)
    {
        ErrorString("SetKeys: Invalid input AlphaKey array");
        return false;
    }
    count = static_cast<int>(ScriptingArrayLength(keys));
    if (count > Gradient::kMaxKeys)
    {
        ErrorString(FormatString("Max number of alpha keys is %d (given %d)", Gradient::kMaxKeys, count));
        return false;
    }
    if (count != 0)
        std::memcpy(out, ScriptingArrayElementPtr(keys, 0, sizeof(GradientAlphaKey)), count * sizeof(GradientAlphaKey));
    return true;
}

// Rounds a channel to the nearest of the 256 levels a byte can hold and returns it as a fraction
// again: 0.5 gives 127.5 + 0.5 = 128, and 128 / 255 is about 0.502.
float ToByteFraction(float channel)
{
    // The clamp keeps the product inside a byte: 1.0 gives 255.5, which the cast cuts to 255,
    // while 1.1 unclamped would give 281.
    const float clamped = std::min(std::max(channel, 0.0f), 1.0f);
    return static_cast<float>(static_cast<uint8_t>(clamped * 255.0f + 0.5f)) / 255.0f;
}

// Key arrays through the managed wrapper of a key index; the negative check
// comes before the null rule.
bool KeyIndexInRange(ScriptingObjectPtr self, int32_t index, const char* operation, AnimationCurve*& curve)
{
    if (index < 0)
    {
        RaiseOutOfRangeException("%s", operation);
        return false;
    }
    curve = ManagedRecordOf<AnimationCurve>(self);
    if (curve == nullptr)
        return false;
    // The last valid index is the key count minus one, so an empty curve refuses every index. The
    // curve is already stored in the out parameter here; callers use it only after a true result.
    if (index >= curve->GetKeyCount())
    {
        RaiseOutOfRangeException("%s", operation);
        return false;
    }
    return true;
}

// Replaces all keys of the curve and leaves them ordered by time, whatever order the script gave;
// a null or empty array leaves the curve without keys. Shared by AnimationCurve_Init and
// AnimationCurve_SetKeys.
void SetCurveKeys(AnimationCurve& curve, ScriptingArrayPtr keys)
{
    const size_t count = keys != nullptr ? ScriptingArrayLength(keys) : 0;
    // Points straight into the managed array, with no copy in between. Without keys it is null,
    // and null plus 0 gives AssignKeys an empty range.
    const Keyframe* first =
        count != 0 ? static_cast<const Keyframe*>(ScriptingArrayElementPtr(keys, 0, sizeof(Keyframe))) : nullptr;
    curve.AssignKeys(first, first + count);
    curve.InvalidateCache();
    // One key is in order already, and GetKey(0) below needs at least one key to exist.
    if (curve.GetKeyCount() > 1)
    {
        // Sorting through a plain pointer relies on the curve holding its keys side by side in
        // memory.
        Keyframe* begin = &curve.GetKey(0);
        // Times 2, 0, 1 become 0, 1, 2. The sort is not stable, so keys with equal times may end
        // up in either order.
        std::sort(begin, begin + curve.GetKeyCount(),
                  [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    }
    // The sort moved keys through a raw pointer, which the curve cannot notice, so whatever it
    // cached for the old order has to be dropped here.
    curve.InvalidateCache();
}

// Raises a null reference exception when the wrapper has no native object or one that is not a
// WindZone. Callers still have to test the result for null before using it.
WindZone* WindZoneOf(ScriptingObjectPtr self)
{
    WindZone* zone = ObjectCast<WindZone>(ScriptingObjectGetNativeObject(self));
    if (zone == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return zone;
}
} // namespace

// The wrapper's slot owns the new gradient from here until Gradient_Cleanup destroys it.
void Gradient_Init(ScriptingObjectPtr self)
{
    if (void** slot = ManagedRecordSlot(self))
        *slot = CreateManagedRecord<Gradient>();
}

void Gradient_Cleanup(ScriptingObjectPtr self)
{
    if (void** slot = ManagedRecordSlot(self))
    {
        // Clearing the slot after the destroy keeps later calls on the same wrapper from reaching
        // freed memory.
        DestroyManagedRecord(static_cast<Gradient*>(*slot));
        *slot = nullptr;
    }
}

// Without a gradient the result is 0, which is also the blend mode in Evaluate, so the value alone
// does not tell the two apart.
int32_t Gradient_get_mode(ScriptingObjectPtr self)
{
    Gradient* gradient = ManagedRecordOf<Gradient>(self);
    return gradient != nullptr ? gradient->GetMode() : 0;
}

void Gradient_set_mode(ScriptingObjectPtr self, int32_t mode)
{
    if (Gradient* gradient = ManagedRecordOf<Gradient>(self))
        gradient->SetMode(mode);
}

ScriptingArrayPtr Gradient_get_colorKeys(ScriptingObjectPtr self)
{
    Gradient* gradient = ManagedRecordOf<Gradient>(self);
    if (gradient == nullptr)
        return nullptr;
    GradientColorKey keys[Gradient::kMaxKeys];
    const int count = gradient->GetNumColorKeys();
    for (int i = 0; i < count; ++i)
    {
        // Slot i holds the colour of colour key i and the alpha of alpha key i, two separate keys
        // with their own times. The alpha found here therefore does not belong to this colour key,
        // and 1 is returned in its place.
        const ColorRGBA& slot = gradient->GetKey(i);
        keys[i].color = ColorRGBA(slot.r, slot.g, slot.b, 1.0f);
        // Times are held on a scale of 0 to 65535, so a stored 65535 reads as 1.0 and 32768 as
        // about 0.500008. A time read back may differ slightly from the one that was set.
        keys[i].time = gradient->GetColorTime(i) / 65535.0f;
    }
    return NewScriptingValueArray(EngineClass("SorviEngine", "GradientColorKey"), keys, count);
}

ScriptingArrayPtr Gradient_get_alphaKeys(ScriptingObjectPtr self)
{
    Gradient* gradient = ManagedRecordOf<Gradient>(self);
    if (gradient == nullptr)
        return nullptr;
    GradientAlphaKey keys[Gradient::kMaxKeys];
    const int count = gradient->GetNumAlphaKeys();
    for (int i = 0; i < count; ++i)
    {
        // Reads the alpha of the same slots whose red, green and blue serve the colour keys; count
        // and times are the alpha keys' own.
        keys[i].alpha = gradient->GetKey(i).a;
        keys[i].time = gradient->GetAlphaTime(i) / 65535.0f;
    }
    return NewScriptingValueArray(EngineClass("SorviEngine", "GradientAlphaKey"), keys, count);
}

void Gradient_set_colorKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    GradientColorKey converted[Gradient::kMaxKeys];
    int count = 0;
    // The array is checked before the gradient is looked up, so a bad one is logged and leaves the
    // present keys as they were.
    if (!ConvertColorKeys(keys, converted, count))
        return;
    if (Gradient* gradient = ManagedRecordOf<Gradient>(self))
        gradient->SetColorKeys(converted, count);
}

void Gradient_set_alphaKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    GradientAlphaKey converted[Gradient::kMaxKeys];
    int count = 0;
    if (!ConvertAlphaKeys(keys, converted, count))
        return;
    if (Gradient* gradient = ManagedRecordOf<Gradient>(self))
        gradient->SetAlphaKeys(converted, count);
}

void Gradient_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr colorKeys, ScriptingArrayPtr alphaKeys)
{
    GradientColorKey colors[Gradient::kMaxKeys];
    GradientAlphaKey alphas[Gradient::kMaxKeys];
    int colorCount = 0, alphaCount = 0;
    // Both arrays must pass before the gradient is touched, so it never gets new colours with old
    // alphas. A bad colour array ends the test early, and the alpha array is then not looked at or
    // logged.
    if (!ConvertColorKeys(colorKeys, colors, colorCount) || !ConvertAlphaKeys(alphaKeys, alphas, alphaCount))
        return;
    if (Gradient* gradient = ManagedRecordOf<Gradient>(self))
        gradient->SetKeys(colors, colorCount, alphas, alphaCount);
}

// Without a gradient the caller's colour stays unwritten. Otherwise the result is rounded to byte
// steps by ToByteFraction, so close times can give exactly equal colours.
void Gradient_INTERNAL_CALL_Evaluate(ScriptingObjectPtr self, float time, ColorRGBA* color)
{
    Gradient* gradient = ManagedRecordOf<Gradient>(self);
    if (gradient == nullptr)
        return;
    const float t = std::min(std::max(time, 0.0f), 1.0f);
    // The evaluators work on four times at once; the one time fills all four places and only the
    // first result is read.
    const float times[4] = {t, t, t, t};
    ColorRGBA colors[4];
    // Any mode other than 0 takes the fixed path, not just 1.
    if (gradient->GetMode() != 0)
        Gradient::Evaluate4Fixed(*gradient, times, colors);
    else
        Gradient::Evaluate4Blend(*gradient, times, colors);
    *color = ColorRGBA(ToByteFraction(colors[0].r), ToByteFraction(colors[0].g), ToByteFraction(colors[0].b),
                       ToByteFraction(colors[0].a));
}

void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    void** slot = ManagedRecordSlot(self);
    if (slot == nullptr)
        return;
    AnimationCurve* curve = CreateManagedRecord<AnimationCurve>();
    *slot = curve;
    // The new curve starts from the script's keys, sorted by time; a null array gives a curve
    // without keys.
    SetCurveKeys(*curve, keys);
}

void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    if (void** slot = ManagedRecordSlot(self))
    {
        // Destroys the curve made by AnimationCurve_Init; the slot is then cleared so that it does
        // not keep a dangling pointer.
        DestroyManagedRecord(static_cast<AnimationCurve*>(*slot));
        *slot = nullptr;
    }
}

void AnimationCurve_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    if (AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self))
        SetCurveKeys(*curve, keys);
}

ScriptingArrayPtr AnimationCurve_GetKeys(ScriptingObjectPtr self)
{
    AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self);
    if (curve == nullptr)
        return nullptr;
    const int count = curve->GetKeyCount();
    // The array is a copy, so script changes to it reach the curve only through SetKeys. GetKey(0)
    // is avoided for an empty curve, which gives an array of length 0, while a missing curve gives
    // null.
    return NewScriptingValueArray(EngineClass("SorviEngine", "Keyframe"), count != 0 ? &curve->GetKey(0) : nullptr,
                                  count);
}

int32_t AnimationCurve_get_length(ScriptingObjectPtr self)
{
    AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self);
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

// Takes only a time and a value, so the tangents are left to AddKeyAndSmooth; AddKey_Internal
// passes a complete key instead. Both return -1 without a curve.
int32_t AnimationCurve_AddKey(ScriptingObjectPtr self, float time, float value)
{
    AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self);
    return curve != nullptr ? curve->AddKeyAndSmooth(time, value) : -1;
}

int32_t AnimationCurve_INTERNAL_CALL_AddKey_Internal(ScriptingObjectPtr self, const Keyframe* key)
{
    AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self);
    return curve != nullptr ? curve->AddKey(*key) : -1;
}

int32_t AnimationCurve_INTERNAL_CALL_MoveKey(ScriptingObjectPtr self, int32_t index, const Keyframe* key)
{
    AnimationCurve* curve = nullptr;
    // A bad index has raised an exception by now; the -1 only fills the return value.
    if (!KeyIndexInRange(self, index, "MoveKey", curve))
        return -1;
    return curve->MoveKey(index, *key);
}

void AnimationCurve_RemoveKey(ScriptingObjectPtr self, int32_t index)
{
    AnimationCurve* curve = nullptr;
    if (!KeyIndexInRange(self, index, "RemoveKey", curve))
        return;
    curve->InvalidateCache();
    Keyframe* key = &curve->GetKey(index);
    // The range excludes its end, so key to key + 1 removes exactly one key.
    curve->RemoveKeys(key, key + 1);
}

void AnimationCurve_INTERNAL_CALL_GetKey_Internal(ScriptingObjectPtr self, int32_t index, Keyframe* key)
{
    AnimationCurve* curve = nullptr;
    // On failure the caller's key is left unwritten.
    if (!KeyIndexInRange(self, index, "GetKey", curve))
        return;
    *key = curve->GetKey(index);
}

void AnimationCurve_SmoothTangents(ScriptingObjectPtr self, int32_t index, float weight)
{
    AnimationCurve* curve = nullptr;
    if (!KeyIndexInRange(self, index, "SmoothTangents", curve))
        return;
    curve->SmoothTangents(index, weight);
    // New tangents change the curve's shape around the key, so cached evaluation data must not
    // outlive them.
    curve->InvalidateCache();
}

int32_t AnimationCurve_get_preWrapMode(ScriptingObjectPtr self)
{
    AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self);
    return curve != nullptr ? curve->GetPreInfinity() : 0;
}

void AnimationCurve_set_preWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    if (AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self))
        curve->SetPreInfinity(mode);
}

int32_t AnimationCurve_get_postWrapMode(ScriptingObjectPtr self)
{
    AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self);
    return curve != nullptr ? curve->GetPostInfinity() : 0;
}

void AnimationCurve_set_postWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    if (AnimationCurve* curve = ManagedRecordOf<AnimationCurve>(self))
        curve->SetPostInfinity(mode);
}

// Setters store only a changed value (floats compared exactly, so a NaN is
// always stored).
#define SORVI_WIND_ZONE_FIELD(Name, Type)                                                                              \
    Type WindZone_get_##Name(ScriptingObjectPtr self)                                                                  \
    {                                                                                                                  \
        WindZone* zone = WindZoneOf(self);                                                                             \
        return zone != nullptr ? zone->Get##Name() : Type();                                                           \
    }                                                                                                                  \
    void WindZone_set_##Name(ScriptingObjectPtr self, Type value)                                                      \
    {                                                                                                                  \
        WindZone* zone = WindZoneOf(self);                                                                             \
        if (zone != nullptr && !(zone->Get##Name() == value))                                                          \
            zone->Set##Name(value);                                                                                    \
    }
// Each line defines a getter and setter pair, here WindZone_get_Mode and WindZone_set_Mode, and
// needs GetMode and SetMode on WindZone. Without a zone the getter returns 0 and the setter stores
// nothing, after WindZoneOf has raised the exception.
SORVI_WIND_ZONE_FIELD(Mode, int32_t)
SORVI_WIND_ZONE_FIELD(Radius, float)
SORVI_WIND_ZONE_FIELD(WindMain, float)
SORVI_WIND_ZONE_FIELD(WindTurbulence, float)
SORVI_WIND_ZONE_FIELD(WindPulseMagnitude, float)
SORVI_WIND_ZONE_FIELD(WindPulseFrequency, float)
#undef SORVI_WIND_ZONE_FIELD
