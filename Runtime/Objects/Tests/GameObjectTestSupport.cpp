/*
 * Builds small game object trees for tests and records, in one shared list of strings, what their
 * recorder components see. Message handlers entered in the dispatch table and the recorder's own
 * overrides append to that list, which the fixture clears before a test. While a TestSceneManager
 * lives, transforms that ask for a scene reach a TestScene through the installed interface and are
 * linked into its root list. Trees are destroyed children first, starting from the roots that
 * still have no parent when a test ends.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// TestTransformScenes holds no pointer to its manager, so GetActiveScene goes through this one. It
// is set while a manager lives, and a second manager would take it over.
TestSceneManager* s_SceneManager = nullptr;

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", value);
    return text;
}

// An empty value drops the last part: "awake" on P with "8" gives "awake:P:8", while "children"
// gives "children:P".
void Record(Object* receiver, const char* event, const std::string& value = std::string())
{
    std::string entry = std::string(event) + ":" + receiver->GetName();
    if (!value.empty())
        entry += ":" + value;
    RecordedEvents().push_back(entry);
}

void OnTransformChangedHandler(Object* receiver, int, MessagePayload& data)
{
    Record(receiver, "changed", Hex(static_cast<uint32_t>(data.GetInt())));
}
void OnLayersChangedHandler(Object* receiver, int, MessagePayload&)
{
    // Recorded before the hook runs, because the hook may destroy the receiver whose name is read
    // here.
    Record(receiver, "layers");
    RecorderComponent* recorder = static_cast<RecorderComponent*>(receiver);
    if (recorder->m_OnLayersChanged)
        recorder->m_OnLayersChanged(*recorder);
}
void OnDidRemoveComponentHandler(Object* receiver, int, MessagePayload& data)
{
    Record(receiver, "removed", data.GetPointer<Component>()->GetTypeName());
}
void OnBeforeParentChangedHandler(Object* receiver, int, MessagePayload&)
{
    Record(receiver, "beforeParent");
}
void OnParentChangedHandler(Object* receiver, int, MessagePayload&)
{
    Record(receiver, "parent");
}
void OnChildrenChangedHandler(Object* receiver, int, MessagePayload&)
{
    Record(receiver, "children");
}

// Runs as the class's init callback. The last argument states the payload type, and is null where
// the handler reads no payload.
void InitializeRecorderClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    const TypeDescriptor* type = TypeOf<RecorderComponent>();
    table.SetMessageHandler(type, kOnTransformChanged, &OnTransformChangedHandler, TypeOf<int>());
    table.SetMessageHandler(type, kOnLayersChanged, &OnLayersChangedHandler, nullptr);
    table.SetMessageHandler(type, kOnDidRemoveComponent, &OnDidRemoveComponentHandler, TypeOf<Component>());
    table.SetMessageHandler(type, kOnBeforeTransformParentChanged, &OnBeforeParentChangedHandler, nullptr);
    table.SetMessageHandler(type, kOnTransformParentChanged, &OnParentChangedHandler, nullptr);
    table.SetMessageHandler(type, kOnTransformChildrenChanged, &OnChildrenChangedHandler, nullptr);
}

void RegisterGameObjectTestClasses(TypeRegistry& registry)
{
    GameObject::RegisterClass(registry);
    Component::RegisterClass(registry);
    Transform::RegisterClass(registry);
    ObjectClassInfo recorder{91001, "RecorderComponent"};
    recorder.initCallback = &InitializeRecorderClass;
    RegisterObjectClass<RecorderComponent>(registry, recorder);
    RegisterObjectClass<DerivedRecorderComponent>(registry, ObjectClassInfo{91002, "DerivedRecorderComponent"});
}

const ObjectTestClassRegistration s_Registration(&RegisterGameObjectTestClasses);

void AddRoot(Scene* scene, Transform& transform)
{
    TransformSceneLink& link = transform.GetSceneRootLink();
    // A transform already in a list stays where it is, even when another scene is passed;
    // RemoveRoot has to come first to move it.
    if (link.IsInList())
        return;
    link.InsertBefore(TestScene::From(scene)->m_Roots); // at the end, as a scene appends its roots
    transform.SetSceneOfRootList(scene);
}
void RemoveRoot(Transform& transform)
{
    transform.GetSceneRootLink().RemoveFromList();
    transform.SetSceneOfRootList(nullptr);
}
} // namespace

std::vector<std::string>& RecordedEvents()
{
    static std::vector<std::string> events;
    return events;
}

void RecorderComponent::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    Record(this, "awake", std::to_string(mode));
}

void RecorderComponent::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    Record(this, "deactivate");
    if (m_OnDeactivate)
        m_OnDeactivate(*this);
}

TestScene::~TestScene()
{
    // Takes off the first root until the sentinel points at itself. The transforms live on, with
    // their scene pointer cleared so that it does not outlast the scene.
    while (m_Roots.next != &m_Roots)
        RemoveRoot(*static_cast<TransformSceneLink*>(m_Roots.next)->owner);
}

std::vector<Transform*> TestScene::Roots() const
{
    std::vector<Transform*> roots;
    for (ListNode* node = m_Roots.next; node != &m_Roots; node = node->next)
        roots.push_back(static_cast<TransformSceneLink*>(node)->owner);
    return roots;
}

void TestSceneManager::TestTransformScenes::AddRootTransform(Scene* scene, Transform& transform)
{
    AddRoot(scene, transform);
}

void TestSceneManager::TestTransformScenes::RemoveRootTransform(Transform& transform)
{
    RemoveRoot(transform);
}

Scene* TestSceneManager::TestTransformScenes::GetActiveScene()
{
    return s_SceneManager->m_Scenes.empty() ? nullptr : s_SceneManager->m_Scenes.back()->AsScene();
}

TestSceneManager::TestSceneManager()
{
    s_SceneManager = this;
    m_PreviousScenes = TransformSceneSeam().Install(&m_TransformScenes);
}

TestSceneManager::~TestSceneManager()
{
    // The earlier interface is put back before the scenes go, so the seam no longer leads to this
    // manager while they are deleted.
    TransformSceneSeam().Install(m_PreviousScenes);
    for (TestScene* scene : m_Scenes)
        delete scene;
    s_SceneManager = nullptr;
}

TestScene& TestSceneManager::AddScene()
{
    m_Scenes.push_back(new TestScene());
    return *m_Scenes.back();
}

GameObject* MakeGameObject(const char* name, GameObject* parent, bool active, bool withRecorder)
{
    GameObject* gameObject = Object::Produce<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->OnCreatedOrLoaded(kAwakeModeCloned);
    // Attached first, so the Transform is entry 0 and the recorder entry 1. The parent is set
    // further down but before activation, so activation sees the final parent.
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    gameObject->AttachComponent(*transform);
    if (withRecorder)
    {
        gameObject->AttachComponent(*Object::Produce<RecorderComponent>());
    }
    if (parent != nullptr)
        transform->SetParent(parent->GetTransform(), false);
    if (active)
        gameObject->Activate();
    return gameObject;
}

RecorderComponent* RecorderOf(GameObject& gameObject)
{
    return gameObject.FindComponent<RecorderComponent>();
}

void DestroyGameObjectTree(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    gameObject->BeginDestruction();
    if (Transform* transform = gameObject->GetTransform())
    {
        // Unlinking the last child lowers the count, which ends the loop; the child is destroyed
        // as a root.
        while (transform->GetChildrenCount() > 0)
        {
            GameObject* child = transform->GetChild(transform->GetChildrenCount() - 1)->GetGameObject();
            child->GetTransform()->RemoveFromParent();
            DestroyGameObjectTree(child);
        }
    }
    for (size_t i = gameObject->GetComponentCount(); i > 0; --i)
        DestroyObjectInstance(gameObject->GetComponentAtIndex(i - 1));
    DestroyObjectInstance(gameObject);
}

void GameObjectTestBase::TearDown()
{
    std::vector<GameObject*> roots;
    for (GameObject* object : m_Roots)
    {
        if (object->GetTransform()->GetParent() == nullptr)
            roots.push_back(object);
    }
    for (GameObject* root : roots)
        DestroyGameObjectTree(root);
}

GameObject* GameObjectTestBase::Root(const char* name, bool active, bool withRecorder)
{
    m_Roots.push_back(MakeGameObject(name, nullptr, active, withRecorder));
    return m_Roots.back();
}
