#pragma once

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

class TypeRegistry;

// The 2D physics classes: the settings, the rigidbody, the material, the
// colliders, the joints and the constant force are simulated over Box2D; the
// effectors are registered with their ids, bases and abstract flags.

#define SORVI_PHYSICS2D_CLASS(ClassName, BaseName)                                                                     \
    class ClassName : public BaseName                                                                                  \
    {                                                                                                                  \
        SORVI_DECLARE_OBJECT_CLASS(ClassName, BaseName)                                                                \
        ClassName(MemoryLabel label, ObjectCreationMode mode) : BaseName(label, mode) {}                               \
    };

// A behaviour base of the module: it joins no update list of its own here.
#define SORVI_PHYSICS2D_BEHAVIOUR(ClassName)                                                                           \
    class ClassName : public Behaviour                                                                                 \
    {                                                                                                                  \
        SORVI_DECLARE_OBJECT_CLASS(ClassName, Behaviour)                                                               \
        ClassName(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}                              \
        void AddToManager() override {}                                                                                \
        void RemoveFromManager() override {}                                                                           \
    };

// STAND-IN: Effector2D and the effectors: no forces; registered classes only
SORVI_PHYSICS2D_BEHAVIOUR(Effector2D) // abstract
SORVI_PHYSICS2D_CLASS(AreaEffector2D, Effector2D)
SORVI_PHYSICS2D_CLASS(BuoyancyEffector2D, Effector2D)
SORVI_PHYSICS2D_CLASS(PointEffector2D, Effector2D)
SORVI_PHYSICS2D_CLASS(PlatformEffector2D, Effector2D)
SORVI_PHYSICS2D_CLASS(SurfaceEffector2D, Effector2D)

// The module's 29 classes in the module's order.
void RegisterPhysics2DModuleClasses(TypeRegistry& registry);
// The module: its classes and the initialise and cleanup callbacks that
// install and remove the manager.
void RegisterPhysics2DModule(TypeRegistry& registry);
