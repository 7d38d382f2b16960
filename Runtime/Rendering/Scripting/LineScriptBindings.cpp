// The native side of the LineRenderer and TrailRenderer script classes: the
// line parameters both share (widths, colours, curve, gradient, vertex
// counts), a line's positions and a trail's time, distance and clearing.
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Renderers/Lines/LineParameters.h"
#include "Runtime/Rendering/Renderers/Lines/LineRenderer.h"
#include "Runtime/Rendering/Scripting/ScriptCountLimits.h"
#include "Runtime/Rendering/Renderers/Lines/TrailRenderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
template <class T> T* NativeOf(ScriptingObjectPtr self)
{
    T* object = ObjectCast<T>(ScriptingObjectGetNativeObject(self));
    if (object == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return object;
}

// A new managed object of the engine class (constructed, so it owns a new
// native record) holding a copy of the value; null when it cannot be made.
template <class Record> ScriptingObjectPtr NewManagedCopy(const char* className, const Record& value)
{
    ScriptingClassPtr klass = GetScriptingClassByName("SorviEngine.dll", "SorviEngine", className);
    if (klass == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewConstructed(klass, &exception);
    void** slot = exception == nullptr ? ManagedRecordSlot(object) : nullptr;
    if (slot == nullptr || *slot == nullptr)
        return nullptr;
    *static_cast<Record*>(*slot) = value;
    return object;
}

// The record behind a managed curve or gradient argument; raises the
// null-reference exception with the message when there is none.
template <class Record> Record* ArgumentRecord(ScriptingObjectPtr value, const char* message)
{
    void** slot = ManagedRecordSlot(value);
    Record* record = slot != nullptr ? static_cast<Record*>(*slot) : nullptr;
    if (record == nullptr)
        RaiseNullReferenceExceptionFormat("%s", message);
    return record;
}

// The bindings shared by lines and trails, over their line parameters.
template <class R> struct Ribbon
{
    static float get_startWidth(ScriptingObjectPtr self)
    {
        R* renderer = NativeOf<R>(self);
        return renderer != nullptr ? renderer->GetParameters().GetStartWidth() : 0.0f;
    }
    static float get_endWidth(ScriptingObjectPtr self)
    {
        R* renderer = NativeOf<R>(self);
        return renderer != nullptr ? renderer->GetParameters().GetEndWidth() : 0.0f;
    }
    static void set_startWidth(ScriptingObjectPtr self, float width)
    {
        if (R* renderer = NativeOf<R>(self))
            renderer->GetWritableParameters().SetStartWidth(width);
    }
    static void set_endWidth(ScriptingObjectPtr self, float width)
    {
        if (R* renderer = NativeOf<R>(self))
            renderer->GetWritableParameters().SetEndWidth(width);
    }
    static float get_widthMultiplier(ScriptingObjectPtr self)
    {
        R* renderer = NativeOf<R>(self);
        return renderer != nullptr ? renderer->GetWidthMultiplier() : 0.0f;
    }
    static void set_widthMultiplier(ScriptingObjectPtr self, float value)
    {
        if (R* renderer = NativeOf<R>(self))
            renderer->SetWidthMultiplier(value);
    }
    static ScriptingObjectPtr get_widthCurve(ScriptingObjectPtr self)
    {
        R* renderer = NativeOf<R>(self);
        return renderer != nullptr ? NewManagedCopy("AnimationCurve", renderer->GetParameters().widthCurve) : nullptr;
    }
    static void set_widthCurve(ScriptingObjectPtr self, ScriptingObjectPtr curve)
    {
        const AnimationCurve* source = ArgumentRecord<AnimationCurve>(curve, "Setting a NULL widthCurve is not valid");
        if (source == nullptr)
            return;
        if (R* renderer = NativeOf<R>(self))
            renderer->GetWritableParameters().widthCurve = *source;
    }
    static void INTERNAL_get_startColor(ScriptingObjectPtr self, ColorRGBA* color)
    {
        R* renderer = NativeOf<R>(self);
        if (renderer != nullptr && color != nullptr)
            *color = renderer->GetParameters().GetStartColor();
    }
    static void INTERNAL_get_endColor(ScriptingObjectPtr self, ColorRGBA* color)
    {
        R* renderer = NativeOf<R>(self);
        if (renderer != nullptr && color != nullptr)
            *color = renderer->GetParameters().GetEndColor();
    }
    static void INTERNAL_set_startColor(ScriptingObjectPtr self, const ColorRGBA* color)
    {
        R* renderer = NativeOf<R>(self);
        if (renderer != nullptr && color != nullptr)
            renderer->GetWritableParameters().SetStartColor(*color);
    }
    static void INTERNAL_set_endColor(ScriptingObjectPtr self, const ColorRGBA* color)
    {
        R* renderer = NativeOf<R>(self);
        if (renderer != nullptr && color != nullptr)
            renderer->GetWritableParameters().SetEndColor(*color);
    }
    static ScriptingObjectPtr get_colorGradient(ScriptingObjectPtr self)
    {
        R* renderer = NativeOf<R>(self);
        return renderer != nullptr ? NewManagedCopy("Gradient", renderer->GetParameters().colorGradient) : nullptr;
    }
    static void set_colorGradient(ScriptingObjectPtr self, ScriptingObjectPtr gradient)
    {
        const Gradient* source = ArgumentRecord<Gradient>(gradient, "Setting a NULL colorGradient is not valid");
        if (source == nullptr)
            return;
        if (R* renderer = NativeOf<R>(self))
            renderer->GetWritableParameters().colorGradient = *source;
    }
#define SORVI_RIBBON_INT_FIELD(Name, Field)                                                                            \
    static int32_t get_##Name(ScriptingObjectPtr self)                                                                 \
    {                                                                                                                  \
        R* renderer = NativeOf<R>(self);                                                                               \
        return renderer != nullptr ? renderer->GetParameters().Field : 0;                                              \
    }                                                                                                                  \
    static void set_##Name(ScriptingObjectPtr self, int32_t value)                                                     \
    {                                                                                                                  \
        if (R* renderer = NativeOf<R>(self))                                                                           \
            renderer->GetWritableParameters().Field = value;                                                           \
    }
    SORVI_RIBBON_INT_FIELD(numCornerVertices, numCornerVertices)
    SORVI_RIBBON_INT_FIELD(numCapVertices, numCapVertices)
    SORVI_RIBBON_INT_FIELD(textureMode, textureMode)
#undef SORVI_RIBBON_INT_FIELD
};

// ---- LineRenderer only ----

int32_t LineRenderer_get_numPositions(ScriptingObjectPtr self)
{
    LineRenderer* line = NativeOf<LineRenderer>(self);
    return line != nullptr ? line->GetVertexCount() : 0;
}

void LineRenderer_set_numPositions(ScriptingObjectPtr self, int32_t count)
{
    LineRenderer* line = NativeOf<LineRenderer>(self);
    if (line != nullptr &&
        (!ScriptCountFitsInMemory(size_t(count > 0 ? count : 0), sizeof(Vector3f)) || !line->SetVertexCount(count)))
        RaiseArgumentOutOfRangeException("numPositions %d cannot be allocated", count);
}

void LineRenderer_INTERNAL_CALL_SetPosition(ScriptingObjectPtr self, int32_t index, const Vector3f* position)
{
    LineRenderer* line = NativeOf<LineRenderer>(self);
    if (line != nullptr && position != nullptr)
        line->SetPosition(index, *position);
}

void LineRenderer_INTERNAL_CALL_GetPosition(ScriptingObjectPtr self, int32_t index, Vector3f* position)
{
    LineRenderer* line = NativeOf<LineRenderer>(self);
    if (line != nullptr && position != nullptr)
        *position = line->GetPosition(index);
}

// The positions of a script's array; null arrays raise.
bool PositionArray(ScriptingArrayPtr positions, Vector3f*& first, int& length)
{
    if (positions == nullptr)
    {
        RaiseArgumentException("positions is null");
        return false;
    }
    length = int(ScriptingArrayLength(positions));
    first =
        length != 0 ? static_cast<Vector3f*>(ScriptingArrayElementPtr(positions, 0, int(sizeof(Vector3f)))) : nullptr;
    return true;
}

void LineRenderer_SetPositions(ScriptingObjectPtr self, ScriptingArrayPtr positions)
{
    Vector3f* first = nullptr;
    int length = 0;
    if (!PositionArray(positions, first, length))
        return;
    if (LineRenderer* line = NativeOf<LineRenderer>(self))
        line->SetPositions(first, length);
}

int32_t LineRenderer_GetPositions(ScriptingObjectPtr self, ScriptingArrayPtr positions)
{
    Vector3f* first = nullptr;
    int length = 0;
    if (!PositionArray(positions, first, length))
        return 0;
    LineRenderer* line = NativeOf<LineRenderer>(self);
    return line != nullptr ? line->GetPositions(first, length) : 0;
}

bool LineRenderer_get_useWorldSpace(ScriptingObjectPtr self)
{
    LineRenderer* line = NativeOf<LineRenderer>(self);
    return line != nullptr && line->GetUseWorldSpace();
}

void LineRenderer_set_useWorldSpace(ScriptingObjectPtr self, bool value)
{
    if (LineRenderer* line = NativeOf<LineRenderer>(self))
        line->SetUseWorldSpace(value);
}

// ---- TrailRenderer only ----

#define SORVI_TRAIL_FIELD(Name, Type, Accessor)                                                                        \
    Type TrailRenderer_get_##Name(ScriptingObjectPtr self)                                                             \
    {                                                                                                                  \
        TrailRenderer* trail = NativeOf<TrailRenderer>(self);                                                          \
        return trail != nullptr ? trail->Get##Accessor() : Type();                                                     \
    }                                                                                                                  \
    void TrailRenderer_set_##Name(ScriptingObjectPtr self, Type value)                                                 \
    {                                                                                                                  \
        if (TrailRenderer* trail = NativeOf<TrailRenderer>(self))                                                      \
            trail->Set##Accessor(value);                                                                               \
    }
SORVI_TRAIL_FIELD(time, float, Time)
SORVI_TRAIL_FIELD(minVertexDistance, float, MinVertexDistance)
SORVI_TRAIL_FIELD(autodestruct, bool, Autodestruct)
#undef SORVI_TRAIL_FIELD

void TrailRenderer_Clear(ScriptingObjectPtr self)
{
    if (TrailRenderer* trail = NativeOf<TrailRenderer>(self))
        trail->Clear();
}

#define SORVI_RIBBON_BINDINGS(X)                                                                                       \
    X(get_startWidth)                                                                                                  \
    X(get_endWidth)                                                                                                    \
    X(set_startWidth)                                                                                                  \
    X(set_endWidth)                                                                                                    \
    X(get_widthMultiplier)                                                                                             \
    X(set_widthMultiplier)                                                                                             \
    X(get_widthCurve)                                                                                                  \
    X(set_widthCurve)                                                                                                  \
    X(INTERNAL_get_startColor)                                                                                         \
    X(INTERNAL_get_endColor)                                                                                           \
    X(INTERNAL_set_startColor)                                                                                         \
    X(INTERNAL_set_endColor)                                                                                           \
    X(get_colorGradient)                                                                                               \
    X(set_colorGradient)                                                                                               \
    X(get_numCornerVertices)                                                                                           \
    X(set_numCornerVertices)                                                                                           \
    X(get_numCapVertices)                                                                                              \
    X(set_numCapVertices)                                                                                              \
    X(get_textureMode)                                                                                                 \
    X(set_textureMode)

#define SORVI_LINE_ONLY_BINDINGS(X)                                                                                    \
    X(LineRenderer, get_numPositions)                                                                                  \
    X(LineRenderer, set_numPositions)                                                                                  \
    X(LineRenderer, INTERNAL_CALL_SetPosition)                                                                         \
    X(LineRenderer, INTERNAL_CALL_GetPosition)                                                                         \
    X(LineRenderer, SetPositions)                                                                                      \
    X(LineRenderer, GetPositions)                                                                                      \
    X(LineRenderer, get_useWorldSpace)                                                                                 \
    X(LineRenderer, set_useWorldSpace)                                                                                 \
    X(TrailRenderer, get_time)                                                                                         \
    X(TrailRenderer, set_time)                                                                                         \
    X(TrailRenderer, get_minVertexDistance)                                                                            \
    X(TrailRenderer, set_minVertexDistance)                                                                            \
    X(TrailRenderer, get_autodestruct)                                                                                 \
    X(TrailRenderer, set_autodestruct)                                                                                 \
    X(TrailRenderer, Clear)

#define SORVI_LINE_NAME(method) "SorviEngine.LineRenderer::" #method,
#define SORVI_TRAIL_NAME(method) "SorviEngine.TrailRenderer::" #method,
#define SORVI_LINE_FUNCTION(method) reinterpret_cast<const void*>(&Ribbon<LineRenderer>::method),
#define SORVI_TRAIL_FUNCTION(method) reinterpret_cast<const void*>(&Ribbon<TrailRenderer>::method),
#define SORVI_ONLY_NAME(klass, method) "SorviEngine." #klass "::" #method,
#define SORVI_ONLY_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
const char* const kBindingNames[] = {SORVI_RIBBON_BINDINGS(SORVI_LINE_NAME) SORVI_RIBBON_BINDINGS(SORVI_TRAIL_NAME)
                                         SORVI_LINE_ONLY_BINDINGS(SORVI_ONLY_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_RIBBON_BINDINGS(SORVI_LINE_FUNCTION) SORVI_RIBBON_BINDINGS(
    SORVI_TRAIL_FUNCTION) SORVI_LINE_ONLY_BINDINGS(SORVI_ONLY_FUNCTION) nullptr};
#undef SORVI_ONLY_FUNCTION
#undef SORVI_ONLY_NAME
#undef SORVI_TRAIL_FUNCTION
#undef SORVI_LINE_FUNCTION
#undef SORVI_TRAIL_NAME
#undef SORVI_LINE_NAME
} // namespace

void ProvideLineBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
