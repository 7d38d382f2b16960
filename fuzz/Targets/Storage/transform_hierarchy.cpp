// Transforms and rect transforms in a serialized file, opened by the player's
// reader and loaded as the loader does: every object of the two classes is
// made first, the file's references to them name those objects, each is read
// through the file, all are checked, then all awake, and every walk up the
// hierarchy must end. The stored links may make any hierarchy, loops
// included: the check must leave a tree.

#include <vector>

#include "Runtime/Foundation/Serialize/PersistentReference.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ObjectStoredForms.h"

namespace
{
constexpr int32_t kTransformClassID = 4;
constexpr int32_t kRectTransformClassID = 224;
constexpr size_t kMaxObjects = 64;

bool SetUpTypes()
{
    CreateTypeSystem();
    TypeRegistry& registry = *GetTypeRegistry();
    RegisterBuiltinNonObjectTypes();
    EditorExtension::RegisterClass(registry);
    Component::RegisterClass(registry);
    GameObject::RegisterClass(registry);
    Transform::RegisterClass(registry);
    RectTransform::RegisterClass(registry);
    registry.InitializeRuntimeTypeIndices();
    Transform::InitializeClass();
    return true;
}

struct Loaded
{
    int64_t localID;
    Transform* transform;
};

// The file's own references (file id 0) to the objects made for it.
class FileReferences final : public PersistentReferenceMappingInterface
{
public:
    explicit FileReferences(const std::vector<Loaded>& objects) : m_Objects(objects) {}
    int32_t InstanceIDFromStoredReference(int32_t fileID, int64_t pathID) override
    {
        if (fileID != 0)
            return 0;
        for (const Loaded& object : m_Objects)
            if (object.localID == pathID)
                return object.transform->GetInstanceID();
        return 0;
    }
    void StoredReferenceFromInstanceID(int32_t, int32_t&, int64_t&) override {}

private:
    const std::vector<Loaded>& m_Objects;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Types = SetUpTypes();
    (void)s_Types;
    const char* path = WriteInputFile("transform-hierarchy", data, size);
    SerializedFile file(kMemSerialization);
    if (file.Open(String(path), nullptr, 7168, 0, 0, -1) != SerializedFile::kOpenSuccess)
        return 0;
    DynamicArray<int64_t> ids(kMemSerialization);
    file.GetAllObjectIDs(ids);
    std::vector<Loaded> objects;
    for (size_t i = 0; i < ids.Size() && objects.size() < kMaxObjects; ++i)
    {
        int32_t classID = 0;
        SerializedScriptType script;
        MemoryLabel label;
        if (!file.GetObjectInfo(ids[i], classID, script, label))
            continue;
        Transform* made = nullptr;
        if (classID == kTransformClassID)
            made = NewFuzzedObject<Transform>();
        else if (classID == kRectTransformClassID)
            made = NewFuzzedObject<RectTransform>();
        if (made == nullptr)
            continue;
        // Registered, so that the references the file's links become find it.
        if (made->GetInstanceID() == 0)
            Object::RegisterNewInstance(made);
        objects.push_back({ids[i], made});
    }
    FileReferences references(objects);
    {
        ScopedSeamInstall<PersistentReferenceMappingInterface> install(PersistentReferenceMappingSeam(), &references);
        for (const Loaded& object : objects)
        {
            bool throughTree = false;
            const TypeTree* stored = nullptr;
            file.ReadObject(object.localID, false, true, *object.transform, throughTree, stored);
        }
    }
    for (const Loaded& object : objects)
        object.transform->CheckConsistency();
    for (const Loaded& object : objects)
        object.transform->OnCreatedOrLoaded(kAwakeModeLoaded);
    for (const Loaded& object : objects)
        (void)object.transform->GetRoot();
    for (const Loaded& object : objects)
        DestroyObjectInstance(object.transform);
    return 0;
}
