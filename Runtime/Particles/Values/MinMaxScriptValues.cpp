// Conversion between the particle curve and colour values and their script
// form: curves and gradients cross as managed handle objects owning a copy.
#include "Runtime/Particles/Values/MinMaxScriptValues.h"

#include <cmath>

#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Particles/Values/MinMaxCurve.h"
#include "Runtime/Particles/Values/MinMaxGradient.h"

namespace
{
struct FieldOffset
{
    const char* name;
    size_t offset;
};

// False for a null class, a different size, a field name the class does not have, or a field at
// another offset. Only the listed fields are compared, so a member added to a mirror struct must
// be added to its caller's list too.
bool LayoutMatches(ScriptingClassPtr klass, size_t size, std::initializer_list<FieldOffset> fields)
{
    // For a value type the array element size leaves out the object header, so it compares
    // directly with sizeof the native mirror.
    if (klass == nullptr || ScriptingClassArrayElementSize(klass) != int(size))
        return false;
    for (const FieldOffset& field : fields)
    {
        ScriptingFieldPtr handle = ScriptingClassGetFieldFromName(klass, field.name);
        // A value type's field offsets count the boxed object's header.
        if (handle == nullptr || ScriptingFieldGetOffset(handle) - ScriptingObjectHeaderSize() != field.offset)
            return false;
    }
    return true;
}

// The curve holds exactly this key, unless it is not finite (then none).
void SetSingleKey(AnimationCurve& curve, const Keyframe& key)
{
    curve.AssignKeys(&key, &key + 1);
    curve.RemoveInvalidKeys();
    // The keys were replaced, so anything cached from the old ones has to be dropped before the
    // next evaluation.
    curve.InvalidateCache();
}

void SetFlatKey(AnimationCurve& curve, float value)
{
    Keyframe key(0.0f, value);
    key.inSlope = key.outSlope = 0.0f;
    SetSingleKey(curve, key);
}

// The native record of a managed handle object; null for a null object or
// one whose record is gone.
template <class T> const T* RecordOf(ScriptingObjectPtr object)
{
    void** slot = ManagedRecordSlot(object);
    return slot != nullptr ? static_cast<const T*>(*slot) : nullptr;
}

// Without a source record the curve becomes a flat 1, so the scalar alone then sets the value.
// With one, only its keys are taken over.
void CopyCurveOrFlat(ScriptingObjectPtr managed, AnimationCurve& curve)
{
    if (const AnimationCurve* source = RecordOf<AnimationCurve>(managed))
    {
        curve.AssignKeys(source->GetKeys().begin(), source->GetKeys().end());
        curve.InvalidateCache();
    }
    else
        SetFlatKey(curve, 1.0f);
}

// A new managed handle object (no constructor run) owning a copy of value.
template <class T> ScriptingObjectPtr NewHandle(ScriptingClassPtr klass, const T& value)
{
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    // No constructor runs for the new object, so its record has to be put into the slot here.
    if (void** slot = ManagedRecordSlot(object))
        *slot = CreateManagedRecord<T>(value);
    return object;
}

// Reverses the division done by FromScript: a key of 0.25 with a scalar of 8 gives the constant 2
// again.
float FirstKeyTimesScalar(const AnimationCurve& curve, float scalar)
{
    // A keyless two-constants curve (possible in stored data) holds 0.
    const float key = curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
    return float(double(key) * double(scalar));
}
} // namespace

// Ties each managed field name to its native member. Renaming or moving a field on one side alone
// makes this false.
bool ScriptMinMaxCurveLayoutMatches(ScriptingClassPtr klass)
{
    return LayoutMatches(klass, sizeof(ScriptMinMaxCurve),
                         {{"m_Mode", offsetof(ScriptMinMaxCurve, mode)},
                          {"m_CurveMultiplier", offsetof(ScriptMinMaxCurve, curveMultiplier)},
                          {"m_CurveMin", offsetof(ScriptMinMaxCurve, curveMin)},
                          {"m_CurveMax", offsetof(ScriptMinMaxCurve, curveMax)},
                          {"m_ConstantMin", offsetof(ScriptMinMaxCurve, constantMin)},
                          {"m_ConstantMax", offsetof(ScriptMinMaxCurve, constantMax)}});
}

bool ScriptMinMaxGradientLayoutMatches(ScriptingClassPtr klass)
{
    return LayoutMatches(klass, sizeof(ScriptMinMaxGradient),
                         {{"m_Mode", offsetof(ScriptMinMaxGradient, mode)},
                          {"m_GradientMin", offsetof(ScriptMinMaxGradient, gradientMin)},
                          {"m_GradientMax", offsetof(ScriptMinMaxGradient, gradientMax)},
                          {"m_ColorMin", offsetof(ScriptMinMaxGradient, colorMin)},
                          {"m_ColorMax", offsetof(ScriptMinMaxGradient, colorMax)}});
}

