/*
 * Adds components to a game object together with what they require, and decides whether one may be
 * removed. AddComponent works in two passes: CollectComponentsToAdd walks the requirements depth
 * first and checks each type, and InstantiateComponent creates the components only once the whole
 * walk has succeeded. Two lists drive the walk: pending holds each type from the moment its turn
 * begins, toAdd receives it after its requirements. The functions taking names resolve them to an
 * engine type or a script and go through AddComponent. CanRemoveComponent reads the requirements
 * the other way round, from the components that stay.
 */
#include "Runtime/Shell/Objects/AddComponent.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ScriptBehaviourInterface.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Objects/ComponentRules.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"

namespace
{
constexpr uint32_t kGeneratedPrefabFlags = (1u << 16) | Object::kPersistentBit;
constexpr char kEngineNamespace[] = "SorviEngine";
constexpr char kEngineNamespacePrefix[] = "SorviEngine.";

// Callers pass null when they don't want the text. Any earlier text is replaced, not extended.
void SetError(String* error, const String& text)
{
    if (error != nullptr)
        *error = text;
}

bool IsComponentType(const TypeDescriptor* type)
{
    return type != nullptr && type->IsKindOf(TypeOf<Component>());
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The managed class scripts see for a component: a script behaviour's own
// class, else the class the scripting manager maps its engine type to.
ScriptingClassPtr ManagedClassOf(const TypeDescriptor* type, ScriptingClassPtr scriptClass)
{
    if (scriptClass != nullptr)
        return scriptClass;
    return GetScriptBehaviourInterface().GetClassForNativeType(type);
}

// Script behaviours share one engine type, so their class has to come from the instance; for other
// components the type is enough.
ScriptingClassPtr ManagedClassOf(const Component& component)
{
    return IsScriptBehaviour(&component) ? GetScriptBehaviourClass(&component)
                                         : ManagedClassOf(component.GetType(), nullptr);
}

// Declared ahead because it and CollectScriptRequiredComponents call each other.
bool CollectComponentsToAdd(GameObject& gameObject, const TypeDescriptor* type, ScriptingClassPtr scriptClass,
                            PendingComponentList& toAdd, PendingComponentList& pending, String* error);

// An abstract requirement cannot be created, and choosing a derived type is left to the caller.
// The error lists the candidates: types A and B are shown as 'A' or 'B'.
bool CheckRequiredTypeConcrete(GameObject& gameObject, const TypeDescriptor* required, String* error)
{
    if (!required->isAbstract)
        return true;
    DynamicArray<const TypeDescriptor*> concrete(kMemTempAlloc);
    GetTypeRegistry()->FindAllDerivedTypes(required, concrete, true);
    String list;
    for (size_t i = 0; i < concrete.Size(); ++i)
    {
        if (i != 0)
            list.Append(" or ");
        list.Append(FormatString("'%s'", concrete[i]->className));
    }
    SetError(error, FormatString("Adding component failed. Add required component of type %s to the game object "
                                 "'%s' first.",
                                 list.CStr(), gameObject.GetName()));
    return false;
}

// The script classes the managed class requires, added like required
// engine classes.
bool CollectScriptRequiredComponents(GameObject& gameObject, ScriptingClassPtr scriptClass, PendingComponentList& toAdd,
                                     PendingComponentList& pending, String* error)
{
    DynamicArray<ScriptingClassPtr> required(kMemTempAlloc);
    if (!GetScriptingBackend().GetRequiredComponents(scriptClass, required))
        return true;
    for (ScriptingClassPtr requiredClass : required)
    {
        if (requiredClass == nullptr)
            continue;
        // A requirement is met by a component about to be added as well as by one already
        // attached, and a class derived from the required one counts too.
        bool present = false;
        for (const PendingComponent& entry : pending)
            present =
                present || ScriptingClassIsSubclassOf(ManagedClassOf(entry.type, entry.scriptClass), requiredClass);
        for (const ComponentPair& pair : gameObject.GetComponentList())
            present = present || (pair.component != nullptr &&
                                  ScriptingClassIsSubclassOf(ManagedClassOf(*pair.component), requiredClass));
        if (present)
            continue;

        const TypeDescriptor* type = nullptr;
        ScriptingClassPtr typeClass = nullptr;
        const char* nameSpace = ScriptingClassGetNamespace(requiredClass);
        // The namespace itself matches in any letter case; nested ones must begin with the prefix
        // as written. The dot in the prefix keeps a name such as SorviEngineTools from passing as
        // an engine namespace.
        if (CaseInsensitiveCompare(nameSpace, kEngineNamespace) == 0 || StartsWith(nameSpace, kEngineNamespacePrefix))
        {
            const TypeDescriptor* native = GetTypeRegistry()->FindByName(ScriptingClassGetName(requiredClass));
            if (IsComponentType(native))
                type = native;
        }
        // Reached for classes outside the engine namespaces and for engine classes without a
        // component type of that name. Such a class is added as a script behaviour, with the class
        // kept beside the shared behaviour type.
        if (type == nullptr && GetScriptBehaviourInterface().FindScriptOfClass(requiredClass) != nullptr)
        {
            type = GetScriptBehaviourInterface().GetBehaviourType();
            typeClass = requiredClass;
        }
        // A required class that is neither an engine component nor a known script is skipped; it
        // does not fail the add.
        if (type == nullptr)
            continue;
        // The concrete check comes first so that an abstract requirement yields the message naming
        // its alternatives, not the general refusal of abstract types.
        if (!CheckRequiredTypeConcrete(gameObject, type, error) ||
            !CollectComponentsToAdd(gameObject, type, typeClass, toAdd, pending, error))
            return false;
    }
    return true;
}

// A script behaviour already on the game object whose class is the allow-once
// class or derives from it blocks the add.
bool CheckAllowedOnce(GameObject& gameObject, ScriptingClassPtr scriptClass, const MonoScript* script, String* error)
{
    const ScriptBehaviourInterface& scripts = GetScriptBehaviourInterface();
    // Null means that neither the class nor a parent limits the count, so nothing can block the
    // add.
    ScriptingClassPtr once = GetScriptingBackend().GetParentTypeDisallowingMultipleInclusion(scriptClass);
    if (once == nullptr)
        return true;
    for (const ComponentPair& pair : gameObject.GetComponentList())
    {
        const Component* behaviour = pair.component;
        if (!IsScriptBehaviour(behaviour) || !ScriptingClassIsSubclassOf(GetScriptBehaviourClass(behaviour), once))
            continue;
        // Without a registered script the managed class names the script.
        const String added =
            script != nullptr ? scripts.GetScriptClassName(*script) : String(ScriptingClassGetName(scriptClass));
        const String blocking = scripts.GetBehaviourScriptClassName(*behaviour);
        // If classes A and B derive from the allow-once class Base, adding B beside A gives the
        // longer text naming Base. If the blocking behaviour is a Base itself, the short text says
        // enough.
        if (GetScriptBehaviourClass(behaviour) == once)
            SetError(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                         added.CStr(), gameObject.GetName(), blocking.CStr()));
        else
            SetError(error,
                     FormatString("Can't add '%s' to %s because a '%s' is already added to the game "
                                  "object!\nA GameObject can only contain one '%s' component.",
                                  added.CStr(), gameObject.GetName(), blocking.CStr(), ScriptingClassGetName(once)));
        return false;
    }
    return true;
}

// Refuses the type with the first reason that applies, then collects its requirements recursively
// and finally appends the type itself. Nothing is created here, so a failure at any depth just
// abandons the lists.
bool CollectComponentsToAdd(GameObject& gameObject, const TypeDescriptor* type, ScriptingClassPtr scriptClass,
                            PendingComponentList& toAdd, PendingComponentList& pending, String* error)
{
    // The type is read before any check, so it must not be null; AddComponent turns null away
    // beforehand.
    const char* typeName = type->className;
    if (gameObject.IsBeingDestroyed())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!IsComponentType(type))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", typeName));
        return false;
    }
    if (const Component* existing = FindConflictingComponent(gameObject, type))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' "
                                     "derived component!",
                                     typeName, gameObject.GetName(), existing->GetTypeName()));
        return false;
    }
    // Catches two types of the same add that exclude each other, which the check against attached
    // components cannot see yet.
    if (const TypeDescriptor* conflicting = FindConflictInPendingTypes(pending, type))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived "
                                     "component!",
                                     typeName, gameObject.GetName(), conflicting->className));
        return false;
    }
    if (!CanAddComponentOfType(gameObject, type))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                     "the game object!",
                                     typeName, gameObject.GetName()));
        return false;
    }
    // Both bits must be set for the refusal; either one alone lets the add go on.
    if ((gameObject.GetFlags() & kGeneratedPrefabFlags) == kGeneratedPrefabFlags)
    {
        SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab "
                                     "and can only be modified through an AssetPostprocessor.",
                                     typeName, gameObject.GetName()));
        return false;
    }
    if (type->isAbstract)
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of "
                                     "type that is derived from '%s' instead.",
                                     typeName, typeName));
        return false;
    }

    // Entered before the requirements are visited, which ends cycles. If A requires B and B
    // requires A, collecting B finds A pending and goes no deeper; toAdd then holds B, A.
    pending.PushBack(PendingComponent{type, scriptClass});
    // A copy: collecting a required class may add sets to the table.
    const ComponentRules::TypeSet required = GetRequiredComponents(type);
    for (const TypeDescriptor* requiredType : required)
    {
        if (gameObject.FindComponentOfType(requiredType) != nullptr)
            continue;
        bool isPending = false;
        // A pending type derived from the required one satisfies it, so no second component is
        // collected for it.
        for (const PendingComponent& entry : pending)
            isPending = isPending || entry.type->IsKindOf(requiredType);
        if (isPending)
            continue;
        if (!CheckRequiredTypeConcrete(gameObject, requiredType, error) ||
            !CollectComponentsToAdd(gameObject, requiredType, nullptr, toAdd, pending, error))
            return false;
    }

    // Script rules apply only to the shared behaviour type, after its engine requirements. A class
    // without a registered script skips the script check, but the allow-once rule and the class's
    // own requirements still hold.
    if (type != nullptr && type == GetScriptBehaviourInterface().GetBehaviourType())
    {
        const MonoScript* script = GetScriptBehaviourInterface().FindScriptOfClass(scriptClass);
        if (script != nullptr && !CheckScriptCanBeAdded(script, error))
            return false;
        if (!CheckAllowedOnce(gameObject, scriptClass, script, error))
            return false;
        if (!CollectScriptRequiredComponents(gameObject, scriptClass, toAdd, pending, error))
            return false;
    }

    // Appended after its requirements, so they are created first and the type originally asked for
    // comes last, where AddComponent takes its result from.
    toAdd.PushBack(PendingComponent{type, scriptClass});
    return true;
}

