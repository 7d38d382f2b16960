#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class GameObject;
class Object;

// The built-in primitive shapes.
enum PrimitiveType : int
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

// An active game object with the components of the listed class names (a
// list after the name ending with null; a null first name adds none). The
// game object is active before its components are added.
GameObject* CreateGameObject(const char* name, const char* firstClassName, ...);
// As CreateGameObject, with the hide flags set first and activation only
// when active is set.
GameObject* CreateGameObjectWithFlags(const char* name, bool active, uint32_t hideFlags, const char* firstClassName,
                                      ...);
// The same with the class names as an array ending with null.
GameObject* CreateGameObjectFromList(const char* name, bool active, uint32_t hideFlags, const char* const* classNames);

// A primitive named after its shape, with its mesh, collider and the default
// material; null for a value that names no primitive.
GameObject* CreatePrimitive(int type);
GameObject* CreatePrimitiveWithName(const char* name, int type);

// The rendering part of a primitive, installed by the rendering code: the
// mesh filter gets the built-in mesh of that resource name and the mesh
// renderer the default material. Without it a primitive keeps its rendering
// components empty.
class PrimitiveRenderingInterface
{
public:
    virtual void SetUpPrimitiveRendering(GameObject&, const char*) = 0;

protected:
    ~PrimitiveRenderingInterface() = default;
};

class NullPrimitiveRenderingInterface final : public PrimitiveRenderingInterface
{
public:
    void SetUpPrimitiveRendering(GameObject&, const char*) override {}
};

Seam<PrimitiveRenderingInterface>& PrimitiveRenderingSeam();

// Runs an object's set-up again after its fields changed: Reset, PostReset,
// then OnCreatedOrLoaded with 0.
void ResetAndAwakeObject(Object& object);
