// The object classes' transfers through the real transfer kinds. The test
// executable registers the engine's classes (among them "MonoBehaviour",
// persistent id 114) before the tests run.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "Runtime/Persistence/Serialize/DescendantFieldRenames.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Persistence/Serialize/Tests/GuidedReadTestSupport.h"

namespace
{
// A game object as versions up to 4 stored it.
struct StoredPair
{
    // The number is stored ahead of the reference, but the loaded object takes only the reference:
    // the test writes 1234 here and finds just the components.
    int32_t first = 0;
    PPtr<Component> second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The version is a member, not a constant, so the same struct can write a version 4 and a version
// 3 tree. The defaults are the values the test expects to find again after the read.
struct OldGameObject
{
    int version = 4;
    DynamicArray<StoredPair> components{kMemTest};
    uint32_t layer = 6;
    String name{"Old", kMemTest};
    uint16_t tag = 2;
    uint8_t active = 0;
    static const char* GetTypeString() { return "GameObject"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(components, "m_Component", 0x41);
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        // The byte is entered in the tree under the type name "bool", although the member is a
        // uint8_t.
        transfer.TransferWithTypeString(active, "m_IsActive", "bool");
    }
};

TEST(ObjectTransferTest, OldGameObjectComponentListsThroughTheGuidedReader)
{
    Component* first = Object::Produce<Component>();
    Component* second = Object::Produce<Component>();
    for (const int version : {4, 3})
    {
        SCOPED_TRACE(version);
        OldGameObject old;
        old.version = version;
        // Three entries are stored, with the null one in the middle, so dropping it must also move
        // the second component from index 2 to index 1.
        for (int32_t id : {first->GetInstanceID(), 0, second->GetInstanceID()})
        {
            StoredPair pair;
            pair.first = 1234;
            pair.second.SetInstanceID(id);
            old.components.PushBack(pair);
        }
        const StoredLayout stored = StoreLayout(old);
        GameObject* loaded = Object::Produce<GameObject>();
        // Set before the read, because the rule for version 3 checked below concerns persistent
        // game objects.
        loaded->SetBelongsToFile(true);
        ASSERT_TRUE(ReadObjectGuided(*loaded, stored));
        ASSERT_EQ(loaded->GetComponentCount(), 2u); // the null entry is dropped
        EXPECT_EQ(loaded->GetComponentAtIndex(0), first);
        EXPECT_EQ(loaded->GetComponentAtIndex(1), second);
        EXPECT_EQ(loaded->GetComponentTypeIndexAt(1), static_cast<int32_t>(TypeOf<Component>()->runtimeIndex));
        EXPECT_EQ(loaded->GetLayer(), 6u);
        EXPECT_STREQ(loaded->GetName(), "Old");
        EXPECT_EQ(loaded->GetTag(), 2);
        // Persistent game objects stored by version 3 were active.
        EXPECT_EQ(loaded->IsSelfActive(), version == 3);
        // Both components are used again in the next pass and destroyed after the loop, so the
        // list lets go of them before its game object is destroyed.
        loaded->GetComponentListForLoading().Clear();
        loaded->SetBelongsToFile(false);
        DestroyObjectInstance(loaded);
    }
    DestroyObjectInstance(first);
    DestroyObjectInstance(second);
}

TEST(ObjectTransferTest, CurrentLayoutsReadBackThroughTheirOwnTrees)
{
    GameObject* source = Object::Produce<GameObject>();
    source->Reset();
    source->SetName("Source");
    source->SetLayer(9);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    // Links the two objects, so each stored layout holds a reference to the other object: the game
    // object lists the transform and the transform names its game object.
    source->AttachComponentSilently(*transform);
    transform->SetSerializedLocalValues(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));

