/*
 * Checks how the fields of C# objects are moved to and from binary streams, type trees and JSON,
 * and how references are remapped. Most tests create an object of the test assembly, let its own
 * Fill method set values, transfer its fields and compare the text that its Describe method
 * returns. Others look at the command lists that are built for a class and a transfer kind. The
 * runtime must be up before a class is looked up, which GameClass takes care of. Tests whose
 * fields refer to engine objects also need a BehaviourTestWorld, which creates the behaviours
 * behind the managed instances.
 */
#include <algorithm>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Foundation/ModuleSlots/GUIStyleData.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Serialization/JsonFieldCommands.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Serialization/ManagedFieldHandlers.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

namespace
{
ScriptingClassPtr GameClass(const char* name)
{
    // Brings up the test runtime before the lookup. The tests here have no fixture that would do
    // it for them.
    GetMonoTestRuntime();
    return ScriptingClassFromName(ScriptingLoadedAssemblyImage("Game"), "GameCode", name);
}

ScriptingObjectPtr NewGameObject(const char* className)
{
    ScriptingObjectPtr object = ScriptingObjectNew(GameClass(className));
    // Allocation alone leaves the fields at zero. C# field initialisers run as part of the
    // constructor, and several tests rely on the values they give.
    RunDefaultConstructor(object, 0);
    return object;
}

// The method must return a string, since the result is converted without a check of its class. An
// exception is reported as a failure under the method's name.
std::string CallText(ScriptingObjectPtr object, const char* method)
{
    ManagedCall call(object, method);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << method;
    return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
}

void Call(ScriptingObjectPtr object, const char* method)
{
    ManagedCall call(object, method);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << method;
}

std::vector<uint8_t> WriteFields(ScriptingObjectPtr object)
{
    // The inner scope ends the writer before the buffer is copied, and Complete must come first so
    // that all bytes have reached the buffer.
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(buffer, 0);
        TransferManagedFieldsBinaryWrite(writer, object, ScriptingObjectGetClass(object), nullptr);
        writer.Complete();
    }
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// Reads into an existing object, so a field that the stream does not fill shows what the object
// held before.
void ReadFields(ScriptingObjectPtr object, const std::vector<uint8_t>& bytes)
{
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemTempAlloc);
    TransferManagedFieldsBinaryRead(reader, object, ScriptingObjectGetClass(object), nullptr);
}

// Lines "<depth><name>:<type>:<meta flags in hex>" of every node under the root.
void DumpTree(const TypeTreeCursor& node, int depth, std::vector<std::string>& lines)
{
    // Visits the nodes depth first, so a node's line is followed directly by those of its
    // children, one space further in.
    for (TypeTreeCursor child = node.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
    {
        char flags[16];
        // The two alignment bits are masked out, so the expected lines show the other flags alone:
        // a boolean appears as 100.
        std::snprintf(flags, sizeof(flags), "%x",
                      child.GetNode().metaFlags & ~kTransferMetaAlignBytes & ~kTransferMetaAnyChildAligns);
        lines.push_back(std::string(size_t(depth), ' ') + child.FieldName() + ":" + child.TypeName() + ":" + flags);
        DumpTree(child, depth + 1, lines);
    }
}

std::vector<std::string> BuildTree(ScriptingObjectPtr object)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    // The fields need a parent node. This root does not appear in the lines, because DumpTree
    // starts at its children.
    builder.BeginTransfer("Base", "Script", nullptr, 0);
    TransferManagedFieldsTypeTreeBuild(builder, object, ScriptingObjectGetClass(object), nullptr);
    builder.EndTransfer();
    std::vector<std::string> lines;
    DumpTree(TypeTreeCursor(&tree, 0), 0, lines);
    return lines;
}

