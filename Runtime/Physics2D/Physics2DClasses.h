#pragma once

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

class TypeRegistry;

// The 2D physics classes: the settings, the rigidbody, the material, the
// colliders, the joints, the constant force and the effectors, over Box2D.

// The module's 29 classes in the module's order.
void RegisterPhysics2DModuleClasses(TypeRegistry& registry);
// The module: its classes and the initialise and cleanup callbacks that
// install and remove the manager.
void RegisterPhysics2DModule(TypeRegistry& registry);
