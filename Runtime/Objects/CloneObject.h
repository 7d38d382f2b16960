#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Object;
class Transform;

// Deep copies of engine objects. Cloning a game object, or any component of
// one, copies the game object with every descendant of its transform and
// every component of each; any other object is copied alone. References
// between the copied objects are redirected to the copies, references to
// anything else are kept. Every entry point returns the copy of the object
// passed in (null for null).

// One object made by a clone operation.
struct ClonePair
{
    int32_t sourceInstanceID;
    int32_t cloneInstanceID;
};
using ClonePairList = DynamicArray<ClonePair>;

// Copy, rename (the source's name and "(Clone)"), wake.
Object* CloneObject(Object* source);
// Copy under the parent; with worldPositionStays the copy takes the source's
// world pose, otherwise its local values. The parent's game object is told
// "OnTransformChildrenChanged".
Object* InstantiateWithParent(Object* source, Transform* parent, bool worldPositionStays);
// Copy as a new root placed at the world position and rotation.
Object* InstantiateAt(Object* source, const Vector3f& position, const Quaternionf& rotation);
Object* InstantiateAtWithParent(Object* source, Transform* parent, const Vector3f& position,
                                const Quaternionf& rotation);
// The copy itself, without renaming or waking: fills pairs (sorted by
// source id) with every object made.
Object* CloneObjectImpl(Transform* parent, Object* source, ClonePairList& pairs);

// Gives a script component the same script as its source, before its fields
// are copied; the scripting area installs it when it registers. Without it
// script components are copied without a script (and so without fields).
class CloneScriptCopierInterface
{
public:
    virtual void CopyScript(Object& clone, Object& source) = 0;

protected:
    ~CloneScriptCopierInterface() = default;
};

class NullCloneScriptCopierInterface final : public CloneScriptCopierInterface
{
public:
    void CopyScript(Object&, Object&) override {}
};

Seam<CloneScriptCopierInterface>& CloneScriptCopierSeam();
