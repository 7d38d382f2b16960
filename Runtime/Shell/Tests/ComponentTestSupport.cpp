/*
 * Gives component tests a scripting backend that answers class queries from plain FakeManagedClass
 * records. A record's address, cast, serves as its class pointer, so a record must outlive any use
 * of that pointer. Constructing the runtime installs it and makes a manager; AddScript then turns
 * records into scripts known to that manager, and the destructor undoes it all. Two free functions
 * take a game object apart and list its components by name.
 */
#include "Runtime/Shell/Tests/ComponentTestSupport.h"

#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"

namespace
{
const FakeManagedClass* FromPtr(ScriptingClassPtr klass)
{
    return reinterpret_cast<const FakeManagedClass*>(klass);
}

void RegisterComponentTestClasses(TypeRegistry& registry)
{
    using namespace ComponentTestSupport;
    RegisterObjectClass<AwakeRecorder>(registry, {9604, "AwakeRecorder"});
}

// The function has internal linkage, so constructing this object during static initialisation is
// what hands it over.
const RegisterTestClass s_Registration(&RegisterComponentTestClasses);
} // namespace

FakeScriptingRuntime::FakeScriptingRuntime()
{
    // The destructor puts this returned backend back, so nested runtimes must be destroyed in
    // reverse order of construction.
    m_Previous = ScriptingBackendSeam().Install(this);
    m_Manager = Object::Produce<MonoManager>();
}

FakeScriptingRuntime::~FakeScriptingRuntime()
{
    // Scripts go before the manager they were registered with, and both go while this backend is
    // still installed.
    for (MonoScript* script : m_Scripts)
        DestroyObjectInstance(script);
    DestroyObjectInstance(m_Manager);
    ScriptingBackendSeam().Install(m_Previous);
}

bool FakeScriptingRuntime::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr baseClass) const
{
    // The walk starts at klass itself, so a class counts as its own subclass. A null klass gives
    // false.
    for (const FakeManagedClass* each = FromPtr(klass); each != nullptr; each = each->parent)
        if (each == FromPtr(baseClass))
            return true;
    return false;
}

const char* FakeScriptingRuntime::ClassGetName(ScriptingClassPtr klass) const
{
    return FromPtr(klass)->name.c_str();
}

const char* FakeScriptingRuntime::ClassGetNamespace(ScriptingClassPtr klass) const
{
    return FromPtr(klass)->nameSpace.c_str();
}

ScriptingClassPtr FakeScriptingRuntime::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    // The nearest marked class wins: if both a class and its parent are marked, the class itself
    // is returned.
    for (const FakeManagedClass* each = FromPtr(klass); each != nullptr; each = each->parent)
        if (each->allowOnce)
            return each->Ptr();
    return nullptr;
}

bool FakeScriptingRuntime::GetRequiredComponents(ScriptingClassPtr klass, DynamicArray<ScriptingClassPtr>& out)
{
    const FakeManagedClass* fake = FromPtr(klass);
    // False leaves out untouched. True may come with no entries added, when the attribute is set
    // but its list is empty.
    if (fake == nullptr || !fake->hasRequired)
        return false;
    for (const FakeManagedClass* required : fake->required)
        out.PushBack(required != nullptr ? required->Ptr() : nullptr);
    return true;
}

MonoScript* FakeScriptingRuntime::AddScript(const FakeManagedClass& klass, int status, bool editorScript)
{
    MonoScript* script = Object::Produce<MonoScript>();
    script->SetName(klass.name.c_str());
    script->SetScriptClassName(klass.name.c_str(), klass.nameSpace.c_str());
    script->SetClass(klass.Ptr(), static_cast<ScriptTypeStatus>(status));
    script->SetEditorScript(editorScript);
    m_Manager->RegisterScript(*script);
    // The runtime owns the script from here and destroys it; the caller just borrows the pointer.
    m_Scripts.push_back(script);
    return script;
}

void DestroyTestGameObject(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    while (gameObject->GetComponentCount() != 0)
    {
        // Detaching comes before destroying, so the list doesn't hold a destroyed component. Null
        // entries are detached too, or the loop would not end.
        const size_t last = gameObject->GetComponentCount() - 1;
        Component* component = gameObject->GetComponentAtIndex(last);
        gameObject->DetachComponentAt(last);
        if (component != nullptr)
            DestroyObjectInstance(component);
    }
    DestroyObjectInstance(gameObject);
}

std::vector<std::string> ComponentNames(const GameObject& gameObject)
{
    std::vector<std::string> names;
    for (const ComponentPair& pair : gameObject.GetComponentList())
        names.push_back(pair.component != nullptr ? pair.component->GetTypeName() : "(null)");
    return names;
}
