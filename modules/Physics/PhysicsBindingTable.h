#pragma once
// How the module's binding sources hand their functions to the one table
// (PhysicsBindings.def): a source defines SORVI_PHYSICS_FUNCTION_<Source> as
// SORVI_PHYSICS_TAKE before including this header, then expands the list
// into its function array; the entries of every other source expand to
// nothing there.

#include <cstddef>

struct PhysicsBindingFunctions
{
    const void* const* functions;
    size_t count;
};

#define SORVI_PHYSICS_TAKE(function) reinterpret_cast<const void*>(&function),
#ifndef SORVI_PHYSICS_FUNCTION_PhysicsQuery
#define SORVI_PHYSICS_FUNCTION_PhysicsQuery(function)
#endif
#ifndef SORVI_PHYSICS_FUNCTION_Rigidbody
#define SORVI_PHYSICS_FUNCTION_Rigidbody(function)
#endif
#ifndef SORVI_PHYSICS_FUNCTION_Collider
#define SORVI_PHYSICS_FUNCTION_Collider(function)
#endif
#ifndef SORVI_PHYSICS_FUNCTION_Joint
#define SORVI_PHYSICS_FUNCTION_Joint(function)
#endif
#define SORVI_PHYSICS_BINDING(source, name, function) SORVI_PHYSICS_FUNCTION_##source(function)

// Each source's functions, in the list's order.
extern const PhysicsBindingFunctions kPhysicsQueryBindings;
extern const PhysicsBindingFunctions kRigidbodyBindings;
extern const PhysicsBindingFunctions kColliderBindings;
extern const PhysicsBindingFunctions kJointBindings;