Component* ProduceComponent(const TypeDescriptor* type, String& error)
{
    Component* component =
        ObjectCast<Component>(Object::ProduceFromType(type, 0, kMemBaseObject, kCreateObjectDefault));
    // Null covers both a failed creation and an object that turned out not to be a component.
    if (component == nullptr)
    {
        error = FormatString("Failure to create component of type '%s' (0x%08X)", type->className,
                             static_cast<uint32_t>(type->persistentId));
        return nullptr;
    }
    component->Reset();
    return component;
}

// Creates one component and takes it through attaching, script binding, reset, notification and
// awakening, in that order. Returns null with a text in error when creation is refused, and null
// without one when the behaviour did not survive binding.
Component* InstantiateComponent(String& error, const TypeDescriptor* type, GameObject& gameObject,
                                ScriptingClassPtr scriptClass, MonoScript* script)
{
    // Asked again at creation time, since an earlier entry of the same add may have brought a
    // transform.
    if (type == TypeOf<Transform>() && gameObject.FindComponentOfExactType(TypeOf<Transform>()) != nullptr)
    {
        error = FormatString("Can't add a %s component because one is already added.", type->className);
        return nullptr;
    }
    Component* component = ProduceComponent(type, error);
    if (component == nullptr)
        return nullptr;
    // Attached before binding, so that the behaviour already belongs to its game object when its
    // script is bound.
    gameObject.AttachComponent(*component);

    const bool isTransform = type->IsKindOf(TypeOf<Transform>());
    if (IsScriptBehaviour(component) && !isTransform)
    {
        // Kept because the pointer may dangle after binding; only a lookup by ID can tell whether
        // the component still exists.
        const int32_t instanceID = component->GetInstanceID();
        GetScriptBehaviourInterface().BindBehaviour(*component, script, scriptClass);
        // Binding may have destroyed a behaviour whose script cannot be used.
        if (Object::FindByInstanceID(instanceID) == nullptr)
            return nullptr;
    }

    // ProduceComponent has reset the component once already, but that was before it had a game
    // object or a script.
    component->Reset();
    component->PostReset();
    if (isTransform)
        gameObject.RepairTransformComponents(true, true);

    // Sent before the component awakes, so receivers are told of it ahead of anything its
    // awakening sets off.
    gameObject.SendMessage(kOnDidAddComponent, MessagePayload::WithObject<Component>(component));
    component->OnCreatedOrLoaded(kAwakeModeCloned);
    return component;
}

