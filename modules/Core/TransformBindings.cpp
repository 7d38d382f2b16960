// SorviEngine.Transform: positions, rotations and scales, space conversions,
// parenting, sibling order, child lookup and the hierarchy's storage.
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "modules/Core/CoreBindingFunctions.h"

namespace
{
// The transform behind a wrapper; null (with NullReferenceException raised)
// when the wrapper is null, unbound or not a transform.
Transform* Self(ScriptingObjectPtr self)
{
    // The cast runs on whatever the wrapper lookup yields, so one null test afterwards covers a
    // missing wrapper, a missing native object and a native object of another type.
    Transform* transform = ObjectCast<Transform>(ScriptingObjectGetNativeObject(self));
    // Raising does not end the native call: control comes back here and null is returned. Callers
    // therefore test the result and leave without touching the transform or the output pointer,
    // and the value they return then is only a filler beside the raised exception.
    if (transform == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return transform;
}

// An optional transform argument: null for a null or unbound wrapper.
Transform* OptionalTransform(ScriptingObjectPtr wrapper)
{
    // Unlike Self, nothing is raised here, so a caller for whom null is an error, such as
    // Transform_IsChildOf, has to raise it itself.
    return ObjectCast<Transform>(ScriptingObjectGetNativeObject(wrapper));
}

// 180 divided by pi. QuaternionToEuler's results are scaled by it, so a quarter turn of about
// 1.5708 becomes about 90.
constexpr float kDegreesPerRadian = 57.29578f;
} // namespace

// Expands to a getter and a setter for one property. The name is pasted into both function names,
// so position gives Transform_INTERNAL_get_position and Transform_INTERNAL_set_position; those
// names are the binding's interface and change with the macro argument. Values travel through
// pointers, and when Self fails the getter leaves *value as the caller had it.
#define SORVI_TRANSFORM_VALUE(Property, Type, Get, Set)                                                                \
    void Transform_INTERNAL_get_##Property(ScriptingObjectPtr self, Type* value)                                       \
    {                                                                                                                  \
        if (Transform* transform = Self(self))                                                                         \
            *value = transform->Get();                                                                                 \
    }                                                                                                                  \
    void Transform_INTERNAL_set_##Property(ScriptingObjectPtr self, const Type* value)                                 \
    {                                                                                                                  \
        if (Transform* transform = Self(self))                                                                         \
            transform->Set(*value);                                                                                    \
    }
// Only properties with both a reader and a writer belong in this list. Lossy scale and the two
// matrices have a getter alone and are written out by hand below.
SORVI_TRANSFORM_VALUE(position, Vector3f, GetPosition, SetPosition)
SORVI_TRANSFORM_VALUE(localPosition, Vector3f, GetLocalPosition, SetLocalPosition)
SORVI_TRANSFORM_VALUE(rotation, Quaternionf, GetRotation, SetRotation)
SORVI_TRANSFORM_VALUE(localRotation, Quaternionf, GetLocalRotation, SetLocalRotation)
SORVI_TRANSFORM_VALUE(localScale, Vector3f, GetLocalScale, SetLocalScale)
#undef SORVI_TRANSFORM_VALUE

void Transform_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetLossyScale();
}

void Transform_INTERNAL_CALL_GetLocalEulerAngles(ScriptingObjectPtr self, int32_t order, Vector3f* angles)
{
    // The order argument goes to the conversion unchecked, and the scaling to degrees happens only
    // on this reading side.
    if (Transform* transform = Self(self))
        *angles = QuaternionToEuler(transform->GetLocalRotation(), order) * kDegreesPerRadian;
}

void Transform_INTERNAL_CALL_SetLocalEulerAngles(ScriptingObjectPtr self, const Vector3f* angles, int32_t order)
{
    // No conversion happens here: the angles reach Transform::SetLocalEulerAngles in the caller's
    // unit. Scaling them here as well, to mirror the getter, would change what that method
    // receives.
    if (Transform* transform = Self(self))
        transform->SetLocalEulerAngles(*angles, order);
}