// Reads the fields of target from the stored tree and data of source.
void ReadThroughTypeTree(ScriptingObjectPtr source, ScriptingObjectPtr target)
{
    // The classes of source and target may differ. The tree and the bytes both come from the
    // source, while the fields to fill come from the target.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.BeginTransfer("Base", "Script", nullptr, 0);
    TransferManagedFieldsTypeTreeBuild(builder, source, ScriptingObjectGetClass(source), nullptr);
    builder.EndTransfer();
    // The bytes must be written by the same object as the tree, because the tree is what tells the
    // reader where a field lies in them.
    const std::vector<uint8_t> bytes = WriteFields(source);
    BlockArrayCacheReader memory(bytes.data(), bytes.size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(tree.Root(), 0, bytes.size(), 0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(memory, 0, bytes.size());
    // The name and type must be those given to the root when the tree was built, or the reader
    // does not find it. The function returns void because a fatal assertion needs that.
    ASSERT_NE(reader.BeginTransfer("Base", "Script", nullptr, true), 0);
    TransferManagedFieldsTypeTreeRead(reader, target, ScriptingObjectGetClass(target), nullptr);
    reader.EndTransfer();
    EXPECT_FALSE(reader.IsCorrupt());
}

// Gives the field names in command order. A command without a name stands for a callback.
std::vector<std::string> CommandNames(const char* className, uint16_t kind)
{
    ScriptingClassPtr klass = GameClass(className);
    FieldBuildContext context{klass, klass, &GetCommonScriptingClasses(), 0, &GetBuiltinFieldCommandKind(kind)};
    FieldCommandList list;
    BuildFieldCommands(context, list, false, nullptr);
    std::vector<std::string> names;
    for (const FieldCommand& command : list.commands)
        names.push_back(command.arguments.name != nullptr ? command.arguments.name : "<callback>");
    return names;
}

// The example class: its stream-read list, byte stream and type tree.
TEST(ManagedFieldTest, ExampleClassGivesItsCommandsStreamAndTypeTree)
{
    ScriptingClassPtr klass = GameClass("FieldExample");
    ASSERT_NE(klass, nullptr);
    const FieldCommandKind& kind = GetBuiltinFieldCommandKind(kManagedBinaryRead);
    FieldBuildContext context{klass, klass, &GetCommonScriptingClasses(), 0, &kind};
    FieldCommandList list;
    BuildFieldCommands(context, list, false, nullptr);
    ASSERT_EQ(list.commands.Size(), 3u);
    EXPECT_EQ(list.commands[0].handler, kind.scalar(ManagedValueKind::SInt32));
    EXPECT_STREQ(list.commands[0].arguments.name, "count");
    // An array of a class is one command that runs the array and names the handler for its
    // elements.
    EXPECT_EQ(list.commands[1].handler, kind.arrayExecutor);
    EXPECT_EQ(list.commands[1].arguments.elementHandler, kind.nestedElement);
    // The list is flat: the commands for the elements follow the array's own command, and this
    // number says how many of them belong to it. Here that is the third command, label.
    EXPECT_EQ(list.commands[1].arguments.nestedCount, 1u);
    EXPECT_STREQ(list.commands[1].arguments.name, "items");
    EXPECT_EQ(list.commands[2].handler, kind.scalar(ManagedValueKind::String));
    EXPECT_STREQ(list.commands[2].arguments.name, "label");

    ScriptingObjectPtr source = NewGameObject("FieldExample");
    Call(source, "Fill");
    const std::vector<uint8_t> bytes = WriteFields(source);
    // Count 5, one item, then the label as its length 2, the letters a and b, and two zero bytes
    // that fill up to a multiple of four. Numbers start with their lowest byte.
    const std::vector<uint8_t> expected = {5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0};
    EXPECT_EQ(bytes, expected);
    ScriptingObjectPtr copy = NewGameObject("FieldExample");
    ReadFields(copy, bytes);
    EXPECT_EQ(CallText(copy, "Describe"), "5:0:1:ab");

    // An array appears as a node with an Array child that holds size and data. A string has the
    // same shape with char as its data.
    EXPECT_EQ(BuildTree(source),
              (std::vector<std::string>{"count:int:0", "items:Labelled:0", " Array:Array:0", "  size:int:0",
                                        "  data:Labelled:0", "   label:string:0", "    Array:Array:0",
                                        "     size:int:0", "     data:char:0"}));
}

// The reader guided by a stored tree: every field of its own layout, and
// what another layout lacks: plain arrays become empty, the rest is kept.
TEST(ManagedFieldTest, TypeTreeReadFindsFieldsByName)
{
    BehaviourTestWorld world;
    MonoBehaviour* behaviour = world.Add("SceneFields");
    ScriptingObjectPtr source = behaviour->GetInstance();
    Call(source, "Fill");
    MonoBehaviour* copy = world.Add("SceneFields");
    ReadThroughTypeTree(source, copy->GetInstance());
    EXPECT_EQ(CallText(copy->GetInstance(), "Describe"), CallText(source, "Describe"));

    MonoBehaviour* other = world.Add("SceneFields");
    Call(other->GetInstance(), "Fill");
    // FlagHolder has none of the fields of SceneFields, so everything in the target is missing
    // from the stored tree.
    ReadThroughTypeTree(NewGameObject("FlagHolder"), other->GetInstance());
    // The empty part after hello is the plain array, which became empty. The other parts are still
    // what Fill set.
    EXPECT_EQ(CallText(other->GetInstance(), "Describe"),
              "7|2.5|hello||x,y|4:deep:3|2:5:null|target|1:same|-1,0.5,9|2:3|11,44");
}

// Stored fields that end early (a class that gained fields since): what the
// data holds is read, a field the data ends in or before keeps its value,
// and the read stops at the end without the corruption message.
TEST(ManagedFieldTest, AStreamThatEndsEarlyLeavesTheFieldsAfterItsEnd)
{
    BehaviourTestWorld world;
    ScriptingObjectPtr source = world.Add("SceneFields")->GetInstance();
    Call(source, "Fill");
    // Copies raw bytes to the field's offset, so the type of the value must have the width of the
    // field: hence int32_t and a float literal at the calls.
    const auto set = [](ScriptingObjectPtr object, const char* name, const auto& value)
    {
        ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), name);
        ASSERT_NE(field, nullptr);
        std::memcpy(reinterpret_cast<uint8_t*>(object) + ScriptingFieldGetOffset(field), &value, sizeof(value));
    };
    set(source, "number", int32_t(99));
    set(source, "ratio", 8.5f);
    const std::vector<uint8_t> bytes = WriteFields(source);
    ScriptingObjectPtr target = world.Add("SceneFields")->GetInstance();
    Call(target, "Fill");
    // The state before the read. Both objects were filled alike, and then number and ratio were
    // changed in the source.
    const std::string filled = CallText(target, "Describe");
    LogCapture log;
    // The number whole, then two bytes of the ratio.
    BinaryReadTransfer reader(bytes.data(), 6, 0, kMemTempAlloc);
    // Has to be set before the read. The reader then treats the end of the data as expected and
    // stops quietly, and it does not mark itself as out of bounds.
    reader.GetCachedReader().SetShortReadsQuiet(true);
    TransferManagedFieldsBinaryRead(reader, target, ScriptingObjectGetClass(target), nullptr);
    EXPECT_TRUE(reader.GetCachedReader().IsStopped());
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    // At least the ratio; what counts and lengths would have asked for is unknown.
    EXPECT_GE(reader.GetCachedReader().GetShortfall(), 4u);
    // The first part comes from the stream and all that follows the first bar is unchanged, so
    // 7|2.5|hello becomes 99|2.5|hello. The 8.5 does not arrive, because only two of its four
    // bytes were there.
    EXPECT_EQ(CallText(target, "Describe"), "99" + filled.substr(filled.find('|')));
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

// A GUIStyle field is the style's record under the style's field names; it
// reads back into a new style, and a missing style is stored as a new one.
TEST(ManagedFieldTest, AGUIStyleFieldIsStoredAsItsStyleRecord)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(GameClass("StyleHolder"), "style");
    ASSERT_NE(field, nullptr);
    // Follows the holder's field to the managed style and from there through its slot to the
    // native record. The record still belongs to the style, so the test does not free it.
    const auto record = [field](ScriptingObjectPtr holder) -> const GUIStyleData*
    {
        ScriptingObjectPtr style =
            *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(holder) + ScriptingFieldGetOffset(field));
        void** slot = ManagedRecordSlot(style);
        return slot != nullptr ? static_cast<const GUIStyleData*>(*slot) : nullptr;
    };
    ScriptingObjectPtr source = NewGameObject("StyleHolder");
    Call(source, "Fill");
    const std::vector<std::string> tree = BuildTree(source);
    // These lines are a selection. They must occur in the tree, but other lines may stand between
    // them.
    for (const char* line : {"style:GUIStyle:0", " m_Name:string:0", " m_OnHover:GUIStyleState:0",
                             "  m_Background:PPtr<Texture2D>:0", "  m_TextColor:ColorRGBA:0", " m_Padding:RectOffset:0",
                             " m_Font:PPtr<Font>:0", " m_RichText:bool:0", " m_StretchHeight:bool:0"})
        EXPECT_NE(std::find(tree.begin(), tree.end(), line), tree.end()) << line;

    // The plain stream and the read through a stored tree must give the same record.
    for (bool throughTree : {false, true})
    {
        SCOPED_TRACE(throughTree);
        ScriptingObjectPtr copy = NewGameObject("StyleHolder");
        if (throughTree)
            ReadThroughTypeTree(source, copy);
        else
            ReadFields(copy, WriteFields(source));
        const GUIStyleData* read = record(copy);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_FontSize, 13);
        EXPECT_EQ(read->m_Alignment, 5);
        EXPECT_FLOAT_EQ(read->states[5].m_TextColor.b, 0.75f);
        EXPECT_EQ(read->Padding().m_Left, 1);
        EXPECT_EQ(read->Padding().m_Bottom, 4);
        EXPECT_TRUE(read->m_RichText);
        EXPECT_TRUE(read->m_StretchWidth);
    }

    // This holder is not filled, so its style is missing when it is written.
    ScriptingObjectPtr empty = NewGameObject("StyleHolder");
    ScriptingObjectPtr copy = NewGameObject("StyleHolder");
    ReadFields(copy, WriteFields(empty));
    const GUIStyleData* read = record(copy);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_FontSize, 0);
    // An opaque text colour shows that a new style was stored. A record of zeros would have an
    // alpha of 0.
    EXPECT_EQ(read->states[0].m_TextColor.a, 1.0f);
}