void LogAddFailures(GameObject& gameObject, const char* className)
{
    String error;
    // Logs only when no component came back and there is a text. A null name produces no text and
    // passes silently.
    if (AddComponentByName(gameObject, className, &error) == nullptr && !error.Empty())
        ErrorString(error);
}
} // namespace

bool CheckScriptCanBeAdded(const MonoScript* script, String* error)
{
    if (script == nullptr)
    {
        SetError(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    const ScriptBehaviourInterface& scripts = GetScriptBehaviourInterface();
    const ScriptTypeStatus status = scripts.GetScriptTypeStatus(*script);
    if (status == kScriptTypeUsable)
        return true;
    // The order decides which reason is given when several apply: a name mismatch goes before an
    // editor script, and that before the remaining states. Each text must contain exactly one %s,
    // as the script name is the only argument passed to the format.
    const char* format;
    if (status == kScriptTypeClassNameMismatch)
        format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined "
                 "in the script!";
    else if (scripts.IsEditorScript(*script))
        format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                 "outside the 'Editor' folder.";
    else if (status == kScriptTypeNotCompiled)
        format = "Script %s has not finished compilation yet. Please wait until compilation of the script has "
                 "finished and try again.";
    else if (status == kScriptTypeAbstract)
        format = "Can't add script behaviour %s. The script class can't be abstract!";
    else if (status == kScriptTypeInterface)
        format = "Can't add script behaviour %s. The script can't be an interface!";
    else if (status == kScriptTypeGeneric)
        format = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    else
        format = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    SetError(error, FormatString(format, scripts.GetScriptName(*script)));
    return false;
}

// Returns the component of the type asked for, not one of its requirements. A null type gives null
// without an error text.
Component* AddComponent(GameObject& gameObject, const TypeDescriptor* type, ScriptingClassPtr scriptClass,
                        String* error)
{
    if (type == nullptr)
        return nullptr;
    PendingComponentList toAdd(kMemTempAlloc);
    PendingComponentList pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, type, scriptClass, toAdd, pending, error))
        return nullptr;
    Component* result = nullptr;
    for (const PendingComponent& entry : toAdd)
    {
        // Looked up for each entry, because a required script behaviour has a class of its own;
        // engine components have neither class nor script.
        MonoScript* script =
            entry.scriptClass != nullptr ? GetScriptBehaviourInterface().FindScriptOfClass(entry.scriptClass) : nullptr;
        String local;
        result = InstantiateComponent(local, entry.type, gameObject, entry.scriptClass, script);
        // Appended, so that the failures of several entries are all kept. A failed entry does not
        // end the loop: a component can be returned along with an error text, and null can leave
        // required components attached.
        if (error != nullptr && !local.Empty())
            error->Append(local);
    }
    return result;
}