void Transform_INTERNAL_CALL_SetPositionAndRotation(ScriptingObjectPtr self, const Vector3f* position,
                                                    const Quaternionf* rotation)
{
    // Both values are handed over in one call instead of going through the separate position and
    // rotation setters.
    if (Transform* transform = Self(self))
        transform->SetPositionAndRotation(*position, *rotation);
}

void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetWorldToLocalMatrix();
}

void Transform_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetLocalToWorldMatrix();
}

// Here the pasted name serves twice, as the suffix of the binding and as the Transform method it
// calls, so an entry works only if Transform has a method of exactly that name taking and
// returning a vector. The result is left unwritten when Self fails.
#define SORVI_TRANSFORM_CONVERSION(Name)                                                                               \
    void Transform_INTERNAL_CALL_##Name(ScriptingObjectPtr self, const Vector3f* input, Vector3f* result)              \
    {                                                                                                                  \
        if (Transform* transform = Self(self))                                                                         \
            *result = transform->Name(*input);                                                                         \
    }
SORVI_TRANSFORM_CONVERSION(TransformDirection)
SORVI_TRANSFORM_CONVERSION(InverseTransformDirection)
SORVI_TRANSFORM_CONVERSION(TransformVector)
SORVI_TRANSFORM_CONVERSION(InverseTransformVector)
SORVI_TRANSFORM_CONVERSION(TransformPoint)
SORVI_TRANSFORM_CONVERSION(InverseTransformPoint)
#undef SORVI_TRANSFORM_CONVERSION

void Transform_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return;
    // The direction runs from this transform to the target in world space, which is why the result
    // goes to SetRotation and not to SetLocalRotation.
    const Vector3f direction = *worldPosition - transform->GetPosition();
    Quaternionf rotation;
    // The up vector counts only in this first attempt. If no rotation can be built from the pair,
    // the fallback below turns the forward axis (0, 0, 1) onto the direction and ignores worldUp,
    // so the roll is then whatever FromToRotation yields. If the target also lies within 0.00001
    // of the position there is no direction to face, and the current rotation stays.
    if (LookRotationToQuaternion(direction, *worldUp, rotation))
        transform->SetRotation(rotation);
    else if (Magnitude(direction) > 0.00001f)
    {
        FromToRotation(rotation, Vector3f(0.0f, 0.0f, 1.0f), direction);
        transform->SetRotation(rotation);
    }
}

void Transform_INTERNAL_CALL_RotateAround(ScriptingObjectPtr self, const Vector3f* axis, float angle)
{
    // Axis and angle are passed on as given, with no length test or normalising here, in contrast
    // to RotateAroundLocal below.
    if (Transform* transform = Self(self))
        transform->RotateAround(*axis, angle);
}

// The turn q about the normalised local axis is applied first: the local
// rotation becomes local rotation times q.
void Transform_INTERNAL_CALL_RotateAroundLocal(ScriptingObjectPtr self, const Vector3f* axis, float angle)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return;
    // The squared length is tested before the root and the division, so a zero axis leaves the
    // rotation unchanged instead of dividing by zero. The limit applies to the square: axes
    // shorter than about 0.00316 are ignored.
    const float lengthSquared = SqrMagnitude(*axis);
    if (lengthSquared <= 0.00001f)
        return;
    const Vector3f unit = *axis / std::sqrt(lengthSquared);
    // A quaternion holds half the turn, and the angle is in radians because it goes straight into
    // sin and cos. For axis (0, 2, 0) and angle pi, the unit axis is (0, 1, 0), the sine is 1 and
    // the cosine about 0, which gives a turn of about (0, 1, 0, 0).
    const float sine = std::sin(angle * 0.5f);
    const Quaternionf turn(unit.x * sine, unit.y * sine, unit.z * sine, std::cos(angle * 0.5f));
    // Quaternion products do not commute: with the turn on the right the axis is read in the
    // transform's own frame, while swapping the factors would read it in the parent's.
    transform->SetLocalRotation(transform->GetLocalRotation() * turn);
}

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? GetScriptingWrapper(transform->GetParent()) : nullptr;
}

