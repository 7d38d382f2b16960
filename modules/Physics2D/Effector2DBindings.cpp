// The native side of the 2D effectors, PhysicsMaterial2D and ConstantForce2D:
// each binding reaches the component of its managed object (raising the
// null-reference exception without one); values are clamped as the
// effectors' properties list says (EffectorProperties.def).

#define SORVI_PHYSICS2D_FUNCTION_Effector2D(function) SORVI_PHYSICS2D_TAKE(function)
#include "modules/Physics2D/Physics2DBindingTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "modules/Physics2D/Physics2DBindingHelpers.h"

namespace
{
constexpr float kBound = 1000000.0f;
constexpr float kAngleBound = 359.9999f;

void StoreClamped(float& field, float value, float low, float high)
{
    if (!std::isnan(value))
        field = std::clamp(value, low, high);
}

#define SORVI_EFFECTOR_READ_ONLY(Class, property, Type, getter) SORVI_PHYSICS2D_GETTER(Class, property, Type, getter)
#define SORVI_EFFECTOR_PROPERTY(Class, property, Type, getter, setter)                                                 \
    SORVI_PHYSICS2D_PROPERTY(Class, property, Type, getter, setter)
#include "modules/Physics2D/EffectorProperties.def"
#undef SORVI_EFFECTOR_PROPERTY
#undef SORVI_EFFECTOR_READ_ONLY

// A new native material bound to the script's object, named as it asks.
void PhysicsMaterial2D_Internal_Create(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    PhysicsMaterial2D* material = Object::Produce<PhysicsMaterial2D>();
    if (material == nullptr)
        return;
    material->Reset();
    material->OnCreatedOrLoaded(kAwakeModeCloned);
    if (name != nullptr)
        material->SetName(ScriptingStringToEngineString(name).CStr());
    BindScriptingWrapper(self, material);
}

SORVI_PHYSICS2D_PROPERTY(PhysicsMaterial2D, bounciness, float, c->GetBounciness(), c->SetBounciness(v))
SORVI_PHYSICS2D_PROPERTY(PhysicsMaterial2D, friction, float, c->GetFriction(), c->SetFriction(v))

SORVI_PHYSICS2D_STRUCT_PROPERTY(ConstantForce2D, force, Vector2f, c->GetForce(), c->SetForce(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(ConstantForce2D, relativeForce, Vector2f, c->GetRelativeForce(), c->SetRelativeForce(v))
SORVI_PHYSICS2D_PROPERTY(ConstantForce2D, torque, float, c->GetTorque(), c->SetTorque(v))

const void* const kFunctions[] = {
#include "modules/Physics2D/Physics2DBindings.def"
};
} // namespace

const Physics2DBindingFunctions kEffector2DBindings = {kFunctions, std::size(kFunctions)};