Component* AddComponentByName(GameObject& gameObject, const char* className, String* error)
{
    if (className == nullptr)
        return nullptr;
    // Lets scripts' full names work for engine types: SorviEngine.Camera is looked up as Camera.
    if (StartsWith(className, kEngineNamespacePrefix))
        className += std::strlen(kEngineNamespacePrefix);
    const TypeRegistry* registry = GetTypeRegistry();
    const TypeDescriptor* type = registry != nullptr ? registry->FindByName(className) : nullptr;
    // An engine component wins over a script of the same name.
    if (IsComponentType(type))
        return AddComponent(gameObject, type, nullptr, error);
    const ScriptBehaviourInterface& scripts = GetScriptBehaviourInterface();
    if (const MonoScript* script = scripts.FindScriptByClassName(className))
        return AddComponent(gameObject, scripts.GetBehaviourType(), scripts.GetScriptClass(*script), error);
    // Decided only after the script search, since a script may share its name with an engine type
    // that is no component.
    if (type != nullptr)
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
    else
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", className));
    return nullptr;
}

// The array ends with a null pointer, and a null array adds nothing. A name that fails is logged
// and the rest are still tried.
void AddComponentsByNameList(GameObject& gameObject, const char* const* classNames)
{
    for (const char* const* name = classNames; name != nullptr && *name != nullptr; ++name)
        LogAddFailures(gameObject, *name);
}

