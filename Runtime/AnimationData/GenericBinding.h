#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/PPtr.h"

struct ClipMuscleConstant;

// Persistent type ids the bindings are counted and ordered by.
constexpr int32_t kTransformPersistentTypeId = 4;
constexpr int32_t kAnimatorPersistentTypeId = 95;
// customType of a humanoid muscle curve on the Animator.
constexpr uint8_t kMuscleCustomType = 8;

// Transform attributes of a binding.
enum TransformBindingAttribute : uint32_t
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
};

// What one curve of a clip animates: the hashed transform path, the
// attribute, the target class and a few flags.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    int32_t typeID = -1;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.TransferWithTypeString(script, "script", "PPtr<Object>");
        if (transfer.IsVersionAtMost(1))
        {
            // Older data stored the class itself.
            int32_t classID = -1;
            transfer.TransferWithTypeString(classID, "classID", "Type*");
            typeID = ResolveStoredClassID(classID);
        }
        else
            transfer.Transfer(typeID, "typeID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        transfer.Align();
    }

    // The persistent id of the class a stored class id names; -1 for none.
    static int32_t ResolveStoredClassID(int32_t classID);
};

// Two bindings drive the same thing (a quaternion and an Euler curve of one
// transform count as the same rotation).
bool GenericBindingEquals(const GenericBinding& a, const GenericBinding& b);
uint32_t GenericBindingHash(const GenericBinding& binding);
// The order of merged bindings: transform bindings first, by attribute
// group then path; the others by class, kind, custom type, path, script,
// attribute.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b);

struct AnimationClipBindingConstant
{
    DynamicArray<GenericBinding> genericBindings{kMemAnimation};
    DynamicArray<PPtr<Object>> pptrCurveMapping{kMemAnimation};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

// A clip's curves counted by kind.
struct ClipStats
{
    uint32_t size = 0;
    uint32_t position = 0;
    uint32_t quaternion = 0;
    uint32_t euler = 0;
    uint32_t scale = 0;
    uint32_t muscle = 0;
    uint32_t generic = 0;
    uint32_t pptr = 0;
    uint32_t totalCurves = 0;
    uint32_t constantCurves = 0;
    uint32_t denseCurves = 0;
    uint32_t streamCurves = 0;

    void Reset() { *this = ClipStats(); }
    void Add(const ClipStats& other);
};

// The counts of one clip; zeros without a constant or with size 0.
ClipStats ComputeClipStats(const ClipMuscleConstant* constant, uint32_t constantSize,
                           const AnimationClipBindingConstant& bindings);
// The three-line report of clipCount clips whose counts sum to stats.
String FormatClipStatsText(int clipCount, const ClipStats& stats);