// A boolean is "UInt8" with 0x100 and one byte plus three; 5 bytes in an array take 4 + 5 + 3.
TEST(ManagedFieldTest, OneByteValuesAlignAfterThemselves)
{
    ScriptingObjectPtr flag = NewGameObject("FlagHolder");
    // One byte for the flag and three for the alignment.
    EXPECT_EQ(WriteFields(flag).size(), 4u);
    EXPECT_EQ(BuildTree(flag), (std::vector<std::string>{"flag:UInt8:100"}));

    ScriptingObjectPtr holder = NewGameObject("ByteHolder");
    ScriptingArrayPtr bytes = ScriptingArrayNew(SORVI_MONO.mono_get_byte_class(), 5);
    // The last argument is the element size in bytes, which the address of an element is computed
    // from.
    for (int i = 0; i < 5; ++i)
        *static_cast<uint8_t*>(ScriptingArrayElementPtr(bytes, i, 1)) = uint8_t(i + 1);
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(GameClass("ByteHolder"), "bytes");
    // The array is put into the field directly, since this test needs to set the bytes itself.
    StoreManagedReference(reinterpret_cast<uint8_t*>(holder) + ScriptingFieldGetOffset(field),
                          reinterpret_cast<ScriptingObjectPtr>(bytes));
    const std::vector<uint8_t> written = WriteFields(holder);
    EXPECT_EQ(written, (std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));

    // A null array is written as count 0 and read back as an empty array.
    ScriptingObjectPtr empty = NewGameObject("ByteHolder");
    EXPECT_EQ(WriteFields(empty).size(), 4u);
    // The object is read from its own output, so the field goes from null to an array of length 0.
    ReadFields(empty, WriteFields(empty));
    ScriptingArrayPtr read =
        *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<uint8_t*>(empty) + ScriptingFieldGetOffset(field));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ScriptingArrayLength(read), 0u);
}

