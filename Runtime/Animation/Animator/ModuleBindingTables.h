#pragma once

#include <cstdint>

class AnimationBindingInterface;
class Object;
struct TypeDescriptor;

// The property tables that components below the animation code register
// through the animation module's interface (AnimationInterface) serve the
// binding cache as custom handlers under their binding kind. The tables' own
// binding record (CurveBinding) is seen only behind these calls.
namespace ModuleBindingTable
{
// A curve binding's fields, as both records hold them.
struct Fields
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t script = 0;
    int32_t typeID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
};
float GetFloat(const AnimationBindingInterface& table, Object* target, int32_t index);
void SetFloat(const AnimationBindingInterface& table, Object* target, int32_t index, float value);
int32_t GetReference(const AnimationBindingInterface& table, Object* target, int32_t index);
void SetReference(const AnimationBindingInterface& table, Object* target, int32_t index, int32_t value);
// Whether the table animates the attribute; fills the fields' attribute when it does.
bool Recognize(const AnimationBindingInterface& table, const char* attribute, bool isPPtrCurve, Fields& fields);
// The property index of the binding on the target; false when it does not bind.
bool Bind(const AnimationBindingInterface& table, Object& target, const Fields& fields, int32_t& index);
} // namespace ModuleBindingTable

// Makes the table serve the curves of the type (and of its subclasses) under
// the binding kind; the table stays its registrant's. A null table withdraws
// the kind's handler (before its registrant frees the table).
void RegisterModuleBindingTable(const TypeDescriptor* type, int32_t kind, AnimationBindingInterface* table);

// Installs the animation module's interface through which those tables
// register; before the classes initialise, so their registrations find it.
void InstallAnimationBindingRegistration();
