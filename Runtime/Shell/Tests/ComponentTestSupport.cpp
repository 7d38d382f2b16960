#include "Runtime/Shell/Tests/ComponentTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Physics2D/Physics2DClasses.h"
#include "Runtime/Physics3D/PhysicsClasses.h"
#include "Runtime/Physics3D/PhysicsModuleInterface.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Shell/ComponentRules.h"

namespace
{
const FakeManagedClass* FromPtr(ScriptingClassPtr klass)
{
    return reinterpret_cast<const FakeManagedClass*>(klass);
}

// Registers unless a class already holds the id.
template <class Function> void RegisterIfMissing(TypeRegistry& registry, int32_t persistentId, Function function)
{
    if (registry.FindByPersistentTypeID(persistentId) == nullptr)
        function(registry);
}
} // namespace

void EnsureComponentTestClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;

    CreateTypeSystem();
    const bool alreadyIndexed = TypeOf<Object>()->runtimeIndex != kRuntimeTypeIndexUnassigned;
    if (alreadyIndexed)
        TearDownTestTypeSystem();
    TypeRegistry& registry = *GetTypeRegistry();
    RegisterIfMissing(registry, 8, &Behaviour::RegisterType);
    RegisterIfMissing(registry, 224, &RectTransform::RegisterClass);
    RegisterIfMissing(registry, MonoBehaviour::kPersistentTypeID, &MonoBehaviour::RegisterClass);
    RegisterIfMissing(registry, MonoManager::kPersistentTypeID, &MonoManager::RegisterClass);
    // The program's "MonoScript", "Material" and "Mesh" are stand-ins of
    // the resource tests: the real classes join under names and ids of
    // their own.
    RegisterIfMissing(registry, 9601,
                      [](TypeRegistry& r) {
                          RegisterObjectClass<MonoScript>(r, {9601, "ComponentTestMonoScript"});
                      });
    RegisterIfMissing(registry, 9602,
                      [](TypeRegistry& r) {
                          RegisterObjectClass<Material>(r, {9602, "ComponentTestMaterial"});
                      });
    RegisterIfMissing(registry, 9603,
                      [](TypeRegistry& r) {
                          RegisterObjectClass<Mesh>(r, {9603, "ComponentTestMesh"});
                      });
    RegisterIfMissing(registry, 48, &Shader::RegisterClass);
    RegisterIfMissing(registry, 33, &MeshFilter::RegisterClass);
    RegisterIfMissing(registry, 25, &Renderer::RegisterClass);
    RegisterIfMissing(registry, 23, &MeshRenderer::RegisterClass);
    RegisterIfMissing(registry, 54, &RegisterPhysicsModuleClasses);
    RegisterIfMissing(registry, 50, &RegisterPhysics2DModuleClasses);
    RegisterIfMissing(registry, 180,
                      [](TypeRegistry& r)
                      {
                          using namespace componenttest;
                          RegisterObjectClass<AudioBehaviour>(r, {180, "AudioBehaviour", "", true});
                          RegisterObjectClass<AudioListener>(r, {81, "AudioListener"});
                          RegisterObjectClass<AudioSource>(r, {82, "AudioSource"});
                          RegisterObjectClass<AudioEchoFilter>(r, {168, "AudioEchoFilter"});
                      });
    RegisterIfMissing(registry, 9604,
                      [](TypeRegistry& r) {
                          RegisterObjectClass<componenttest::AwakeRecorder>(r, {9604, "AwakeRecorder"});
                      });
    if (alreadyIndexed)
    {
        registry.InitializeRuntimeTypeIndices();
        GetMessageDispatchTable().Init(&registry, TypeOf<Object>());
        registry.CallInitCallbacks();
        registry.CallPostInitCallbacks();
        GetMessageDispatchTable().Build();
    }
    // The rules are read from the registry on first use.
    ComponentRules::Destroy(nullptr);
    ComponentRules::Create(nullptr);
    InstallPhysicsInterface();
}

namespace
{
// Adds the classes before any test runs. The program's other environments
// may set the type system up before or after this one: when the runtime
// indices exist already, the class callbacks, indices and message table are
// built again (no object exists yet at that time).
class ComponentTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { EnsureComponentTestClasses(); }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ComponentTestEnvironment());
} // namespace

FakeScriptingRuntime::FakeScriptingRuntime()
{
    m_Previous = SetScriptingBackend(this);
    m_Manager = Object::Produce<MonoManager>();
}

FakeScriptingRuntime::~FakeScriptingRuntime()
{
    for (MonoScript* script : m_Scripts)
        DestroyObjectInstance(script);
    DestroyObjectInstance(m_Manager);
    SetScriptingBackend(m_Previous);
}

bool FakeScriptingRuntime::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr baseClass) const
{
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
    for (const FakeManagedClass* each = FromPtr(klass); each != nullptr; each = each->parent)
        if (each->allowOnce)
            return each->Ptr();
    return nullptr;
}

bool FakeScriptingRuntime::GetRequiredComponents(ScriptingClassPtr klass, DynamicArray<ScriptingClassPtr>& out)
{
    const FakeManagedClass* fake = FromPtr(klass);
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
    m_Scripts.push_back(script);
    return script;
}

void DestroyTestGameObject(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    while (gameObject->GetComponentCount() != 0)
    {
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