// Big-endian data: numbers are reversed within their width, a Color32 keeps
// its bytes in stream order.
TEST(ManagedFieldTest, SwappedStreamsReverseNumbersButNotColourBytes)
{
    // Four bytes of number, four of colour, two of a short number and two of padding.
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40, 5, 6, 0, 0};
    ScriptingObjectPtr sample = NewGameObject("SwapSample");
    SwappedBinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemTempAlloc);
    TransferManagedFieldsBinaryReadSwapped(reader, sample, ScriptingObjectGetClass(sample), nullptr);
    // Describe prints the numbers in hex. Swapped, 1 2 3 4 is 0x01020304 and 5 6 is 0x0506; the
    // plain read below gives 0x04030201 and 0x0605. The colour values 16 and 64, the bytes 0x10
    // and 0x40, are the same in both.
    EXPECT_EQ(CallText(sample, "Describe"), "1020304|16,64|506");
    ScriptingObjectPtr plain = NewGameObject("SwapSample");
    ReadFields(plain, bytes);
    EXPECT_EQ(CallText(plain, "Describe"), "4030201|16,64|605");
}

// A stored count equal to the array's length reuses the array; another replaces it.
TEST(ManagedFieldTest, ReadingReusesAnArrayOfTheSameLength)
{
    ScriptingObjectPtr holder = NewGameObject("ByteHolder");
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(GameClass("ByteHolder"), "bytes");
    // A reference to the field itself, so it shows the current array after each read without
    // another lookup.
    auto& slot =
        *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<uint8_t*>(holder) + ScriptingFieldGetOffset(field));
    ScriptingArrayPtr original = ScriptingArrayNew(SORVI_MONO.mono_get_byte_class(), 2);
    StoreManagedReference(&slot, reinterpret_cast<ScriptingObjectPtr>(original));
    ReadFields(holder, {2, 0, 0, 0, 7, 8, 0, 0});
    EXPECT_EQ(slot, original);
    // The second stored byte arrived in the original array, so the array was kept and its elements
    // were overwritten.
    EXPECT_EQ(*static_cast<uint8_t*>(ScriptingArrayElementPtr(slot, 1, 1)), 8);
    // A count of 3 does not fit the array of 2, so a new array takes its place.
    ReadFields(holder, {3, 0, 0, 0, 7, 8, 9, 0});
    EXPECT_NE(slot, original);
    EXPECT_EQ(ScriptingArrayLength(slot), 3u);
}

