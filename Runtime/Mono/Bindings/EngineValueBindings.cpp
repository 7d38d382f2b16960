// The engine value behind SorviEngine.RectOffset: created by its managed
// constructor, freed by its finalizer.
#include <new>

#include "Runtime/Foundation/Math/Rect.h"

#include "Runtime/Mono/Serialization/ManagedFieldHandlers.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Gives the managed object its own record. An object without a slot is left as it is, and a later
// access to it raises the exception of ManagedRecordOf.
template <class T> void InitRecord(ScriptingObjectPtr self)
{
    if (void** slot = ManagedRecordSlot(self))
        *slot = CreateManagedRecord<T>();
}

// Frees the record and then clears the slot, so that a later access finds no record and raises an
// exception instead of reading freed memory.
template <class T> void CleanupRecord(ScriptingObjectPtr self)
{
    if (void** slot = ManagedRecordSlot(self))
    {
        DestroyManagedRecord(static_cast<T*>(*slot));
        *slot = nullptr;
    }
}

void RectOffset_Init(ScriptingObjectPtr self)
{
    InitRecord<RectOffset>(self);
}

void RectOffset_Cleanup(ScriptingObjectPtr self)
{
    CleanupRecord<RectOffset>(self);
}

// One getter and one setter per edge of the record.
template <int32_t RectOffset::*Edge> int32_t GetEdge(ScriptingObjectPtr self)
{
    // ManagedRecordOf has already raised the exception when this is null; the 0 returned then only
    // fills the return value.
    RectOffset* offset = ManagedRecordOf<RectOffset>(self);
    return offset != nullptr ? offset->*Edge : 0;
}

// The edge is a template argument, so each setter is a separate function with its own address and
// can stand in the table below.
template <int32_t RectOffset::*Edge> void SetEdge(ScriptingObjectPtr self, int32_t value)
{
    if (RectOffset* offset = ManagedRecordOf<RectOffset>(self))
        offset->*Edge = value;
}

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    RectOffset* offset = ManagedRecordOf<RectOffset>(self);
    // The total width the two edges take up: left 3 and right 5 give 8.
    return offset != nullptr ? offset->m_Left + offset->m_Right : 0;
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    RectOffset* offset = ManagedRecordOf<RectOffset>(self);
    return offset != nullptr ? offset->m_Top + offset->m_Bottom : 0;
}

// Grows the rectangle by the edges (Add, sign 1) or shrinks it (Remove, -1).
template <int Sign> void ApplyEdges(ScriptingObjectPtr self, const Rectf* rect, Rectf* result)
{
    RectOffset* offset = ManagedRecordOf<RectOffset>(self);
    // On a missing argument the result is left untouched.
    if (offset == nullptr || rect == nullptr || result == nullptr)
        return;
    // With edges left 1, right 2, top 3 and bottom 4, the rectangle (10, 20, 100, 50) becomes (9,
    // 17, 103, 57) for Add and (11, 23, 97, 43) for Remove. The size is not clamped, so removing
    // edges larger than the rectangle gives a negative width or height. The new value is complete
    // before it is assigned, so rect and result may be the same object.
    const float left = float(offset->m_Left), right = float(offset->m_Right);
    const float top = float(offset->m_Top), bottom = float(offset->m_Bottom);
    *result = Rectf(rect->x - Sign * left, rect->y - Sign * top, rect->width + Sign * (left + right),
                    rect->height + Sign * (top + bottom));
}

// Paired by position with kFunctions below; a getter and a setter swapped in one list would bind
// the wrong function.
const char* const kNames[] = {
    "SorviEngine.RectOffset::Init",
    "SorviEngine.RectOffset::Cleanup",
    "SorviEngine.RectOffset::get_left",
    "SorviEngine.RectOffset::set_left",
    "SorviEngine.RectOffset::get_right",
    "SorviEngine.RectOffset::set_right",
    "SorviEngine.RectOffset::get_top",
    "SorviEngine.RectOffset::set_top",
    "SorviEngine.RectOffset::get_bottom",
    "SorviEngine.RectOffset::set_bottom",
    "SorviEngine.RectOffset::get_horizontal",
    "SorviEngine.RectOffset::get_vertical",
    "SorviEngine.RectOffset::INTERNAL_CALL_Add",
    "SorviEngine.RectOffset::INTERNAL_CALL_Remove",
    nullptr,
};
// The addresses lose their types here, so the compiler cannot check a signature against the
// managed declaration.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&RectOffset_Init),
    reinterpret_cast<const void*>(&RectOffset_Cleanup),
    reinterpret_cast<const void*>(&GetEdge<&RectOffset::m_Left>),
    reinterpret_cast<const void*>(&SetEdge<&RectOffset::m_Left>),
    reinterpret_cast<const void*>(&GetEdge<&RectOffset::m_Right>),
    reinterpret_cast<const void*>(&SetEdge<&RectOffset::m_Right>),
    reinterpret_cast<const void*>(&GetEdge<&RectOffset::m_Top>),
    reinterpret_cast<const void*>(&SetEdge<&RectOffset::m_Top>),
    reinterpret_cast<const void*>(&GetEdge<&RectOffset::m_Bottom>),
    reinterpret_cast<const void*>(&SetEdge<&RectOffset::m_Bottom>),
    reinterpret_cast<const void*>(&RectOffset_get_horizontal),
    reinterpret_cast<const void*>(&RectOffset_get_vertical),
    reinterpret_cast<const void*>(&ApplyEdges<1>),
    reinterpret_cast<const void*>(&ApplyEdges<-1>),
};
// Checks only that the lists have matching lengths, with one extra name for the null end; the
// order is up to whoever edits them.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]) + 1);
} // namespace

void ProvideEngineValueBindings()
{
    ProvideCoreBindingFunctions(kNames, kFunctions);
}
