#pragma once
// How the module's binding sources hand their functions to the one table
// (Physics2DBindings.def): a source defines SORVI_PHYSICS2D_FUNCTION_<Source>
// as SORVI_PHYSICS2D_TAKE before including this header, then expands the list
// into its function array; the entries of every other source expand to
// nothing there.

#include <cstddef>

struct Physics2DBindingFunctions
{
    const void* const* functions;
    size_t count;
};

#define SORVI_PHYSICS2D_TAKE(function) reinterpret_cast<const void*>(&function),
#ifndef SORVI_PHYSICS2D_FUNCTION_Physics2DQuery
#define SORVI_PHYSICS2D_FUNCTION_Physics2DQuery(function)
#endif
#ifndef SORVI_PHYSICS2D_FUNCTION_Rigidbody2D
#define SORVI_PHYSICS2D_FUNCTION_Rigidbody2D(function)
#endif
#ifndef SORVI_PHYSICS2D_FUNCTION_Collider2D
#define SORVI_PHYSICS2D_FUNCTION_Collider2D(function)
#endif
#ifndef SORVI_PHYSICS2D_FUNCTION_Joint2D
#define SORVI_PHYSICS2D_FUNCTION_Joint2D(function)
#endif
#ifndef SORVI_PHYSICS2D_FUNCTION_Effector2D
#define SORVI_PHYSICS2D_FUNCTION_Effector2D(function)
#endif
#define SORVI_PHYSICS2D_BINDING(source, name, function) SORVI_PHYSICS2D_FUNCTION_##source(function)

// Each source's functions, in the list's order.
extern const Physics2DBindingFunctions kPhysics2DQueryBindings;
extern const Physics2DBindingFunctions kRigidbody2DBindings;
extern const Physics2DBindingFunctions kCollider2DBindings;
extern const Physics2DBindingFunctions kJoint2DBindings;
extern const Physics2DBindingFunctions kEffector2DBindings;