// A stored count that is negative or larger than the data is refused before
// any managed array is sized.
TEST(ManagedFieldTest, ImplausibleStreamCountsAreRefused)
{
    // One count is negative, and the other claims far more elements than the four bytes that carry
    // it could be followed by.
    for (int32_t count : {-1, 1000000})
    {
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &count, 4);
        ScriptingObjectPtr example = NewGameObject("FieldExample");
        // The 7 fills the field count, so the bad number stands where the length of items is
        // expected. This covers an array of a class, and the holder below covers an array of
        // bytes.
        ReadFields(example, std::vector<uint8_t>{7, 0, 0, 0, bytes[0], bytes[1], bytes[2], bytes[3]});
        ScriptingObjectPtr holder = NewGameObject("ByteHolder");
        ReadFields(holder, bytes);
        ScriptingFieldPtr field = ScriptingClassGetFieldFromName(GameClass("ByteHolder"), "bytes");
        ScriptingArrayPtr read =
            *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<uint8_t*>(holder) + ScriptingFieldGetOffset(field));
        // The refused count leaves an empty array, not a null one.
        EXPECT_EQ(ScriptingArrayLength(read), 0u) << count;
    }
}

TEST(ManagedFieldTest, FilterKeepsPublicMarkedAndBaseFieldsInOrder)
{
    // The field of the base class comes before those of the class itself.
    EXPECT_EQ(CommandNames("FilterSample", kManagedBinaryWrite),
              (std::vector<std::string>{"baseField", "visible", "marked", "self", "nested", "value", "privateHolder",
                                        "kept"}));
    // Only the reference remains for the remap.
    EXPECT_EQ(CommandNames("FilterSample", kManagedRemap), (std::vector<std::string>{"self"}));
}

// Returns the field in place, so a caller can compare it or store through its address. The name
// must be that of a reference field in the object's own class.
ScriptingObjectPtr& ReferenceField(ScriptingObjectPtr object, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), name);
    return *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(object) + ScriptingFieldGetOffset(field));
}

// Swaps one instance ID for another and passes the rest through unchanged.
struct ReplaceID : GenerateIDFunctor
{
    int32_t from = 0;
    int32_t to = 0;
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags) override
    {
        // Noted before the swap, so seen lists the references as the remap found them.
        seen.push_back(oldInstanceID);
        return oldInstanceID == from ? to : oldInstanceID;
    }
};

// The remap offers each reference and stores the new one only when it writes back.
TEST(ManagedFieldTest, RemapReplacesReferencesWhenWritingBack)
{
    BehaviourTestWorld world;
    MonoBehaviour* holder = world.Add("FilterSample");
    MonoBehaviour* first = world.Add("FilterSample");
    MonoBehaviour* second = world.Add("FilterSample");
    ScriptingObjectPtr object = holder->GetInstance();
    StoreManagedReference(&ReferenceField(object, "self"), first->GetInstance());
    ReplaceID functor;
    functor.from = first->GetInstanceID();
    functor.to = second->GetInstanceID();
    // The pass without writing back comes first and must leave the field on the first object. The
    // second pass then stores the replacement.
    for (bool writeBack : {false, true})
    {
        RemapTransfer remap(functor, 0, writeBack);
        TransferManagedFieldsRemap(remap, object, ScriptingObjectGetClass(object), nullptr);
        EXPECT_EQ(ReferenceField(object, "self"), (writeBack ? second : first)->GetInstance());
    }
    // The first object's ID appears twice, which confirms that the first pass asked about the
    // reference without changing it.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{first->GetInstanceID(), first->GetInstanceID()}));
}

// A reference read from data is stored only when its class derives from the field's.
TEST(ManagedFieldTest, ReferencesOfAnotherClassReadAsNull)
{
    BehaviourTestWorld world;
    MonoBehaviour* holder = world.Add("FilterSample");
    MonoBehaviour* fitting = world.Add("FilterSample");
    MonoBehaviour* other = world.Add("FlagHolder");
    ScriptingObjectPtr object = holder->GetInstance();
    // The fitting target goes first, so the field is set when the other class is tried. The null
    // then has to be stored by the read and cannot be left over from the start.
    for (MonoBehaviour* target : {fitting, other})
    {
        // In JSON a reference is an object with the instance ID in m_FileID and a zero m_PathID.
        const std::string text =
            "{\"self\":{\"m_FileID\":" + std::to_string(target->GetInstanceID()) + ",\"m_PathID\":0}}";
        String error;
        ASSERT_TRUE(JsonOverwriteObject(text.c_str(), object, error, 0));
        EXPECT_EQ(ReferenceField(object, "self"), target == fitting ? fitting->GetInstance() : nullptr);
    }
}

