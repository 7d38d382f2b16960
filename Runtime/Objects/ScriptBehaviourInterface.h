#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Strings/String.h"

class Component;
class MonoScript;
class Object;
struct TypeDescriptor;

// Whether a script's class can back a script behaviour. Every negative value
// not named here means the class does not derive from MonoBehaviour.
enum ScriptTypeStatus : int32_t
{
    kScriptTypeUsable = 0,
    kScriptTypeNotCompiled = -1, // not compiled yet, or no type information
    kScriptTypeNotMonoBehaviour = -2,
    kScriptTypeClassNameMismatch = -3, // the file name does not match the class
    kScriptTypeAbstract = -4,
    kScriptTypeInterface = -5,
    kScriptTypeGeneric = -6,
};

// What the code beneath the scripting layer asks of script behaviours
// (MonoBehaviour) and of their scripts. The scripting layer installs its
// interface; without it there are no script behaviours: the
// type is null and every query answers null, empty or false.
class ScriptBehaviourInterface
{
public:
    // The engine type of script behaviours.
    virtual const TypeDescriptor* GetBehaviourType() const = 0;
    // A script behaviour's managed class; null for any other object.
    virtual ScriptingClassPtr GetBehaviourClass(const Object& object) const = 0;
    // The class name and "Namespace.ClassName" of a script behaviour's script.
    virtual String GetBehaviourScriptClassName(const Object& behaviour) const = 0;
    virtual String GetBehaviourFullClassName(const Object& behaviour) const = 0;
    // Binds a script behaviour just added to a game object to its script, or
    // to the class when there is no script.
    virtual void BindBehaviour(Component& behaviour, MonoScript* script, ScriptingClassPtr klass) const = 0;
    // The managed class the scripting manager maps an engine type to.
    virtual ScriptingClassPtr GetClassForNativeType(const TypeDescriptor* type) const = 0;
    // Scripts of the script cache, by class and by class name; null when none.
    virtual MonoScript* FindScriptOfClass(ScriptingClassPtr klass) const = 0;
    virtual MonoScript* FindScriptByClassName(const char* className) const = 0;

    // A script's class, class name, status, editor-folder flag and asset name.
    virtual ScriptingClassPtr GetScriptClass(const MonoScript& script) const = 0;
    virtual String GetScriptClassName(const MonoScript& script) const = 0;
    virtual ScriptTypeStatus GetScriptTypeStatus(const MonoScript& script) const = 0;
    virtual bool IsEditorScript(const MonoScript& script) const = 0;
    virtual const char* GetScriptName(const MonoScript& script) const = 0;

protected:
    ~ScriptBehaviourInterface() = default;
};

class NullScriptBehaviourInterface final : public ScriptBehaviourInterface
{
public:
    const TypeDescriptor* GetBehaviourType() const override { return nullptr; }
    ScriptingClassPtr GetBehaviourClass(const Object& object) const override;
    String GetBehaviourScriptClassName(const Object& behaviour) const override;
    String GetBehaviourFullClassName(const Object& behaviour) const override;
    void BindBehaviour(Component& behaviour, MonoScript* script, ScriptingClassPtr klass) const override;
    ScriptingClassPtr GetClassForNativeType(const TypeDescriptor* type) const override;
    MonoScript* FindScriptOfClass(ScriptingClassPtr klass) const override;
    MonoScript* FindScriptByClassName(const char* className) const override;
    ScriptingClassPtr GetScriptClass(const MonoScript& script) const override;
    String GetScriptClassName(const MonoScript& script) const override;
    ScriptTypeStatus GetScriptTypeStatus(const MonoScript& script) const override;
    bool IsEditorScript(const MonoScript& script) const override;
    const char* GetScriptName(const MonoScript& script) const override;
};

Seam<ScriptBehaviourInterface>& ScriptBehaviourSeam();

inline const ScriptBehaviourInterface& GetScriptBehaviourInterface()
{
    return ScriptBehaviourSeam().Get();
}

// The managed class of a script behaviour, null for another object or null.
inline ScriptingClassPtr GetScriptBehaviourClass(const Object* object)
{
    return object != nullptr ? GetScriptBehaviourInterface().GetBehaviourClass(*object) : nullptr;
}
// Whether the object is a script behaviour.
bool IsScriptBehaviour(const Object* object);
