#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

struct CommonScriptingClasses;
struct FieldArguments;

// ECMA-335 element type codes the field choice uses.
enum ManagedElementType
{
    kElementBoolean = 0x02,
    kElementChar = 0x03,
    kElementI1 = 0x04,
    kElementU1 = 0x05,
    kElementI2 = 0x06,
    kElementU2 = 0x07,
    kElementI4 = 0x08,
    kElementU4 = 0x09,
    kElementI8 = 0x0A,
    kElementU8 = 0x0B,
    kElementR4 = 0x0C,
    kElementR8 = 0x0D,
    kElementString = 0x0E,
    kElementValueType = 0x11,
    kElementClass = 0x12,
    kElementGenericInstance = 0x15,
    kElementSingleArray = 0x1D,
};

// Meta flags the field choice adds.
constexpr uint32_t kManagedMetaBoolean = 0x100;
constexpr uint32_t kManagedMetaCharacter = 0x2000000;

// What one managed value is, for the choice of its handler.
#define SORVI_MANAGED_VALUE_KINDS(X)                                                                                   \
    X(Bool)                                                                                                            \
    X(Char)                                                                                                            \
    X(SInt8)                                                                                                           \
    X(UInt8)                                                                                                           \
    X(SInt16)                                                                                                          \
    X(UInt16)                                                                                                          \
    X(SInt32)                                                                                                          \
    X(UInt32)                                                                                                          \
    X(SInt64)                                                                                                          \
    X(UInt64)                                                                                                          \
    X(Float)                                                                                                           \
    X(Double)                                                                                                          \
    X(String)                                                                                                          \
    X(Vector3)                                                                                                         \
    X(Vector2)                                                                                                         \
    X(Vector4)                                                                                                         \
    X(Rect)                                                                                                            \
    X(Quaternion)                                                                                                      \
    X(Matrix4x4)                                                                                                       \
    X(Bounds)                                                                                                          \
    X(Color)                                                                                                           \
    X(Color32)                                                                                                         \
    X(LayerMask)                                                                                                       \
    X(PropertyName)                                                                                                    \
    X(AnimationCurve)                                                                                                  \
    X(Gradient)                                                                                                        \
    X(RectOffset)                                                                                                      \
    X(GUIStyle)                                                                                                        \
    X(Reference)

enum class ManagedValueKind : uint8_t
{
#define SORVI_MANAGED_VALUE_ENUM(name) name,
    SORVI_MANAGED_VALUE_KINDS(SORVI_MANAGED_VALUE_ENUM)
#undef SORVI_MANAGED_VALUE_ENUM
        None,
};

// The value kind of a primitive element type code (None for others).
ManagedValueKind PrimitiveValueKind(int elementType);
// The full choice for a field's (or an array element's) type: primitives,
// the engine's value classes, engine-object references, enumerations (a
// 64-bit or unsupported base type logs the error and gives None). Adds the
// boolean and character meta flags to the argument block.
ManagedValueKind ClassifyManagedValue(int elementType, ScriptingClassPtr klass, const CommonScriptingClasses& common,
                                      const char* fieldName, ScriptingClassPtr declaringClass,
                                      FieldArguments& arguments);
// The byte size of the engine form of a value kind stored inline (numbers
// and engine value types), 0 for the others.
size_t InlineValueSize(ManagedValueKind kind);
inline bool ValueKindReachesReference(ManagedValueKind kind)
{
    return kind == ManagedValueKind::Reference;
}