// Brings every mode to the same form, two curves and one scalar that multiplies them. Curves the
// mode does not use are reset to a flat 1, so no keys of an earlier mode stay behind.
void MinMaxCurve::FromScript(const ScriptMinMaxCurve& source, MinMaxCurve& value)
{
    value.minMaxState = int16_t(source.mode);
    switch (source.mode)
    {
    case kCurveModeConstant:
        // Both curves are 1 here, which makes the scalar the constant itself.
        SetFlatKey(value.minCurve, 1.0f);
        SetFlatKey(value.maxCurve, 1.0f);
        value.scalar = source.constantMax;
        break;
    case kCurveModeCurve:
        SetFlatKey(value.minCurve, 1.0f);
        CopyCurveOrFlat(source.curveMax, value.maxCurve);
        value.scalar = source.curveMultiplier;
        break;
    case kCurveModeTwoCurves:
        CopyCurveOrFlat(source.curveMin, value.minCurve);
        CopyCurveOrFlat(source.curveMax, value.maxCurve);
        value.scalar = source.curveMultiplier;
        break;
    default:
    {
        // Both constants as keys relative to the larger one (at least 0.001,
        // so that negative constants survive the division).
        double high = double(source.constantMax) > double(source.constantMin) ? source.constantMax : source.constantMin;
        if (high < 0.001)
            high = 0.001;
        // Constants 2 and 8 give a high of 8, keys 0.25 and 1, and a scalar of 8. Constants -4 and
        // -1 give a high of 0.001 and keys of about -4000 and -1000. The minimum may be the larger
        // of the two; each constant still goes to its own curve.
        SetFlatKey(value.minCurve, float(double(source.constantMin) / high));
        SetFlatKey(value.maxCurve, float(double(source.constantMax) / high));
        value.scalar = float(high);
        break;
    }
    }
    // Runs after the switch, when the state, both curves and the scalar are set for every mode.
    value.BuildFastForm();
}

// Writes the mode and the members that mode uses; the rest of target keeps its content. Curves are
// handed out as new objects holding copies, so each call in a curve mode allocates, and a script's
// change to such a curve reaches the particle value only when it is written back through
// FromScript.
void MinMaxCurve::ToScript(const MinMaxCurve& value, ScriptMinMaxCurve& target)
{
    target.mode = value.minMaxState;
    const ScriptingClassPtr curveClass = GetCommonScriptingClasses().AnimationCurve;
    switch (value.minMaxState)
    {
    case kCurveModeConstant:
        // The constant lives in constantMax, and the minimum is set to 0 rather than left as it
        // was.
        target.constantMin = 0.0f;
        target.constantMax = value.scalar;
        break;
    case kCurveModeCurve:
        target.curveMultiplier = value.scalar;
        target.curveMax = NewHandle(curveClass, value.maxCurve);
        break;
    case kCurveModeTwoConstants:
        target.constantMin = FirstKeyTimesScalar(value.minCurve, value.scalar);
        target.constantMax = FirstKeyTimesScalar(value.maxCurve, value.scalar);
        break;
    default:
        target.curveMultiplier = value.scalar;
        target.curveMin = NewHandle(curveClass, value.minCurve);
        target.curveMax = NewHandle(curveClass, value.maxCurve);
        break;
    }
}

// The colour modes return from the switch. The gradient modes leave it with break and share the
// copy of the max gradient at the end, with the min gradient copied first where two are used.
void MinMaxGradient::FromScript(const ScriptMinMaxGradient& source, MinMaxGradient& value)
{
    value.minMaxState = int16_t(source.mode);
    const auto copyOrDefault = [](ScriptingObjectPtr managed, Gradient& gradient)
    {
        const Gradient* record = RecordOf<Gradient>(managed);
        // Replaces the whole gradient, its blend or fixed mode included, so a function obtained
        // earlier from GetEvaluate4 may no longer fit the value.
        gradient = record != nullptr ? *record : Gradient();
    };
    switch (source.mode)
    {
    case kGradientModeColor:
        value.maxColor = source.colorMax;
        return;
    case kGradientModeTwoColors:
        value.minColor = source.colorMin;
        value.maxColor = source.colorMax;
        return;
    case kGradientModeGradient:
    case kGradientModeRandomColor:
        break;
    default:
        copyOrDefault(source.gradientMin, value.minGradient);
        break;
    }
    copyOrDefault(source.gradientMax, value.maxGradient);
}

// Has the same shape as FromScript: colour modes return early, and the gradient modes share the
// last assignment. The colour modes leave both gradient handles in target as they were.
void MinMaxGradient::ToScript(const MinMaxGradient& value, ScriptMinMaxGradient& target)
{
    target.mode = value.minMaxState;
    const ScriptingClassPtr gradientClass = GetCommonScriptingClasses().Gradient;
    switch (value.minMaxState)
    {
    case kGradientModeColor:
        target.colorMax = value.maxColor;
        return;
    case kGradientModeTwoColors:
        target.colorMin = value.minColor;
        target.colorMax = value.maxColor;
        return;
    case kGradientModeGradient:
    case kGradientModeRandomColor:
        break;
    default:
        // Two gradients need two handle objects, this one and the max handle made after the
        // switch.
        target.gradientMin = NewHandle(gradientClass, value.minGradient);
        break;
    }
    target.gradientMax = NewHandle(gradientClass, value.maxGradient);
}