TEST(ManagedFieldTest, DepthLimitWarnsOncePerBuild)
{
    ScriptingClassPtr klass = GameClass("DepthRoot");
    const std::string prefix = "Serialization depth limit 7 exceeded at 'GameCode::Depth8.next'.";
    // Counts the messages that begin with the prefix. The hierarchy that follows it is checked
    // separately.
    auto warnings = [&](LogCapture& capture)
    {
        int count = 0;
        for (const std::string& message : capture.Messages())
            count += message.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    };
    {
        LogCapture capture;
        // Passed by reference and set by the build. The set holds lists for several transfer
        // kinds, yet the warning appears once.
        bool warned = false;
        ScriptCommandSet* set = BuildScriptCommandSet(klass, warned);
        EXPECT_TRUE(warned);
        EXPECT_EQ(warnings(capture), 1);
        const std::string message = capture.Messages().front();
        // The hierarchy runs from the field that went too deep, at 8, back to the root at 0.
        EXPECT_NE(message.find("Serialization hierarchy:\n8: GameCode::Depth8.next\n7: GameCode::Depth7.next\n"),
                  std::string::npos);
        EXPECT_NE(message.find("1: GameCode::Depth1.next\n0: GameCode::DepthRoot.next\n"), std::string::npos);
        // The caller owns a set it has built and has to destroy it.
        DestroyScriptCommandSet(set);
    }
    LogCapture capture;
    // A single list, built without a set, warns once as well.
    std::vector<std::string> names = CommandNames("DepthRoot", kManagedBinaryWrite);
    EXPECT_EQ(warnings(capture), 1);
    // Depth 8 keeps its plain field and drops its class and array fields.
    EXPECT_EQ(names.back(), "leaf");
    // Eight next fields, from DepthRoot to Depth7, and the leaf of Depth8 make 9.
    EXPECT_EQ(names.size(), 9u);
}

// The set holds the built-in kinds in their order, then the extensions' kinds.
TEST(ManagedFieldTest, CommandSetsTakeTheJsonKindsFromTheirExtensions)
{
    // The extensions must be registered before the set is built, since they add their lists during
    // the build.
    RegisterFieldCommandExtension(&AddJsonReadCommandSet);
    RegisterFieldCommandExtension(&AddJsonWriteCommandSet);
    bool warned = false;
    ScriptCommandSet* set = BuildScriptCommandSet(GameClass("FieldExample"), warned);
    // Removed straight after the build, so the sets of later tests hold the built-in kinds alone.
    // The set already built keeps its entries.
    UnregisterFieldCommandExtension(&AddJsonReadCommandSet);
    UnregisterFieldCommandExtension(&AddJsonWriteCommandSet);
    std::vector<uint16_t> kinds;
    for (uint32_t i = 0; i < set->count; ++i)
        kinds.push_back(set->entries[i].kind);
    // The last two entries come from the extensions, and the five before them are built in.
    EXPECT_EQ(kinds, (std::vector<uint16_t>{1, 3, 6, 263, 5, 9, 8}));
    ASSERT_NE(FindCommandSetEntry(*set, kManagedJSONRead), nullptr);
    EXPECT_EQ(FindCommandSetEntry(*set, kManagedJSONRead)->Size(), 3u);
    // The remap keeps nothing of a class without references.
    EXPECT_TRUE(FindCommandSetEntry(*set, kManagedRemap)->Empty());
    // A kind that is not in the set is found as null. The swapped read is such a kind even though
    // a reader for it exists.
    EXPECT_EQ(FindCommandSetEntry(*set, kManagedBinaryReadSwapped), nullptr);
    DestroyScriptCommandSet(set);
    // Without the extensions the set falls back to the five built-in kinds.
    set = BuildScriptCommandSet(GameClass("FieldExample"), warned);
    EXPECT_EQ(set->count, 5u);
    DestroyScriptCommandSet(set);
}