// The arguments must end with a null of type const char*, as the loop has no other way to know
// where they stop.
void AddComponentsByName(GameObject& gameObject, const char* firstClassName, ...)
{
    if (firstClassName == nullptr)
        return;
    LogAddFailures(gameObject, firstClassName);
    va_list names;
    va_start(names, firstClassName);
    while (const char* name = va_arg(names, const char*))
        LogAddFailures(gameObject, name);
    va_end(names);
}

// Tells whether the component may go, optionally with a replacement type taking its place. Two
// kinds of dependents are gathered, by engine type and by managed class, and they block the
// removal only if no second component of the same kind remains.
bool CanRemoveComponent(Component& component, const TypeDescriptor* replacement, String* error)
{
    GameObject* gameObject = component.GetGameObject();
    // A component that is not attached to its game object is refused without an error text.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    if (component.GetType() == TypeOf<Transform>())
    {
        SetError(error, FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game "
                                     "object, please call 'Destroy' on the game object instead. Destroying the "
                                     "transform component is not allowed.",
                                     gameObject->GetName()));
        return false;
    }

    const TypeDescriptor* removedType = component.GetType();
    const bool removedIsBehaviour = IsScriptBehaviour(&component);
    const ScriptingClassPtr removedClass = ManagedClassOf(component);
    const ScriptingClassPtr replacementClass = replacement != nullptr ? ManagedClassOf(replacement, nullptr) : nullptr;
    String dependents;
    bool hasDependents = false;
    int sameKind = 0;
    // Joins the names with commas. The flag, not the text, records that a dependent was found, so
    // one with an empty name still counts.
    auto addDependent = [&](const String& name)
    {
        if (hasDependents)
            dependents.Append(", ");
        dependents.Append(name);
        hasDependents = true;
    };

    // The list includes the component to be removed, so sameKind reaches 1 through that component
    // alone.
    for (const ComponentPair& pair : gameObject->GetComponentList())
    {
        Component* other = pair.component;
        if (other == nullptr)
            continue;
        // A replacement is not considered for engine requirements; it counts only for the managed
        // classes below.
        if (ComponentRules::SetContains(GetRequiredComponents(other->GetType()), removedType))
            addDependent(String(other->GetTypeName()));

        const ScriptingClassPtr otherClass = GetScriptBehaviourClass(other);
        if (otherClass != nullptr && removedClass != nullptr)
        {
            DynamicArray<ScriptingClassPtr> required(kMemTempAlloc);
            GetScriptingBackend().GetRequiredComponents(otherClass, required);
            for (ScriptingClassPtr requiredClass : required)
            {
                if (requiredClass == nullptr || !ScriptingClassIsSubclassOf(removedClass, requiredClass))
                    continue;
                // A requirement survives if the replacement meets it or another attached component
                // does. Neither the component being removed nor the dependent itself may stand in.
                bool stillHeld = ScriptingClassIsSubclassOf(replacementClass, requiredClass);
                for (const ComponentPair& another : gameObject->GetComponentList())
                    stillHeld =
                        stillHeld || (another.component != &component && another.component != other &&
                                      another.component != nullptr &&
                                      ScriptingClassIsSubclassOf(ManagedClassOf(*another.component), requiredClass));
                if (!stillHeld)
                    addDependent(GetComponentDisplayName(other));
            }
        }

        if (removedIsBehaviour)
        {
            // Behaviours are compared by class, because their common engine type would make any
            // two scripts look alike.
            sameKind += IsScriptBehaviour(other) && GetScriptBehaviourClass(other) == removedClass ? 1 : 0;
        }
        else
        {
            sameKind += other->GetType() == removedType ? 1 : 0;
        }
    }

    // With one dependent and two components of the removed kind, sameKind is 2 and one of them may
    // go; with a single one it is 1 and the removal is refused.
    if (hasDependents && sameKind <= 1)
    {
        SetError(error, FormatString("Can't remove %s because %s depends on it",
                                     GetComponentDisplayName(&component).CStr(), dependents.CStr()));
        return false;
    }
    // Success leaves an empty text, even if the caller's string held an earlier message.
    if (error != nullptr)
        error->Clear();
    return true;
}
