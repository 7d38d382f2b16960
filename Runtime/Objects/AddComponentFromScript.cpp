/*
 * Turns a class name coming from script into a component on a game object. The add yields either a
 * component, whose managed wrapper is returned, or null with the reason in a string that goes to
 * the log.
 */
#include "Runtime/Objects/AddComponentFromScript.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"

namespace
{
// The log line the binding reports its refusals under.
constexpr int kAddComponentLogLine = 35;

ScriptingObjectPtr GetComponentWrapper(Component& component)
{
    return ComponentScriptingSeam()->GetScriptingWrapper(component);
}
} // namespace

ScriptingObjectPtr AddComponentFromScript(GameObject& gameObject, const char* className)
{
    String error;
    if (Component* component = AddEngineComponentByName(gameObject, className, &error))
        return GetComponentWrapper(*component);
    LogMessage(error.CStr(), 0, "", kAddComponentLogLine, kLogModeLogEntry, &gameObject);
    return nullptr;
}