// Two threads building one class's set: one set survives and both use a complete list.
TEST(ManagedFieldConcurrencyTest, RacingBuildsPublishOneSet)
{
    ScriptingClassPtr klass = GameClass("FieldExample");
    // A fresh cache, so no list has been published before the two threads meet.
    MonoScriptCache cache;
    cache.klass = klass;
    const DynamicArray<FieldCommand>* lists[2] = {};
    std::thread other(
        [&]
        {
            // A thread that the runtime did not start must be attached to it before it touches
            // managed classes.
            AttachScriptingThreadIfNeeded(ScriptingRootDomainGet());
            bool warned = false;
            // Each thread has its own warning flag and its own place in the array, so the test
            // itself needs no lock.
            lists[1] = GetCachedFieldCommands(&cache, kManagedBinaryWrite, warned);
        });
    bool warned = false;
    lists[0] = GetCachedFieldCommands(&cache, kManagedBinaryWrite, warned);
    // The other thread's result may be read only after the join.
    other.join();
    ASSERT_NE(lists[0], nullptr);
    // The same address means that both threads ended up with one published list, whichever of them
    // built it.
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_EQ(lists[0]->Size(), 3u);
}

TEST(ManagedFieldTest, CallbacksRunAroundTheirOwnFields)
{
    BehaviourTestWorld world;
    ScriptingObjectPtr root = NewGameObject("CallbackRoot");
    // The record is shared with the managed side, so it is emptied before each part of the test.
    RecordedCalls().clear();
    String error;
    ASSERT_TRUE(JsonOverwriteObject("{\"value\":3,\"child\":{\"value\":4}}", root, error, 0));
    // The child is complete before the root is, so its callback runs first. The numbers 4 and 3
    // show that the fields had been read when the callbacks ran.
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"child.after:4", "root.after:3"}));
    RecordedCalls().clear();
    String text;
    ObjectToJson(root, text, false, 0);
    // On writing, the order is reversed: the root prepares itself before its child is visited.
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"root.before", "child.before"}));
    RecordedCalls().clear();
    BuildTree(root);
    // Building a type tree describes the fields and runs no callbacks.
    EXPECT_TRUE(RecordedCalls().empty());
}

// ---- JSON ---------------------------------------------------------------------------------

std::string FromJson(const char* text)
{
    String error;
    // Makes a new object for each text, so a value that is missing from the text shows what a new
    // object holds.
    ScriptingObjectPtr object = JsonToNewObject(text, GameClass("JsonSample"), error, 0);
    EXPECT_NE(object, nullptr) << error.CStr();
    return object != nullptr ? CallText(object, "Describe") : std::string();
}

// Returns the part at an index counted from 0, where bars separate the parts. In "1|0|1|1,2,3"
// index 3 skips three bars and gives "1,2,3". The last part has no bar behind it, and substr then
// cuts the oversized length to the end of the text. The index must be that of an existing part.
std::string Member(const std::string& describe, int index)
{
    size_t start = 0;
    for (int i = 0; i < index; ++i)
        start = describe.find('|', start) + 1;
    return describe.substr(start, describe.find('|', start) - start);
}

TEST(ManagedFieldJsonTest, ReadingConvertsAndKeepsWhatIsMissing)
{
    const std::string untouched = FromJson("{}");
    EXPECT_EQ(Member(untouched, 0), "1"); // a keeps its initialiser
    EXPECT_EQ(Member(untouched, 1), "0"); // float array: missing becomes empty
    EXPECT_EQ(Member(untouched, 2), "1"); // string array kept
    EXPECT_EQ(Member(untouched, 3), "1,2,3");
    // The object names y alone, so x and z keep 1 and 3.
    EXPECT_EQ(Member(FromJson("{\"v\":{\"y\":5}}"), 3), "1,5,3");
    // Without a version the mask is read as the older form: 32 is 0x20, and the upper 16 bits are
    // set as well. With version 2 in the next line, the bits are taken as they are.
    EXPECT_EQ(Member(FromJson("{\"mask\":{\"m_Bits\":32}}"), 4), "FFFF0020");
    EXPECT_EQ(Member(FromJson("{\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":32}}"), 4), "20");
    const std::string converted = FromJson("{\"i\":3.99,\"flag\":\"true\",\"text\":1.5,\"small\":1}");
    EXPECT_EQ(Member(converted, 5), "3");
    // The text "true" does not turn a C# bool on, whereas the JSON value true does, as checked
    // below.
    EXPECT_EQ(Member(converted, 6), "False");
    EXPECT_EQ(Member(converted, 7), "1.500000");
    EXPECT_EQ(Member(converted, 8), "1");
    EXPECT_EQ(Member(FromJson("{\"flag\":true}"), 6), "True");
    EXPECT_EQ(Member(FromJson("{\"gradient\":{\"m_Mode\":1}}"), 10), "1");
    // The key has no version and no slopes, and it is still read as one key.
    EXPECT_EQ(Member(FromJson("{\"curve\":{\"m_Curve\":[{\"time\":0,\"value\":1}]}}"), 9), "1");
    // A curve written and read back keeps its keys, each with its version.
    String error;
    ScriptingObjectPtr scene = NewGameObject("SceneFields");
    ScriptingFieldPtr curveField = ScriptingClassGetFieldFromName(GameClass("SceneFields"), "curve");
    ASSERT_TRUE(JsonOverwriteObject("{\"curve\":{\"m_Curve\":[{\"time\":0,\"value\":1},{\"time\":1,\"value\":3}]}}",
                                    scene, error, 0));
    // The curve must exist before it is written, since a null curve would be written with an empty
    // key list and give a misleading failure below.
    ASSERT_NE(
        *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(scene) + ScriptingFieldGetOffset(curveField)),
        nullptr);
    String written;
    ObjectToJson(scene, written, false, 0);
    EXPECT_NE(std::string(written.CStr())
                  .find("\"m_Curve\":[{\"serializedVersion\":\"2\",\"time\":0.0,\"value\":1.0,\"inSlope\":0.0,"
                        "\"outSlope\":0.0},{\"serializedVersion\":\"2\",\"time\":1.0,\"value\":3.0"),
              std::string::npos)
        << written.CStr();
    const std::string nested = FromJson("{\"inner\":{\"a\":4,\"b\":\"x\"},\"inners\":[{\"a\":7},null]}");
    // A nested object takes both of its fields from the text.
    EXPECT_EQ(Member(nested, 11), "4:x");
    // The null element still counts, so the array has two elements, and the first one holds 7.
    EXPECT_EQ(Member(nested, 12), "2:7");
}

