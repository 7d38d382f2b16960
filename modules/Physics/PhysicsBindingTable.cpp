// The module's one binding table: the names of PhysicsBindings.def with the
// functions each binding source contributes, joined in the list's order.

#include "modules/Physics/PhysicsBindingTable.h"

#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "modules/Physics/PhysicsServiceInterface.h"

namespace
{
#undef SORVI_PHYSICS_BINDING
#define SORVI_PHYSICS_BINDING(source, name, function) name,
const char* const kNames[] = {
#include "modules/Physics/PhysicsBindings.def"
    nullptr,
};
#undef SORVI_PHYSICS_BINDING
} // namespace

const char* const* GetPhysicsBindingNames()
{
    return kNames;
}

void RegisterPhysicsBindings()
{
    static std::vector<const void*> s_Functions;
    if (s_Functions.empty())
    {
        for (const PhysicsBindingFunctions* source :
             {&kPhysicsQueryBindings, &kRigidbodyBindings, &kColliderBindings, &kJointBindings})
            s_Functions.insert(s_Functions.end(), source->functions, source->functions + source->count);
    }
    // A source out of step with the list would pair names with the wrong
    // functions: register nothing rather than that.
    if (s_Functions.size() + 1 != std::size(kNames))
    {
        ErrorString("The physics binding table and its sources disagree");
        return;
    }
    RegisterBindingTable(kNames, s_Functions.data());
    RegisterWheelColliderBindings();
    RegisterClothBindings();
    RegisterTerrainColliderBindings();
}
