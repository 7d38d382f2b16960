/*
 * Builds the game objects that the rect transform tests run on and logs the rect messages they
 * receive. Class initialisation hooks handlers that turn a message into an entry in
 * RecordedEvents(), and a static registration object hands the class set-up to the test
 * environment. Tests share that log, so they clear it after their own set-up.
 */
#include "Runtime/Objects/Transform/Tests/RectTransformTestSupport.h"

#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

namespace
{
void Record(Object* receiver, const char* event)
{
    RecordedEvents().push_back(std::string(event) + ":" + receiver->GetName());
}

void InitializeRectRecorderClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    const TypeDescriptor* type = TypeOf<RectRecorderComponent>();
    // Handlers are set per type, not per object; the receiver's name in the entry tells a parent
    // from its child.
    table.SetMessageHandler(
        type, kOnRectTransformDimensionsChange,
        [](Object* receiver, int, MessagePayload&) { Record(receiver, "dims"); }, nullptr);
    table.SetMessageHandler(
        type, kOnRectTransformRemoved, [](Object* receiver, int, MessagePayload&) { Record(receiver, "rectRemoved"); },
        nullptr);
}

void RegisterRectTransformTestClasses(TypeRegistry& registry)
{
    RectTransform::RegisterClass(registry);
    ObjectClassInfo recorder{94101, "RectRecorderComponent"};
    recorder.initCallback = &InitializeRectRecorderClass;
    RegisterObjectClass<RectRecorderComponent>(registry, recorder);
}

const ObjectTestClassRegistration s_Registration(&RegisterRectTransformTestClasses);
} // namespace

GameObject* MakeRectGameObject(const char* name, GameObject* parent)
{
    GameObject* gameObject = Object::Produce<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->OnCreatedOrLoaded(kAwakeModeCloned);
    RectTransform* rect = Object::Produce<RectTransform>();
    rect->Reset();
    gameObject->AttachComponent(*rect);
    gameObject->AttachComponent(*Object::Produce<RecorderComponent>());
    gameObject->AttachComponent(*Object::Produce<RectRecorderComponent>());
    // Joined before activation, so the object becomes active with its parent already set.
    if (parent != nullptr)
        rect->SetParent(parent->GetTransform(), false);
    gameObject->Activate();
    return gameObject;
}

RectTransform* RectOf(GameObject* gameObject)
{
    // Unchecked cast: the object's transform must be a RectTransform.
    return static_cast<RectTransform*>(gameObject->GetTransform());
}
