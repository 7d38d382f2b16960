#pragma once

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"

class TypeRegistry;

// The 2D physics component classes as the engine's component rules know
// them: registered with their ids, bases and abstract flags; their
// simulation comes with the 2D physics module.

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

// STAND-IN: Rigidbody2D and the 2D colliders, joints and effectors: no fields or simulation; registered classes only
SORVI_PHYSICS2D_CLASS(Rigidbody2D, Component)

SORVI_PHYSICS2D_BEHAVIOUR(Collider2D) // abstract
SORVI_PHYSICS2D_CLASS(CircleCollider2D, Collider2D)
SORVI_PHYSICS2D_CLASS(CapsuleCollider2D, Collider2D)
SORVI_PHYSICS2D_CLASS(PolygonCollider2D, Collider2D)
SORVI_PHYSICS2D_CLASS(BoxCollider2D, Collider2D)
SORVI_PHYSICS2D_CLASS(EdgeCollider2D, Collider2D)
SORVI_PHYSICS2D_CLASS(CompositeCollider2D, Collider2D)

SORVI_PHYSICS2D_BEHAVIOUR(Joint2D)              // abstract
SORVI_PHYSICS2D_CLASS(AnchoredJoint2D, Joint2D) // abstract
SORVI_PHYSICS2D_CLASS(DistanceJoint2D, AnchoredJoint2D)
SORVI_PHYSICS2D_CLASS(FrictionJoint2D, AnchoredJoint2D)
SORVI_PHYSICS2D_CLASS(HingeJoint2D, AnchoredJoint2D)
SORVI_PHYSICS2D_CLASS(RelativeJoint2D, Joint2D)
SORVI_PHYSICS2D_CLASS(SliderJoint2D, AnchoredJoint2D)
SORVI_PHYSICS2D_CLASS(SpringJoint2D, AnchoredJoint2D)
SORVI_PHYSICS2D_CLASS(TargetJoint2D, Joint2D)
SORVI_PHYSICS2D_CLASS(FixedJoint2D, AnchoredJoint2D)
SORVI_PHYSICS2D_CLASS(WheelJoint2D, AnchoredJoint2D)

SORVI_PHYSICS2D_BEHAVIOUR(PhysicsUpdateBehaviour2D) // abstract
SORVI_PHYSICS2D_CLASS(ConstantForce2D, PhysicsUpdateBehaviour2D)

SORVI_PHYSICS2D_BEHAVIOUR(Effector2D) // abstract
SORVI_PHYSICS2D_CLASS(AreaEffector2D, Effector2D)
SORVI_PHYSICS2D_CLASS(BuoyancyEffector2D, Effector2D)
SORVI_PHYSICS2D_CLASS(PointEffector2D, Effector2D)
SORVI_PHYSICS2D_CLASS(PlatformEffector2D, Effector2D)
SORVI_PHYSICS2D_CLASS(SurfaceEffector2D, Effector2D)

// Registers the module's component classes in the module's order.
void RegisterPhysics2DModuleClasses(TypeRegistry& registry);
