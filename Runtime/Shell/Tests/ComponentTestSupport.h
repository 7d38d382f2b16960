#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"

class MonoManager;
class MonoScript;

// Test classes of the component tests (registered with the program's type
// system): an awake recorder.
namespace ComponentTestSupport
{
// Records the awake modes it is woken with ("AwakeRecorder").
class AwakeRecorder : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(AwakeRecorder, Component)
    AwakeRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void OnCreatedOrLoaded(AwakeMode mode) override { modes.push_back(mode); }
    std::vector<AwakeMode> modes;
};
} // namespace ComponentTestSupport

// A managed class as the fake runtime describes it.
struct FakeManagedClass
{
    std::string name;
    std::string nameSpace;
    const FakeManagedClass* parent = nullptr;
    // Marked as allowed once per game object.
    bool allowOnce = false;
    // The required-component attribute: null elements stand for null entries.
    bool hasRequired = false;
    std::vector<const FakeManagedClass*> required;

    ScriptingClassPtr Ptr() const { return reinterpret_cast<ScriptingClassPtr>(const_cast<FakeManagedClass*>(this)); }
};

// A scripting runtime over fake classes with a scripting manager of its own,
// installed for the object's lifetime.
class FakeScriptingRuntime : public NoRuntimeScriptingBackend
{
public:
    FakeScriptingRuntime();
    ~FakeScriptingRuntime() override;

    MonoManager* GetMonoManager() const override { return m_Manager; }
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr baseClass) const override;
    const char* ClassGetName(ScriptingClassPtr klass) const override;
    const char* ClassGetNamespace(ScriptingClassPtr klass) const override;
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override;
    bool GetRequiredComponents(ScriptingClassPtr klass, DynamicArray<ScriptingClassPtr>& out) override;

    // A script asset for the class, registered with the manager.
    MonoScript* AddScript(const FakeManagedClass& klass, int status = 0, bool editorScript = false);

private:
    ScriptingBackend* m_Previous;
    MonoManager* m_Manager;
    std::vector<MonoScript*> m_Scripts;
};

// Destroys a game object with its components.
void DestroyTestGameObject(GameObject* gameObject);
// The class names of the game object's components in list order.
std::vector<std::string> ComponentNames(const GameObject& gameObject);
