// The native side of the occlusion area and portal script classes.
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionArea.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionPortal.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// The vector travels back through the pointer instead of a return value. When the helper finds no
// area, *value keeps whatever the caller had put there.
void OcclusionArea_INTERNAL_get_center(ScriptingObjectPtr self, Vector3f* value)
{
    if (OcclusionArea* area = NativeObjectOrRaise<OcclusionArea>(self))
        *value = area->m_Center;
}

// Assigns the component's field directly, so the vector is stored as given and no setter runs; the
// portal below goes through SetOpen instead.
void OcclusionArea_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f* value)
{
    if (OcclusionArea* area = NativeObjectOrRaise<OcclusionArea>(self))
        area->m_Center = *value;
}

void OcclusionArea_INTERNAL_get_size(ScriptingObjectPtr self, Vector3f* value)
{
    if (OcclusionArea* area = NativeObjectOrRaise<OcclusionArea>(self))
        *value = area->m_Size;
}

void OcclusionArea_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* value)
{
    if (OcclusionArea* area = NativeObjectOrRaise<OcclusionArea>(self))
        area->m_Size = *value;
}

bool OcclusionPortal_get_open(ScriptingObjectPtr self)
{
    OcclusionPortal* portal = NativeObjectOrRaise<OcclusionPortal>(self);
    // A missing portal reads as closed, because the null test short-circuits before GetOpen.
    return portal != nullptr && portal->GetOpen();
}

void OcclusionPortal_set_open(ScriptingObjectPtr self, bool open)
{
    if (OcclusionPortal* portal = NativeObjectOrRaise<OcclusionPortal>(self))
        portal->SetOpen(open);
}

// Names and functions are paired by position: entry i here must name entry i of kBindingFunctions,
// so a new binding goes into both tables at the same index. No count is passed on registration,
// which leaves the closing null to mark the end.
const char* const kBindingNames[] = {
    "SorviEngine.OcclusionArea::INTERNAL_get_center",
    "SorviEngine.OcclusionArea::INTERNAL_set_center",
    "SorviEngine.OcclusionArea::INTERNAL_get_size",
    "SorviEngine.OcclusionArea::INTERNAL_set_size",
    "SorviEngine.OcclusionPortal::get_open",
    "SorviEngine.OcclusionPortal::set_open",
    nullptr,
};
// The casts drop each signature, so the compiler cannot check that a function matches the script
// declaration it is registered for.
const void* const kBindingFunctions[] = {
    reinterpret_cast<const void*>(&OcclusionArea_INTERNAL_get_center),
    reinterpret_cast<const void*>(&OcclusionArea_INTERNAL_set_center),
    reinterpret_cast<const void*>(&OcclusionArea_INTERNAL_get_size),
    reinterpret_cast<const void*>(&OcclusionArea_INTERNAL_set_size),
    reinterpret_cast<const void*>(&OcclusionPortal_get_open),
    reinterpret_cast<const void*>(&OcclusionPortal_set_open),
    nullptr,
};
} // namespace

void ProvideOcclusionBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