TEST(ManagedFieldJsonTest, WritingGivesTheSpecifiedText)
{
    // Must stand before the first write, because the message about the enum field is logged while
    // the object is written.
    LogCapture capture;
    ScriptingObjectPtr sample = NewGameObject("JsonSample");
    String text;
    ObjectToJson(sample, text, false, 0);
    const std::string json = text.CStr();
    EXPECT_NE(json.find("\"f\":0.10000000149011612"), std::string::npos) << json;
    // The curve is null in the object, but the text holds the values of a default curve without
    // keys.
    EXPECT_NE(json.find("\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[],\"m_PreInfinity\":2,"
                        "\"m_PostInfinity\":2,\"m_RotationOrder\":4}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"small\":2"), std::string::npos);
    // A field with an enum type that is not supported is left out of the text, and the message
    // checked below names it.
    EXPECT_EQ(json.find("\"wide\""), std::string::npos);
    // A null reference is written as an object with two zeros.
    EXPECT_NE(json.find("\"target\":{\"m_FileID\":0,\"m_PathID\":0}"), std::string::npos) << json;
    EXPECT_EQ(capture.Count("Unsupported enum type 'GameCode.Wide' used for field 'wide' in class 'JsonSample'"), 1u);
    // The null curve stays null; a null nested object gets a default instance.
    EXPECT_EQ(Member(CallText(sample, "Describe"), 9), "null");
    EXPECT_EQ(Member(CallText(sample, "Describe"), 11), "0:");
    String pretty;
    ObjectToJson(sample, pretty, true, 0);
    // The first 13 characters are the brace, the newline, four spaces and the seven characters of
    // the first member with its comma.
    EXPECT_EQ(std::string(pretty.CStr()).compare(0, 13, "{\n    \"a\": 1,"), 0) << pretty.CStr();
}

TEST(ManagedFieldJsonTest, BadTextLeavesNothingAndSaysWhy)
{
    // The messages are the same as those the transfer's own reader gives for these texts.
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "JSON parse error: The document is empty."},
        {"[1]", "JSON must represent an object type."},
        {"{}{}", "JSON parse error: The document root must not follow by other values."},
    };
    for (const Case& c : cases)
    {
        String error;
        // No object is returned for a refused text, and the reason is in the error string, which
        // is new for each case.
        EXPECT_EQ(JsonToNewObject(c.text, GameClass("JsonSample"), error, 0), nullptr);
        EXPECT_STREQ(error.CStr(), c.error);
    }
}

TEST(ManagedFieldJsonTest, ScriptApiConvertsThroughTheBindings)
{
    // The method is static and takes no arguments. It does its conversions in C#, so this covers
    // the path a script takes.
    ManagedCall call(FindScriptingMethod(GameClass("JsonSample"), "ThroughUtility", 0, kScriptingMethodStaticOnly));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    ASSERT_EQ(exception, nullptr);
    // The parts are joined by colons. The last one is the message for a text whose root is not an
    // object, which shows that the native error text reaches the script.
    EXPECT_STREQ(
        ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr(),
        "9:4:t:{\"a\":2,\"b\":\"\",\"v\":{\"x\":0.0,\"y\":0.0,\"z\":0.0}}:JSON must represent an object type.");
}
} // namespace
