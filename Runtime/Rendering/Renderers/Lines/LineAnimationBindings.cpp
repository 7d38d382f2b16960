/*
 * Lets the animation module read and write the width multiplier of line and trail renderers
 * through plain function pointers. The register functions hand their type, kind number and
 * accessor pair to one shared helper, which creates the binding and keeps it in a static pointer
 * until the matching unregister function deletes it.
 */
#include "Runtime/Rendering/Renderers/Lines/LineAnimationBindings.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Renderers/Lines/LineRenderer.h"
#include "Runtime/Rendering/Renderers/Lines/TrailRenderer.h"
#include "Runtime/Shell/Objects/GenericPropertyBinding.h"

namespace
{
GenericPropertyBinding* s_LineBinding = nullptr;
GenericPropertyBinding* s_TrailBinding = nullptr;

// The cast checks nothing at run time, so target must really be a T; the accessors are registered
// under that same type's descriptor.
template <class T> float GetWidthMultiplier(Object* target)
{
    return static_cast<T*>(target)->GetWidthMultiplier();
}
template <class T> void SetWidthMultiplier(Object* target, float value)
{
    static_cast<T*>(target)->SetWidthMultiplier(value);
}

// A table of one property registered for the type, when the animation module is there.
void RegisterOne(GenericPropertyBinding*& binding, const TypeDescriptor* type, int kind, const char* path,
                 const TypeDescriptor* valueType, GenericPropertyBinding::Getter getter,
                 GenericPropertyBinding::Setter setter)
{
    AnimationInterface* animation = GetAnimationInterface();
    // Having no animation module is a normal case, and a binding that already exists is kept, so a
    // repeated call neither leaks nor replaces it.
    if (animation == nullptr || binding != nullptr)
        return;
    binding = NewLabelledObject<GenericPropertyBinding>(kMemAnimation);
    if (binding == nullptr)
        return;
    binding->AddProperty(path, valueType, getter, setter);
    animation->RegisterGenericBinding(type, kind, binding);
}
} // namespace

void RegisterLineRendererAnimationBinding()
{
    RegisterOne(s_LineBinding, TypeOf<LineRenderer>(), kLineRendererBindingKind, "m_Parameters.widthMultiplier",
                TypeOf<float>(), &GetWidthMultiplier<LineRenderer>, &SetWidthMultiplier<LineRenderer>);
}

void UnregisterLineRendererAnimationBinding()
{
    DeleteLabelledObject(s_LineBinding, kMemAnimation);
}

void RegisterTrailRendererAnimationBinding()
{
    RegisterOne(s_TrailBinding, TypeOf<TrailRenderer>(), kTrailRendererBindingKind, "m_Parameters.widthMultiplier",
                TypeOf<float>(), &GetWidthMultiplier<TrailRenderer>, &SetWidthMultiplier<TrailRenderer>);
}

void UnregisterTrailRendererAnimationBinding()
{
    DeleteLabelledObject(s_TrailBinding, kMemAnimation);
}
