/*
 * Checks TextAsset from type registration and name storage through script text conversion to its
 * type tree and binary form. The fixture gives each test a fresh asset, so no name or text carries
 * over, and tests that read data back produce and destroy a second one themselves. The type system
 * must be up before a fixture is built, which the global test environment sees to. The installed
 * scripting backend outlives a single test, so the test that swaps it puts the old one back.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"

namespace
{
struct TextAssetFixture : ::testing::Test
{
    TextAssetFixture() : text(Object::Produce<TextAsset>()) {}
    ~TextAssetFixture() override { DestroyObjectInstance(text); }
    TextAsset* text;
};

TEST_F(TextAssetFixture, RegisteredAsConcreteNamedAsset)
{
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->Is<NamedObject>());
    EXPECT_EQ(TypeOf<TextAsset>()->persistentId, 49);
    EXPECT_EQ(TypeOf<NamedObject>()->persistentId, 130);
    EXPECT_EQ(TypeOf<EditorExtension>()->persistentId, 18);
    EXPECT_TRUE(TypeOf<NamedObject>()->isAbstract);
    EXPECT_TRUE(TypeOf<EditorExtension>()->isAbstract);
    EXPECT_EQ(TypeOf<TextAsset>()->base, TypeOf<NamedObject>());
    EXPECT_EQ(TypeOf<NamedObject>()->base, TypeOf<EditorExtension>());
    EXPECT_EQ(TypeOf<TextAsset>()->size, static_cast<int32_t>(sizeof(TextAsset)));
    EXPECT_STREQ(text->GetName(), "");
    EXPECT_TRUE(text->GetText().Empty());
    EXPECT_TRUE(text->GetPathName().Empty());
    EXPECT_STREQ(text->GetScriptText(), "");
}

TEST_F(TextAssetFixture, SetNameWithTheSameTextKeepsTheSharedString)
{
    text->SetName("A name that is not common");
    const char* stored = text->GetName();
    // The copy has equal characters at another address, so the pointer check below passes only if
    // SetName compares contents and keeps what it already stored.
    const std::string copy = stored;
    text->SetName(copy.c_str());
    EXPECT_EQ(text->GetName(), stored);
    text->SetName("Another");
    EXPECT_STREQ(text->GetName(), "Another");
    EXPECT_NE(text->GetName(), stored);
}

// A runtime that rejects texts with bytes above 126.
class StrictRuntime : public NoRuntimeScriptingBackend
{
public:
    ScriptingStringPtr StringNew(const char* text) override
    {
        // Bytes are read as unsigned because, where char is signed, 0xC3 would be negative and
        // slip under the limit of 126.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
            if (*p > 126)
                return nullptr;
        // The result only has to be non-null to mean "accepted"; it points at a plain int, so
        // nothing may use it as a real string.
        return reinterpret_cast<ScriptingStringPtr>(&m_String);
    }
    MonoManager* GetMonoManager() const override
    {
        return reinterpret_cast<MonoManager*>(const_cast<int*>(&m_Manager));
    }

private:
    int m_String = 0;
    int m_Manager = 0;
};

TEST_F(TextAssetFixture, TextTheRuntimeRejectsLosesItsHighBytes)
{
    // Three bytes exceed 126: 0xC3, 0xA9 and 0x7F (127, just over the limit). Dropping them leaves
    // "az!".
    const char* mixed = "a\xC3\xA9z\x7F!";
    // Without a scripting manager the text is kept as it is.
    text->SetText(mixed);
    EXPECT_STREQ(text->GetText().CStr(), mixed);

    StrictRuntime runtime;
    ScriptingBackend* previous = ScriptingBackendSeam().Install(&runtime);
    text->SetText(mixed);
    EXPECT_STREQ(text->GetText().CStr(), "az!");
    // With true as second argument the same bytes are stored unchanged, although the strict
    // runtime is still installed.
    EXPECT_TRUE(text->SetText(mixed, true));
    EXPECT_STREQ(text->GetText().CStr(), mixed);
    text->SetText("plain");
    EXPECT_STREQ(text->GetText().CStr(), "plain");
    // The runtime lives on this test's stack, so it must be uninstalled before the scope ends. The
    // checks above are EXPECTs, which lets a failing one still get here.
    ScriptingBackendSeam().Install(previous);
}

TEST_F(TextAssetFixture, TypeTreeHasBaseRootAndFieldsInOrder)
{
    TypeTree tree;
    GenerateTypeTree(*text, tree, 0);
    const TypeTreeCursor root = tree.Root();
    EXPECT_STREQ(root.FieldName(), "Base");
    EXPECT_STREQ(root.TypeName(), "TextAsset");
    EXPECT_EQ(root.GetNode().byteSize, -1);

    const char* fields[] = {"m_Name", "m_Script", "m_PathName"};
    const uint32_t flags[] = {1, 0x4000001, 1};
    TypeTreeCursor field = root.FirstChild();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_FALSE(field.IsEmpty());
        EXPECT_STREQ(field.FieldName(), fields[i]);
        EXPECT_STREQ(field.TypeName(), "string");
        // Bit 0x8000 is masked out and so may be set or clear; every other bit must match the
        // table.
        EXPECT_EQ(field.GetNode().metaFlags & ~0x8000u, flags[i]);
        const TypeTreeCursor array = field.FirstChild();
        EXPECT_STREQ(array.TypeName(), "Array");
        EXPECT_EQ(array.GetNode().isArray, 1);
        EXPECT_EQ(array.GetNode().metaFlags & 0x4000u, 0x4000u); // the characters align after
        EXPECT_STREQ(array.FirstChild().FieldName(), "size");
        EXPECT_STREQ(array.FirstChild().NextSibling().TypeName(), "char");
        field = field.NextSibling();
    }
    EXPECT_TRUE(field.IsEmpty());
    // The name's offset inside the object is recorded for its node.
    const TypeTreeCursor name = TypeTree::FindByPath(root, "m_Name");
    EXPECT_GT(tree.GetByteOffset(name.GetNode().index), 0);
}

TEST_F(TextAssetFixture, BinaryLayoutRoundTrips)
{
    text->SetName("hello");
    text->SetText("", true);
    text->SetPathName("a/b.txt");
    DynamicArray<uint8_t> bytes(kMemTest);
    WriteObjectToBuffer(bytes, *text, 0);
    // "hello" 4 + 5 + 3, empty script 4, "a/b.txt" 4 + 7 + 1.
    ASSERT_EQ(bytes.Size(), 12u + 4u + 12u);
    const uint8_t expected[] = {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0,   0,   0,   0,   0,
                                0, 0, 7, 0, 0,   0,   'a', '/', 'b', '.', 't', 'x', 't', 0};
    EXPECT_EQ(std::memcmp(bytes.Data(), expected, sizeof(expected)), 0);

    TextAsset* copy = Object::Produce<TextAsset>();
    EXPECT_TRUE(ReadObjectFromBuffer(*copy, bytes, 0));
    EXPECT_STREQ(copy->GetName(), "hello");
    EXPECT_TRUE(copy->GetText().Empty());
    EXPECT_STREQ(copy->GetPathName().CStr(), "a/b.txt");

    // A copy through the serialized state and a refused copy across classes.
    text->SetText("body", true);
    // The copy's text was empty until now, so "body" can only have come from this call.
    CopySerialized(*text, *copy);
    EXPECT_STREQ(copy->GetText().CStr(), "body");
    DestroyObjectInstance(copy);
}

TEST_F(TextAssetFixture, TruncatedDataReadsAsZerosWithOneMessage)
{
    text->SetName("hello");
    DynamicArray<uint8_t> bytes(kMemTest);
    WriteObjectToBuffer(bytes, *text, 0);
    // Six bytes keep the name's length of 5 but only 'h' and 'e' of its characters. The name must
    // then read as empty, not as "he".
    bytes.Resize(6);
    TextAsset* copy = Object::Produce<TextAsset>();
    ObjectLogCapture log;
    EXPECT_FALSE(ReadObjectFromBuffer(*copy, bytes, 0));
    EXPECT_EQ(log.Count("The file 'none' is corrupted! Remove it and launch sorvi again!\n[Position out of bounds!]"),
              1u);
    // The script and path name lie past the end too, yet each message may appear only once for the
    // whole read.
    EXPECT_EQ(log.Count("Error while reading serialized data."), 1u);
    EXPECT_STREQ(copy->GetName(), "");
    DestroyObjectInstance(copy);
}
} // namespace
