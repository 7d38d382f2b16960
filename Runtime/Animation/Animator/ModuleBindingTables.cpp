/*
 * Translates between the header's plain Fields record and the CurveBinding and BoundCurve types
 * that an AnimationBindingInterface takes, so callers work without those types. Each access builds
 * a fresh record on the stack and hands it to the table. Recognize and Bind copy one value back,
 * and only on success. The registration object at the end forwards a component's table to
 * RegisterModuleBindingTable once it has been installed.
 */
#include "Runtime/Animation/Animator/ModuleBindingTables.h"

#include "Runtime/Foundation/ModuleSlots/AnimationBindingInterface.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

namespace ModuleBindingTable
{
namespace
{
BoundCurve CurveOf(Object* target, int32_t index)
{
    BoundCurve curve;
    curve.targetObject = target;
    curve.boundPropertyIndex = index;
    return curve;
}

CurveBinding RecordOf(const Fields& fields)
{
    CurveBinding binding;
    binding.path = fields.path;
    binding.attribute = fields.attribute;
    binding.script = fields.script;
    binding.typeID = fields.typeID;
    binding.customType = fields.customType;
    binding.isPPtrCurve = fields.isPPtrCurve;
    return binding;
}
} // namespace

float GetFloat(const AnimationBindingInterface& table, Object* target, int32_t index)
{
    return table.GetFloatValue(CurveOf(target, index));
}

void SetFloat(const AnimationBindingInterface& table, Object* target, int32_t index, float value)
{
    table.SetFloatValue(CurveOf(target, index), value);
}

int32_t GetReference(const AnimationBindingInterface& table, Object* target, int32_t index)
{
    return table.GetPPtrValue(CurveOf(target, index));
}

void SetReference(const AnimationBindingInterface& table, Object* target, int32_t index, int32_t value)
{
    table.SetPPtrValue(CurveOf(target, index), value);
}

bool Recognize(const AnimationBindingInterface& table, const char* attribute, bool isPPtrCurve, Fields& fields)
{
    // The table works on this copy, so a refusal leaves the caller's fields untouched; on success
    // only the attribute is taken over.
    CurveBinding binding = RecordOf(fields);
    if (!table.GenerateBinding(String(attribute), isPPtrCurve, binding))
        return false;
    fields.attribute = binding.attribute;
    return true;
}

bool Bind(const AnimationBindingInterface& table, Object& target, const Fields& fields, int32_t& index)
{
    // Index 0 is a starting value that the table may replace. The caller keeps the result and
    // passes it back with the same target to read or write the property.
    BoundCurve curve = CurveOf(&target, 0);
    if (table.BindValue(&target, RecordOf(fields), curve) == nullptr)
        return false;
    index = curve.boundPropertyIndex;
    return true;
}
} // namespace ModuleBindingTable

namespace
{
class AnimationBindingRegistration final : public AnimationInterface
{
public:
    void RegisterGenericBinding(const TypeDescriptor* type, int bindingKind,
                                AnimationBindingInterface* binding) override
    {
        RegisterModuleBindingTable(type, bindingKind, binding);
    }
};
// Static, since the installer hands out its address, which must stay valid after that call
// returns.
AnimationBindingRegistration s_Registration;
} // namespace

void InstallAnimationBindingRegistration()
{
    SetAnimationInterface(&s_Registration);
}
