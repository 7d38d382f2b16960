// The module's one binding table (the names of Physics2DBindings.def with the
// functions each binding source contributes, joined in the list's order) and
// the managed Collision2D of the collision messages.
#include "modules/Physics2D/Physics2DBindings.h"

#include <iterator>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "modules/Core/CoreBindingHelpers.h"
#include "modules/Physics2D/Physics2DBindingHelpers.h"
#include "modules/Physics2D/Physics2DBindingTable.h"

namespace
{
#undef SORVI_PHYSICS2D_BINDING
#define SORVI_PHYSICS2D_BINDING(source, name, function) name,
const char* const kNames[] = {
#include "modules/Physics2D/Physics2DBindings.def"
    nullptr,
};
#undef SORVI_PHYSICS2D_BINDING

void SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, void* value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
        ScriptingFieldSetValue(object, field, value);
}
} // namespace

ScriptingObjectPtr Physics2DScriptObjects::CreateCollision2D(const Collision2DData& data)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    ScriptingClassPtr klass = classes.collision2D;
    ScriptingClassPtr contactClass = classes.contactPoint2D;
    if (klass == nullptr || contactClass == nullptr)
        return nullptr;
    ScriptingObjectPtr collision = ScriptingObjectNew(klass);
    if (collision == nullptr)
        return nullptr;
    Collision2DData fields = data;
    int32_t enabled = data.enabled ? 1 : 0;
    SetField(collision, klass, "m_Collider", &fields.otherCollider);
    SetField(collision, klass, "m_OtherCollider", &fields.collider);
    SetField(collision, klass, "m_Rigidbody", &fields.otherRigidbody);
    SetField(collision, klass, "m_OtherRigidbody", &fields.rigidbody);
    SetField(collision, klass, "m_RelativeVelocity", &fields.relativeVelocity);
    SetField(collision, klass, "m_Enabled", &enabled);
    // The contact points are copied whole only while the managed record has
    // the native one's layout.
    if (classes.contactPointSize == static_cast<int>(sizeof(Collision2DContact)))
    {
        ScriptingArrayPtr contacts = NewScriptingValueArray(contactClass, data.contacts.data(), data.contacts.size());
        // A reference field takes the reference itself (the runtime stores
        // the value it is given for object types).
        SetField(collision, klass, "m_Contacts", contacts);
    }
    return collision;
}

Physics2DScriptObjects& GetPhysics2DScriptObjects()
{
    static Physics2DScriptObjects objects;
    return objects;
}

void RegisterPhysics2DBindings()
{
    static std::vector<const void*> s_Functions;
    if (s_Functions.empty())
    {
        for (const Physics2DBindingFunctions* source : {&kPhysics2DQueryBindings, &kRigidbody2DBindings,
                                                        &kCollider2DBindings, &kJoint2DBindings, &kEffector2DBindings})
            s_Functions.insert(s_Functions.end(), source->functions, source->functions + source->count);
    }
    // A source out of step with the list would pair names with the wrong
    // functions: register nothing rather than that.
    if (s_Functions.size() + 1 != std::size(kNames))
    {
        ErrorString("The 2D physics binding table and its sources disagree");
        return;
    }
    RegisterBindingTable(kNames, s_Functions.data());
}

const char* const* GetPhysics2DBindingNames()
{
    return kNames;
}