    for (Object* object : {static_cast<Object*>(source), static_cast<Object*>(transform)})
    {
        SCOPED_TRACE(object->GetTypeName());
        StoredLayout stored;
        // Tree and bytes must come from the same object with the same flags (0 here), because the
        // guided read finds its way through the bytes by the tree alone.
        GenerateTypeTree(*object, stored.tree, 0);
        EXPECT_STREQ(stored.tree.Root().FieldName(), "Base");
        EXPECT_STREQ(stored.tree.Root().TypeName(), object->GetTypeName());
        WriteObjectToBuffer(stored.bytes, *object, 0);
        Object* copy = Object::ProduceFromType(object->GetType(), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_TRUE(ReadObjectGuided(*copy, stored));
        if (GameObject* gameObject = ObjectCast<GameObject>(copy))
        {
            EXPECT_STREQ(gameObject->GetName(), "Source");
            EXPECT_EQ(gameObject->GetLayer(), 9u);
            ASSERT_EQ(gameObject->GetComponentCount(), 1u);
            EXPECT_EQ(gameObject->GetComponentAtIndex(0), transform);
            // The copy lists the source's own transform, not a copy of it. That transform is still
            // to be stored in the next pass, so the list is emptied before the copy is destroyed.
            gameObject->GetComponentListForLoading().Clear();
        }
        else
        {
            Transform* read = static_cast<Transform*>(copy);
            EXPECT_EQ(read->GetGameObject(), source);
            EXPECT_EQ(read->GetSerializedLocalPosition().y, 2.0f);
            EXPECT_EQ(read->GetSerializedLocalScale().z, 2.0f);
            EXPECT_EQ(read->GetParent(), nullptr);
            // The copied transform points at the source game object, which does not list it; the
            // pointer is cleared before the copy goes.
            read->SetGameObjectInternal(nullptr);
        }
        DestroyObjectInstance(copy);
    }
    // Both directions of the link are cut before either object is destroyed, so neither
    // destruction reaches the other object.
    transform->SetGameObjectInternal(nullptr);
    source->GetComponentListForLoading().Clear();
    DestroyObjectInstance(transform);
    DestroyObjectInstance(source);
}

// A text asset stored before m_PathName existed, with its script under an int.
struct OldTextAsset
{
    String name{"notes", kMemTest};
    int32_t script = 5;
    static const char* GetTypeString() { return "TextAsset"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(script, "m_Script");
    }
};

// The reader pairs fields by name. The name is found and replaces the old one, m_Script is found
// as an int where text is wanted, and m_PathName is not in the tree at all; the last two leave the
// members as they were.
TEST(ObjectTransferTest, TextAssetFieldsMissingOrChangedKeepTheirValues)
{
    OldTextAsset old;
    const StoredLayout stored = StoreLayout(old);
    TextAsset* text = Object::Produce<TextAsset>();
    text->SetPathName("kept/path");
    text->SetText("kept text", true);
    // A field that is missing or has another type does not count as corruption, so the read still
    // succeeds.
    ASSERT_TRUE(ReadObjectGuided(*text, stored));
    EXPECT_STREQ(text->GetName(), "notes");
    EXPECT_STREQ(text->GetText().CStr(), "kept text");
    EXPECT_STREQ(text->GetPathName().CStr(), "kept/path");
    DestroyObjectInstance(text);
}

TEST(ObjectTransferTest, CopySerializedChecksClassesAndKeepsTheGameObject)
{
    LogCapture log;
    GameObject* owner = Object::Produce<GameObject>();
    owner->Reset();
    Transform* source = Object::Produce<Transform>();
    source->Reset();
    source->SetGameObjectInternal(owner);
    source->SetSerializedLocalValues(Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    Transform* destination = Object::Produce<Transform>();
    destination->Reset();

    // A transform copied onto a game object: the differing classes are reported by one log line.
    CopySerialized(*source, *owner);
    EXPECT_EQ(log.Count("Source and Destination Types do not match"), 1u);

    CopySerialized(*source, *destination);
    // The source belongs to owner, yet the destination stays without a game object: the serialized
    // values are copied, the ownership is not.
    EXPECT_EQ(destination->GetGameObject(), nullptr);
    EXPECT_EQ(destination->GetLocalPosition().z, 6.0f);
    EXPECT_EQ(log.Count("Error while reading serialized data."), 0u);

    source->SetGameObjectInternal(nullptr);
    DestroyObjectInstance(destination);
    DestroyObjectInstance(source);
    DestroyObjectInstance(owner);
}

TEST(ObjectTransferTest, RenamesForAClassAndItsDescendants)
{
    // One call has to cover Component and the classes derived from it, which is why the loop finds
    // the same old name under Transform too.
    RegisterRenamedFieldForDescendants("Component", "m_OldOwner", "m_Owner");
    OldFieldNameTable::NameSet storage;
    for (const char* type : {"Component", "Transform"})
    {
        const OldFieldNameTable::NameSet* names = FindOldFieldNames(GetOldFieldNameTable(), type, "m_Owner", storage);
        ASSERT_NE(names, nullptr) << type;
        EXPECT_TRUE(names->Contains("m_OldOwner"));
    }
    // GameObject is not derived from Component, so the rename does not reach it and the lookup
    // gives null.
    EXPECT_EQ(FindOldFieldNames(GetOldFieldNameTable(), "GameObject", "m_Owner", storage), nullptr);
    // Registering a row twice keeps one.
    const size_t rows = GetOldFieldNameTable()->GetRowCount();
    // The call above already made this row for Transform as a descendant, so the row count must
    // not grow.
    RegisterRenamedField("Transform", "m_OldOwner", "m_Owner");
    EXPECT_EQ(GetOldFieldNameTable()->GetRowCount(), rows);
}

// A field that holds an engine type, stored as a persistent type id.
struct TypeField
{
    const TypeDescriptor* type = nullptr;
};
} // namespace

// An explicit specialization must be declared in an enclosing namespace and before its first use,
// so the unnamed namespace is closed here and opened again below. Transfer does nothing, so a
// pointer that changes during the read was set by a registered conversion.
template <> struct SerializeTraits<TypeField>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = false;
    static const char* GetTypeString() { return "Type*"; }
    template <class TransferFunction> static void Transfer(TypeField&, TransferFunction&) {}
};

namespace
{
// The same kind of id in three integer widths: 114 in 32 bits, 0xFFFF in unsigned 16 bits and 1 in
// signed 16 bits. Each width needs a conversion of its own.
struct StoredTypes
{
    int32_t asInt = 114;
    uint16_t asUInt16 = 0xFFFF;
    int16_t asSInt16 = 1;
    static const char* GetTypeString() { return "Types"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(asInt, "asInt");
        transfer.Transfer(asUInt16, "asUInt16");
        transfer.Transfer(asSInt16, "asSInt16");
    }
};

// Field names and type string equal those of StoredTypes, so the fields pair up and only their
// types differ, which sends each one to a conversion.
struct RequestedTypes
{
    TypeField asInt, asUInt16, asSInt16;
    static const char* GetTypeString() { return "Types"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(asInt, "asInt");
        transfer.Transfer(asUInt16, "asUInt16");
        transfer.Transfer(asSInt16, "asSInt16");
    }
};

TEST(ObjectTransferTest, StoredTypeIdsConvertToTypeDescriptors)
{
    // Has to run before the read, which finds the conversions among those registered.
    RegisterTypeTreeConversions();
    StoredTypes types;
    const StoredLayout stored = StoreLayout(types);
    RequestedTypes read;
    // Starts as a real type, so the null expected below shows that the conversion wrote it and did
    // not merely skip the field.
    read.asUInt16.type = TypeOf<Object>();
    ASSERT_TRUE(ReadGuided(read, stored));
    ASSERT_NE(read.asInt.type, nullptr);
    EXPECT_STREQ(read.asInt.type->className, "MonoBehaviour");
    EXPECT_EQ(read.asUInt16.type, nullptr); // 0xFFFF is none
    EXPECT_EQ(read.asSInt16.type, TypeOf<GameObject>());
}
} // namespace