void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Assigning the parent keeps the world placement, as the fixed true requests;
    // Transform_SetParent leaves that choice to the caller. A null or unbound parent wrapper is
    // not an error here: it becomes a null parent, the same request DetachChildren makes to
    // release a child.
    if (Transform* transform = Self(self))
        transform->SetParent(OptionalTransform(parent), true);
}

void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    if (Transform* transform = Self(self))
        transform->SetParent(OptionalTransform(parent), worldPositionStays);
}

ScriptingObjectPtr Transform_get_root(ScriptingObjectPtr self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? GetScriptingWrapper(&transform->GetRoot()) : nullptr;
}

void Transform_DetachChildren(ScriptingObjectPtr self)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return;
    // The first child is taken each time because a successful detach shortens the list and moves
    // the next child to index 0. Counting an index upwards over the shrinking list would skip
    // every second child. If one child is refused, the loop ends and those still in the list stay
    // attached.
    while (transform->GetChildrenCount() > 0)
    {
        Transform* child = transform->GetChild(0);
        if (!child->SetParent(nullptr, true))
            break; // refused (logged by SetParent); do not spin
    }
}

int32_t Transform_GetChildCount(ScriptingObjectPtr self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? static_cast<int32_t>(transform->GetChildrenCount()) : 0;
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return nullptr;
    // The sign is tested before the cast, since -1 as size_t would be a huge number. Valid indices
    // run from 0 to the count minus one, so a transform with no children rejects every index.
    if (index < 0 || static_cast<size_t>(index) >= transform->GetChildrenCount())
    {
        RaiseSorviException("Transform child out of bounds");
        return nullptr;
    }
    return GetScriptingWrapper(transform->GetChild(static_cast<size_t>(index)));
}

ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return nullptr;
    // The converted path is kept in a local so that the pointer from CStr() stays valid for the
    // whole search.
    const String path = ScriptingStringToEngineString(name);
    return GetScriptingWrapper(transform->Find(path.CStr()));
}

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return false;
    // A question about a parent has no answer without one, so a null or unbound argument raises
    // here, whereas Transform_SetParent accepts it.
    Transform* other = OptionalTransform(parent);
    if (other == nullptr)
    {
        RaiseNullReferenceExceptionForObject(parent);
        return false;
    }
    return transform->IsChildOf(*other);
}

int32_t Transform_GetSiblingIndex(ScriptingObjectPtr self)
{
    Transform* transform = Self(self);
    // The 0 returned on failure is also the index of a first sibling, so only the raised exception
    // tells the two apart.
    return transform != nullptr ? transform->GetSiblingIndex() : 0;
}

// A negative index counts as 0; one past the end as the last place.
void Transform_SetSiblingIndex(ScriptingObjectPtr self, int32_t index)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return;
    // The order is kept among a parent's children, so a transform without a parent is left alone
    // and the index is ignored.
    Transform* parent = transform->GetParent();
    if (parent == nullptr)
        return;
    const int32_t last = static_cast<int32_t>(parent->GetChildrenCount()) - 1;
    // With four children last is 3: an index of -2 becomes 0, 9 becomes 3 and 2 stays 2. The inner
    // test keeps the result at 0 should the parent report no children, where last would be -1.
    transform->SetSiblingIndex(index < 0 ? 0 : (index > last ? (last < 0 ? 0 : last) : index));
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    Transform_SetSiblingIndex(self, 0);
}

void Transform_SetAsLastSibling(ScriptingObjectPtr self)
{
    // The largest int32_t exceeds any possible last place, so the clamp in
    // Transform_SetSiblingIndex turns it into the real one. The child count is thus read in one
    // place only, and a null self is handled there too.
    Transform_SetSiblingIndex(self, 2147483647);
}

bool Transform_get_hasChanged(ScriptingObjectPtr self)
{
    Transform* transform = Self(self);
    return transform != nullptr && transform->GetHasChanged();
}

void Transform_set_hasChanged(ScriptingObjectPtr self, bool value)
{
    if (Transform* transform = Self(self))
        transform->SetHasChanged(value);
}

int32_t Transform_get_hierarchyCapacity(ScriptingObjectPtr self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? transform->GetHierarchyCapacity() : 0;
}

void Transform_set_hierarchyCapacity(ScriptingObjectPtr self, int32_t capacity)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return;
    // The capacity may not fall below the number of transforms the hierarchy already holds. With
    // 12 transforms, a request for 5 logs a warning and sets 12; a request for 12 or more goes
    // through silently.
    const int32_t count = transform->GetHierarchyCount();
    if (capacity < count)
    {
        LogMessage(
            FormatString("Changing desired transform hierarchy capacity (%i) to the current transform count (%i)",
                         capacity, count)
                .CStr(),
            0, __FILE__, __LINE__, kLogModeWarningEntry, transform);
        // Raised only after the message is built, so that the warning shows the number the caller
        // asked for.
        capacity = count;
    }
    transform->SetHierarchyCapacity(capacity);
}

int32_t Transform_get_hierarchyCount(ScriptingObjectPtr self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? transform->GetHierarchyCount() : 0;
}

// SorviEngine.RectTransform: the layout values and the rectangle.
namespace
{
RectTransform* RectSelf(ScriptingObjectPtr self)
{
    // Same contract as Self with a narrower type: a wrapper around a plain Transform fails the
    // cast and raises as well.
    RectTransform* transform = ObjectCast<RectTransform>(ScriptingObjectGetNativeObject(self));
    if (transform == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return transform;
}
} // namespace

void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value)
{
    if (RectTransform* transform = RectSelf(self))
        *value = transform->GetRect();
}

// The rect transform counterpart of SORVI_TRANSFORM_VALUE. It takes no type argument because all
// the properties listed below are Vector2f.
#define SORVI_RECT_TRANSFORM_VALUE(Property, Get, Set)                                                                 \
    void RectTransform_INTERNAL_get_##Property(ScriptingObjectPtr self, Vector2f* value)                               \
    {                                                                                                                  \
        if (RectTransform* transform = RectSelf(self))                                                                 \
            *value = transform->Get();                                                                                 \
    }                                                                                                                  \
    void RectTransform_INTERNAL_set_##Property(ScriptingObjectPtr self, const Vector2f* value)                         \
    {                                                                                                                  \
        if (RectTransform* transform = RectSelf(self))                                                                 \
            transform->Set(*value);                                                                                    \
    }
SORVI_RECT_TRANSFORM_VALUE(anchorMin, GetAnchorMin, SetAnchorMin)
SORVI_RECT_TRANSFORM_VALUE(anchorMax, GetAnchorMax, SetAnchorMax)
SORVI_RECT_TRANSFORM_VALUE(anchoredPosition, GetAnchoredPosition, SetAnchoredPosition)
SORVI_RECT_TRANSFORM_VALUE(sizeDelta, GetSizeDelta, SetSizeDelta)
SORVI_RECT_TRANSFORM_VALUE(pivot, GetPivot, SetPivot)
#undef SORVI_RECT_TRANSFORM_VALUE

// Nothing drives a rect transform in a player.
ScriptingObjectPtr RectTransform_get_drivenByObject(ScriptingObjectPtr self)
{
    // The call is made for its exception alone: a null self still raises, although the answer does
    // not depend on the object.
    RectSelf(self);
    return nullptr;
}

void RectTransform_set_drivenByObject(ScriptingObjectPtr self, ScriptingObjectPtr)
{
    // The assigned object is dropped, so reading the property back still gives null.
    RectSelf(self);
}

int32_t RectTransform_get_drivenProperties(ScriptingObjectPtr self)
{
    RectSelf(self);
    return 0;
}

void RectTransform_set_drivenProperties(ScriptingObjectPtr self, int32_t)
{
    // The value is ignored in the same way, and the getter goes on returning 0.
    RectSelf(self);
}
