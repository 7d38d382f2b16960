/*
 * Exercises shader objects from source text up to lookup by name. A ShaderText is built into a
 * description and compressed program blobs, written as object data and read into a Shader;
 * OnCreatedOrLoaded then turns that into the ParsedShader form whose subshaders, passes and
 * fallbacks are checked. The base fixture installs a null graphics device and destroys the objects
 * registered with it, and a derived one adds a ScriptMapper so that shaders can find one another
 * by name. Checks on the raw description or blob must come before awake, which leaves the shader
 * holding neither.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Shaders/Tests/ProgramTestDevice.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderProgramBlob.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"
#include "Tools/SerializedFile/TypeTreeDataWalker.h"
#include "Tools/Shaders/ShaderWriter.h"

namespace
{
// Takes the record by value, so callers can pass a const description and the transfer works on a
// copy. Two records with equal bytes agree in each field the transfer visits, which is how the
// round-trip tests compare them.
template <class T> std::vector<uint8_t> WriteRecord(T record)
{
    // The inner block ends the transfer's lifetime before the bytes are copied out of the buffer.
    DynamicArray<uint8_t> buffer(kMemSerialization);
    {
        BinaryWriteTransfer transfer(buffer, 0);
        transfer.Transfer(record, "record");
    }
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// Inverse of WriteRecord for native byte order. It does not check that the input was used up, so
// callers compare sizes themselves.
template <class T> T ReadRecord(const std::vector<uint8_t>& bytes)
{
    T record;
    BinaryReadTransfer transfer(bytes.data(), bytes.size(), 0, kMemShader);
    transfer.Transfer(record, "record");
    return record;
}

// A shader text that fills every record: properties of each type, two
// subshaders with tags, a pass with full state, variants of several stages
// with every kind of parameter, a use-pass and a grab pass.
ShaderText FullShaderText()
{
    ShaderText text;
    text.name = "Test/Full";
    text.fallback = "Test/Missing";
    text.dependencies = {{"BaseMapShader", "Test/Other"}};
    text.properties = {MakeShaderProperty("_Color", kSerializedPropColor, 1, 0.5f, 0.25f, 1),
                       MakeShaderProperty("_Scale", kSerializedPropRange, 2),
                       MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "bump", 2),
                       MakeShaderProperty("_Odd", 5, 3)};
    text.properties[0].m_Attributes.push_back(String("HDR"));
    ShaderSubShaderText sub;
    sub.lod = 200;
    sub.tags = {{"RenderType", "Opaque"}, {"Queue", "Geometry"}};
    ShaderPassText pass;
    pass.state.m_Name = String("FORWARD");
    pass.state.m_Tags.Add("LightMode", "ForwardBase");
    pass.state.zWrite.val = 0;
    pass.state.culling.name.Init("_Cull");
    pass.state.fogColor.y.name.Init("_FogY");
    // One field of one blend entry is changed. The round-trip test then reads entry 3 as 7 and the
    // untouched entry 4 with its default source blend of 1, which shows that the entries are not
    // mixed up.
    pass.state.rtBlend[3].colMask.val = 7;
    pass.state.lighting = true;
    pass.state.gpuProgramID = 12;
    ShaderVariantText variant;
    variant.keywords = {"FOG_EXP"};
    // The first number of a pair is the source, the second the target. Sources 0, 3 and 2 are out
    // of order on purpose of coverage: they must give the source mask 0b1101 whatever the order of
    // binding.
    variant.channels = {{0, 0}, {3, 12}, {2, 1}};
    variant.parameters = {{"_Color", 0, 1, 4, false, 0, 0}, {"sorvi_MatrixVP", 0, 4, 4, true, 0, 16}};
    variant.constantBuffers = {{"PerDraw", 64, {{"_Tint", 0, 1, 4, false, 2, 0}, {"_M", 0, 4, 4, true, 0, 32}}}};
    // A binding is a name, a kind, an index and an extra value. Kinds 0 to 3 end up as texture,
    // constant buffer, buffer and UAV parameters; kind 9 matches none of these. For the texture
    // the extra value packs two bytes: 0x0102 is read back as sampler index 1 and dimension 2.
    variant.bindings = {
        {"_MainTex", 0, 0, 0x0102}, {"PerDraw", 1, 1, 0}, {"_Buf", 2, 3, 0}, {"_Out", 3, 1, 5}, {"_Ignored", 9, 0, 0}};
    for (uint32_t platform : text.platforms)
        variant.programs[platform] = ShaderProgramText{2, "void main() {}\n"};
    pass.stages[kShaderStageVertex].push_back(variant);
    // The vertex stage already holds its own copy of the variant, so this changes the keywords of
    // the fragment and hull variants and leaves FOG_EXP on the vertex one.
    variant.keywords = {"SPOT", "_EMISSION", "A_NEW_KEYWORD"};
    pass.stages[kShaderStageFragment].push_back(variant);
    pass.stages[kShaderStageHull].push_back(variant);
    sub.passes.push_back(pass);
    ShaderPassText use;
    use.type = kSerializedPassUse;
    use.useName = "Test/Other/SHADOWCASTER";
    sub.passes.push_back(use);
    ShaderPassText grab;
    grab.type = kSerializedPassGrab;
    grab.grabName = "GRAB";
    grab.grabTextureName = "_GrabTexture";
    grab.grabTags = {{"LightMode", "Always"}};
    sub.passes.push_back(grab);
    // The same subshader is stored twice, so tests that edit passes must do so in both entries.
    text.subShaders = {sub, sub};
    return text;
}

// Base fixture: keeps a null device installed for the length of a test and owns the objects listed
// in its vector. An object made without NewShader has to be pushed there by hand, or nothing here
// destroys it.
class ShaderAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        device = CreateNullGfxDevice();
        SetRealGfxDevice(device);
        SetGfxDeviceForThread(device);
    }
    void TearDown() override
    {
        // Order matters: objects are destroyed while the device they were loaded under is still
        // installed, and the device is deleted last, after both the thread's pointer and the real
        // device pointer have been cleared.
        for (Object* o : objects)
            DestroyObjectInstance(o);
        GlobalManagerSlots::SetManager(kScriptMapperSlot, nullptr);
        SetGfxDeviceForThread(nullptr);
        SetRealGfxDevice(nullptr);
        DeleteGfxDevice(device);
    }
    Shader* NewShader()
    {
        Shader* shader = Object::Produce<Shader>();
        objects.push_back(shader);
        return shader;
    }
    // A shader read from the object data our writer produced.
    Shader* LoadShader(const ShaderText& text, bool bigEndian = false)
    {
        // Loading stops after the read. The description and the blob are still in the shader at
        // that point, and a test that wants the parsed form calls OnCreatedOrLoaded itself.
        Shader* shader = NewShader();
        std::vector<uint8_t> data = WriteShaderObjectData(BuildShader(text), text.name);
        if (!bigEndian)
        {
            DynamicArray<uint8_t> buffer(kMemSerialization);
            buffer.Assign(data.data(), data.size());
            EXPECT_TRUE(ReadObjectFromBuffer(*shader, buffer, 0));
            return shader;
        }
        // The big-endian path needs the type tree to know the width of each value it swaps. The
        // tree is generated from the shader class, the data is swapped in place, and the swapped
        // reader must then restore the native values.
        TypeTree tree(kMemTypeTree);
        GenerateTypeTree(*shader, tree, 0);
        EXPECT_TRUE(SwapObjectDataToBigEndian(data, tree));
        SwappedBinaryReadTransfer transfer(data.data(), data.size(), 0, kMemShader);
        shader->TransferBinaryReadSwapped(transfer);
        // Ending exactly at the end of the data shows that the reader and the writer agree on the
        // layout, padding included; a field missed on one side would leave the position off.
        EXPECT_EQ(transfer.GetPosition(), data.size());
        return shader;
    }
    GfxDevice* device = nullptr;
    // Owned by the fixture and destroyed in TearDown. A test that destroys an object early must
    // remove it from here first.
    std::vector<Object*> objects;
};

TEST_F(ShaderAssetTest, EveryRecordRoundTripsInBinaryAndSwappedForm)
{
    const BuiltShader built = BuildShader(FullShaderText());
    const std::vector<uint8_t> expected = WriteRecord(built.description);
    for (bool bigEndian : {false, true})
    {
        Shader* shader = LoadShader(FullShaderText(), bigEndian);
        ASSERT_NE(shader->GetDescription(), nullptr);
        // Comparing serialized bytes covers the whole description at once; the checks further down
        // name single fields so that a failure is easier to place.
        EXPECT_EQ(WriteRecord(*shader->GetDescription()), expected) << bigEndian;
        // The blob for entry 0 is expected because the null device picks the first platform in the
        // list. It is compared with the uncompressed form, so the read has also decompressed it.
        EXPECT_EQ(shader->GetProgramBlob().Size(), built.blobs[0].size());
        EXPECT_EQ(memcmp(shader->GetProgramBlob().Data(), built.blobs[0].data(), built.blobs[0].size()), 0);

        const SerializedShader& d = *shader->GetDescription();
        ASSERT_EQ(d.m_SubShaders.size(), 2u);
        const SerializedPass& pass = d.m_SubShaders[0].m_Passes[0];
        EXPECT_STREQ(pass.m_State.culling.name.GetName(), "_Cull");
        // The x component was given no name and comes back with index 0, while y carries the name
        // set in the text.
        EXPECT_EQ(pass.m_State.fogColor.x.name.index, 0);
        EXPECT_STREQ(pass.m_State.fogColor.y.name.GetName(), "_FogY");
        EXPECT_EQ(pass.m_State.rtBlend[3].colMask.val, 7.0f);
        EXPECT_EQ(pass.m_State.rtBlend[4].srcBlend.val, 1.0f);
        EXPECT_STREQ(d.m_SubShaders[0].m_Passes[1].m_UseName.CStr(), "Test/Other/SHADOWCASTER");
        EXPECT_STREQ(d.m_SubShaders[0].m_Passes[2].m_TextureName.CStr(), "_GrabTexture");
        // The keyword indices came back as bits; the hull stage is in the mask too.
        const SerializedSubProgram& fragment = pass.programs[kShaderStageFragment].m_SubPrograms[0];
        // The fragment variant has three keywords. Two of them have the fixed bits 0 and 19, and
        // the third gets its bit from the registry, so the test asks the registry instead of
        // assuming a number.
        EXPECT_EQ(fragment.m_KeywordIndices.Size(), 3u);
        EXPECT_TRUE(fragment.m_Keywords.Test(0));
        EXPECT_TRUE(fragment.m_Keywords.Test(19));
        EXPECT_TRUE(fragment.m_Keywords.Test(KeywordRegistry::GetOrCreate("A_NEW_KEYWORD")));
        EXPECT_EQ(pass.programs[kShaderStageHull].m_SubPrograms.size(), 1u);
    }
}

// Reads the same data through a type tree instead of the fixed binary layout. Both paths must
// produce the same record bytes, so a field added to one and not the other shows up here.
TEST_F(ShaderAssetTest, TypeTreeReadGivesTheSameRecords)
{
    const BuiltShader built = BuildShader(FullShaderText());
    const std::vector<uint8_t> data = WriteShaderObjectData(built, "Test/Full");
    Shader* shader = NewShader();
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*shader, tree, 0);
    // The cache reader is built on the local byte vector, which stays alive and unchanged for the
    // whole read.
    BlockArrayCacheReader cache(data.data(), data.size());
    TypeTreeReadTransfer reader;
    // The reader first gets the tree and the data size, then its cached reader is pointed at the
    // bytes; both are in place before the shader starts its transfer.
    reader.SetupReadTypeTree(tree.Root(), 0, data.size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.size());
    shader->TransferTypeTreeRead(reader);
    EXPECT_FALSE(reader.IsCorrupt());
    ASSERT_NE(shader->GetDescription(), nullptr);
    EXPECT_EQ(WriteRecord(*shader->GetDescription()), WriteRecord(built.description));
    EXPECT_EQ(shader->GetProgramBlob().Size(), built.blobs[0].size());
}

TEST_F(ShaderAssetTest, TheWriterAddsShadersToSerializedFiles)
{
    SerializedFileWriter writer;
    const ShaderText text = MakeSimpleShaderText("Test/Simple", "v", "f");
    SerializedFileWriter::ObjectEntry& entry = AddShaderObject(writer, text, 5);
    EXPECT_EQ(entry.localID, 5);
    EXPECT_EQ(writer.GetType(entry.typeIndex).classID, Shader::kClassID);
    ASSERT_NE(writer.GetType(entry.typeIndex).tree, nullptr);
    // The entry's bytes must equal those of a direct write. That lets the rest of the test load
    // the shader with LoadShader and still speak for what was put in the file.
    EXPECT_EQ(entry.data, WriteShaderObjectData(BuildShader(text), text.name));
    Shader* shader = LoadShader(text);
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_TRUE(shader->IsSupported());
    const SerializedPass& pass = shader->GetParsedForm()->GetDescription().m_SubShaders[0].m_Passes[0];
    // The mask has one bit per stage: 6 is bits 1 and 2, set by the vertex and fragment programs
    // of the simple text. A pass with a further stage would have a larger mask.
    EXPECT_EQ(pass.m_ProgramMask, 6u);
    const SerializedSubProgram& fragment = pass.programs[kShaderStageFragment].m_SubPrograms[0];
    EXPECT_EQ(std::string(fragment.m_Code.begin(), fragment.m_Code.end()), "f");
}

TEST_F(ShaderAssetTest, AVersionOneStateFillsTheFirstBlendEntry)
{
    // The old layout: one set of blend fields directly in the state; the
    // fields it lacks keep their defaults.
    TypeTreeBuilder tree("SerializedShaderState");
    // Version 1 in the tree is what sends the state's transfer down the old path. The tree lists
    // just a name, two blend fields and the fog mode, so the remaining fields have nothing to
    // read.
    tree.Version(1).String("m_Name");
    for (const char* field : {"srcBlend", "colMask"})
        tree.Begin(field, "SerializedShaderFloatValue").Field("val", "float", 4).String("name").End();
    tree.Field("fogMode", "int", 4);
    // Values are written by hand in the order of the tree: the name, then 5 with the name
    // _SrcBlend, then 3 with an empty name, then the fog mode 2. Changing the order here without
    // changing the tree would shift the values that follow.
    ByteWriter data;
    data.WriteAlignedString("OLD");
    data.WriteFloat(5.0f);
    data.WriteAlignedString("_SrcBlend");
    data.WriteFloat(3.0f);
    data.WriteAlignedString("");
    data.WriteI32(2);
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    SerializedShaderState state;
    // Transfer on the state visits its members only, so the root node has to be opened around it
    // and closed again afterwards. A result of 0 would mean that the root did not match.
    ASSERT_NE(reader.BeginTransfer("Base", "SerializedShaderState", nullptr, true), 0);
    state.Transfer(reader);
    reader.EndTransfer();
    EXPECT_STREQ(state.m_Name.CStr(), "OLD");
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_STREQ(state.rtBlend[0].srcBlend.name.GetName(), "_SrcBlend");
    EXPECT_EQ(state.rtBlend[0].colMask.val, 3.0f);
    // The destination blend is missing from the old tree and stays at its default of 0, although
    // it belongs to the entry that was filled.
    EXPECT_EQ(state.rtBlend[0].destBlend.val, 0.0f);
    // Entries after the first get nothing from the old layout. They keep source blend 1 and color
    // mask 15, not the 5 and 3 that were read into entry 0.
    EXPECT_EQ(state.rtBlend[1].srcBlend.val, 1.0f);
    EXPECT_EQ(state.rtBlend[7].colMask.val, 15.0f);
    EXPECT_EQ(state.fogMode, 2);
    EXPECT_EQ(state.gpuProgramID, -1);
}

TEST_F(ShaderAssetTest, SubProgramPaddingAndNameResolution)
{
    // Three channels: 6 bytes and 2 of padding before the source mask.
    SerializedSubProgram variant;
    variant.m_BlobIndex = 7;
    variant.m_Channels.Bind(0, 0);
    variant.m_Channels.Bind(1, 12);
    variant.m_Channels.Bind(2, 13);
    variant.m_ShaderHardwareTier = 1;
    variant.m_GpuProgramType = 25;
    // One to three keywords move the two bytes behind them through different alignments. With 1
    // the bytes end at 28 and need no padding, with 2 they end at 30 and get two bytes, with 3
    // they end at 32 and again need none.
    for (int keywords : {1, 2, 3})
    {
        variant.m_KeywordIndices.Clear();
        for (int k = 0; k < keywords; ++k)
            variant.m_KeywordIndices.PushBack(static_cast<uint16_t>(k + 1));
        const std::vector<uint8_t> bytes = WriteRecord(variant);
        // The blob index takes bytes 0 to 3 and the channel count 4 to 7. Three channels of two
        // bytes fill 8 to 13, so 14 and 15 must be zero padding and the source mask starts at 16.
        EXPECT_EQ(bytes[4 + 4 + 6], 0);
        EXPECT_EQ(bytes[4 + 4 + 7], 0);
        int32_t sourceMap;
        memcpy(&sourceMap, &bytes[16], 4);
        // Sources 0, 1 and 2 set the three lowest bits: 1 + 2 + 4 = 7. The targets 12 and 13 play
        // no part in the mask.
        EXPECT_EQ(sourceMap, 7);
        // Past the mask at 16 come the keyword count at 20 and the keywords at 24, two bytes each.
        // With 3 keywords the tier byte is at 30 and the program type at 31, with no padding
        // between the keywords and the tier.
        const size_t tier = 20 + 4 + 2 * size_t(keywords);
        EXPECT_EQ(bytes[tier], 1);
        EXPECT_EQ(bytes[tier + 1], 25);
        // Rounds the end of the two single bytes up to a multiple of 4. For 2 keywords the tier is
        // at 28, so (28 + 2 + 3) & ~3 gives 32 and the record is 32 + 28 = 60 bytes long.
        const size_t next = (tier + 2 + 3) & ~size_t(3);
        // Seven empty lists follow, each a zero count.
        EXPECT_EQ(bytes.size(), next + 7 * 4) << keywords;
        const SerializedSubProgram back = ReadRecord<SerializedSubProgram>(bytes);
        EXPECT_EQ(back.m_KeywordIndices.Size(), size_t(keywords));
        EXPECT_EQ(back.m_Channels.m_Channels.size(), 3u);
        EXPECT_EQ(back.m_Channels.m_Channels[2].target, 13);
    }

    // Names come from the pass table; an index the table lacks is skipped.
    SerializedPass pass;
    // The mask decides which stages are resolved. The geometry stage gets a variant below but no
    // bit here, and its parameter name is expected to stay empty.
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    pass.m_NameIndices.push_back({String("_A"), 0});
    pass.m_NameIndices.push_back({String("FOG_EXP"), 1});
    SerializedSubProgram stored;
    VectorParameter p;
    p.m_NameIndex = 0;
    stored.m_VectorParams.push_back(p);
    // Index 1 is FOG_EXP in the pass table and becomes keyword bit 17. Index 9 has no entry, so
    // the resolved set holds one keyword, not two.
    stored.m_KeywordIndices.PushBack(1);
    stored.m_KeywordIndices.PushBack(9);
    pass.programs[kShaderStageVertex].m_SubPrograms.push_back(stored);
    pass.programs[kShaderStageGeometry].m_SubPrograms.push_back(stored);
    pass.ResolveNames();
    const SerializedSubProgram& resolved = pass.programs[kShaderStageVertex].m_SubPrograms[0];
    EXPECT_STREQ(resolved.m_VectorParams[0].m_Name.CStr(), "_A");
    EXPECT_EQ(resolved.m_Keywords.Count(), 1);
    EXPECT_TRUE(resolved.m_Keywords.Test(17));
    EXPECT_TRUE(pass.programs[kShaderStageGeometry].m_SubPrograms[0].m_VectorParams[0].m_Name.Empty());
}

TEST_F(ShaderAssetTest, ProgramRecordsParseAndShortOnesAreRejected)
{
    ShaderVariantText text = FullShaderText().subShaders[0].passes[0].stages[kShaderStageVertex][0];
    // The record is built from the vertex variant, but with its own program type and code, so the
    // values 17 and "code!" can have come from nowhere but these bytes.
    const std::vector<uint8_t> record = BuildProgramRecord(text, ShaderProgramText{17, "code!"});
    SerializedSubProgram variant;
    ASSERT_TRUE(ParseProgramRecord(record.data(), record.size(), variant));
    EXPECT_EQ(variant.m_GpuProgramType, 17);
    EXPECT_EQ(std::string(variant.m_Code.begin(), variant.m_Code.end()), "code!");
    EXPECT_TRUE(variant.m_Keywords.Test(17));
    // Bits 0, 2 and 3 for the sources 0, 3 and 2; bit 1 stays clear because no channel uses that
    // source.
    EXPECT_EQ(variant.m_Channels.m_SourceMap, 0b1101);
    ASSERT_EQ(variant.m_VectorParams.size(), 1u);
    EXPECT_EQ(variant.m_MatrixParams[0].m_RowCount, 4);
    ASSERT_EQ(variant.m_ConstantBuffers.size(), 1u);
    EXPECT_EQ(variant.m_ConstantBuffers[0].m_Size, 64);
    EXPECT_EQ(variant.m_ConstantBuffers[0].m_VectorParams[0].m_ArraySize, 2);
    ASSERT_EQ(variant.m_TextureParams.size(), 1u);
    EXPECT_EQ(variant.m_TextureParams[0].m_SamplerIndex, 1);
    EXPECT_EQ(variant.m_TextureParams[0].m_Dim, 2);
    EXPECT_EQ(variant.m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(variant.m_BufferParams[0].m_Index, 3);
    EXPECT_EQ(variant.m_UAVParams[0].m_OriginalIndex, 5);
    // A program record carries its names as text, so the parameter has no index into a pass name
    // table and keeps -1.
    EXPECT_EQ(variant.m_VectorParams[0].m_NameIndex, -1);
    EXPECT_EQ(PeekProgramRecordType(record.data(), record.size()), 17u);

    // A new variant is used for each length, so fields filled by a failed parse cannot carry over
    // into the next attempt.
    for (size_t length = 8; length <= 27; ++length)
    {
        SerializedSubProgram shortVariant;
        EXPECT_FALSE(ParseProgramRecord(record.data(), length, shortVariant)) << length;
    }
    // With too few bytes the peek returns 0 in place of a type, so a caller cannot tell a short
    // record from a program of type 0 by this value alone.
    EXPECT_EQ(PeekProgramRecordType(record.data(), 7), 0u);
    // Every cut of the record is refused, never read past.
    for (size_t length = 28; length < record.size(); length += 3)
    {
        SerializedSubProgram cut;
        EXPECT_FALSE(ParseProgramRecord(record.data(), length, cut)) << length;
    }
}

TEST_F(ShaderAssetTest, BlobRangesAreCheckedAndBadEntriesMeanNoBlob)
{
    const BuiltShader built = BuildShader(FullShaderText());
    const std::vector<uint8_t>& c = built.compressedBlob;
    DynamicArray<uint8_t> out(kMemShader);
    // Entry 1 is used so that the offset matters: reading from the start of the compressed data
    // would give the blob of another platform.
    EXPECT_TRUE(DecompressProgramBlob(c.data(), c.size(), built.offsets[1], built.compressedLengths[1],
                                      built.decompressedLengths[1], out));
    EXPECT_EQ(out.Size(), built.blobs[1].size());
    struct Case
    {
        uint32_t offset, compressed, decompressed;
    };
    // Each case spoils one value of a valid range: an offset at the very end, a compressed length
    // one too long, a decompressed length one too long and one too short, and a zero for either
    // length. The decompressed size must match exactly; a smaller output is refused too.
    const Case bad[] = {
        {uint32_t(c.size()), built.compressedLengths[0], built.decompressedLengths[0]},
        {built.offsets[2], built.compressedLengths[2] + 1, built.decompressedLengths[2]},
        {0, built.compressedLengths[0], built.decompressedLengths[0] + 1},
        {0, built.compressedLengths[0], built.decompressedLengths[0] - 1},
        {0, 0, built.decompressedLengths[0]},
        {0, built.compressedLengths[0], 0},
    };
    for (const Case& b : bad)
    {
        EXPECT_FALSE(DecompressProgramBlob(c.data(), c.size(), b.offset, b.compressed, b.decompressed, out))
            << b.offset << " " << b.compressed << " " << b.decompressed << " of " << c.size();
        // The successful call above left data in the buffer, so an empty buffer after the first
        // bad case shows that a failure clears earlier contents.
        EXPECT_EQ(out.Size(), 0u);
    }
    const std::vector<uint8_t>& blob = built.blobs[0];
    const uint8_t* record = nullptr;
    size_t size = 0;
    EXPECT_TRUE(GetProgramBlobRecord(blob.data(), blob.size(), 0, &record, &size));
    EXPECT_FALSE(GetProgramBlobRecord(blob.data(), blob.size(), 99, &record, &size));
    std::vector<uint8_t> broken = blob;
    // Two low bytes of 0xFF make the length at least 65535 in little-endian order, more than this
    // small blob holds.
    broken[8] = 0xFF; // the first record's length
    broken[9] = 0xFF;
    EXPECT_FALSE(GetProgramBlobRecord(broken.data(), broken.size(), 0, &record, &size));
    // Starts again from the intact blob, so the next failure is due to the count alone. Byte 2 is
    // the third byte of the count, and 0xFF there adds 0xFF0000, or 16711680 entries.
    broken = blob;
    broken[2] = 0xFF; // a count whose table cannot fit
    EXPECT_FALSE(GetProgramBlobRecord(broken.data(), broken.size(), 0, &record, &size));
}

TEST_F(ShaderAssetTest, AwakeParsesAndWritingKeepsNoBlob)
{
    // A use-pass naming an absent shader would drop its subshader.
    ShaderText text = FullShaderText();
    // The use-pass is at index 1 in both subshaders, behind the normal pass and ahead of the grab
    // pass, so the normal pass stays at index 0 for the checks below.
    for (ShaderSubShaderText& sub : text.subShaders)
        sub.passes.erase(sub.passes.begin() + 1);
    Shader* shader = LoadShader(text);
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    ASSERT_NE(shader->GetParsedForm(), nullptr);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Test/Full");
    // Awake hands the description over to the parsed form and frees the blob. From here on the
    // records are reached through GetParsedForm()->GetDescription().
    EXPECT_EQ(shader->GetDescription(), nullptr);
    EXPECT_EQ(shader->GetProgramBlob().Size(), 0u);
    EXPECT_EQ(shader->GetParsedForm()->GetFailedVariantCount(), 0);
    const SerializedSubProgram& variant =
        shader->GetParsedForm()->GetDescription().m_SubShaders[0].m_Passes[0].programs[1].m_SubPrograms[0];
    // The program text is held by the variant itself, 15 bytes here, which is why it survives the
    // release of the blob.
    EXPECT_EQ(variant.m_Code.Size(), strlen("void main() {}\n"));

    DynamicArray<uint8_t> written(kMemSerialization);
    // Written after awake, the shader stores its programs inside the description and marks itself
    // baked; a reader then needs no blob. The second shader is not awakened, so its raw
    // description can still be checked.
    WriteObjectToBuffer(written, *shader, 0);
    Shader* again = NewShader();
    ASSERT_TRUE(ReadObjectFromBuffer(*again, written, 0));
    EXPECT_TRUE(again->IsBaked());
    EXPECT_EQ(again->GetProgramBlob().Size(), 0u);
    // The tail: five empty arrays, no dependencies, baked true and padding.
    const uint8_t* tail = written.Data() + written.Size() - 28;
    const uint8_t expected[28] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(memcmp(tail, expected, 28), 0);
    EXPECT_EQ(again->GetDescription()->m_SubShaders.size(), 2u);
}

TEST_F(ShaderAssetTest, ShaderWithoutSubShadersFallsBackToTheErrorForm)
{
    ShaderText text;
    text.name = "Test/Empty";
    Shader* shader = LoadShader(text);
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_FALSE(shader->IsSupported());
    // Holds whether or not the built-in resources are loaded: without them the shared form is
    // null, and the shader's form must then be null as well.
    EXPECT_EQ(shader->GetParsedForm(), GetSharedErrorForm());
    // Reset marks it for another parse.
    shader->Reset();
    EXPECT_TRUE(shader->NeedsParsing());
}

TEST_F(ShaderAssetTest, MissingInternalShadersStayNull)
{
    // The null results below hold just when no built-in resources are present, so the test is
    // skipped when they are.
    if (GetBuiltinResourceManager().IsFilled())
        GTEST_SKIP() << "the built-in resources of this program are loaded";
    EXPECT_EQ(GetErrorShader(), nullptr);
    // Asked twice so that a failed lookup is seen to give the same answer again.
    EXPECT_EQ(GetErrorShader(), nullptr);
    EXPECT_EQ(GetSharedErrorForm(), nullptr);
    EXPECT_EQ(GetClearShader(), nullptr);
    // A new shader starts with the (absent) shared form and parses at awake.
    Shader* shader = NewShader();
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
    EXPECT_TRUE(shader->NeedsParsing());
    // Called with no shared form in existence, which checks that the release copes with having
    // nothing to free.
    ReleaseErrorShaderForm();
}

TEST_F(ShaderAssetTest, BlobPlatformChoice)
{
    // For this API the second argument changes the answer, 8 for 2 and 4 for 3, so both must be
    // passed on correctly when a platform is chosen.
    EXPECT_EQ(Shader::GetCompilerPlatform(kGfxApiD3D11, 2), 8u);
    EXPECT_EQ(Shader::GetCompilerPlatform(kGfxApiD3D11, 3), 4u);
    EXPECT_EQ(Shader::GetCompilerPlatform(kGfxApiOpenGLCore, 0), 15u);
    EXPECT_EQ(Shader::GetCompilerPlatform(kGfxApiVulkan, 0), 18u);
    EXPECT_EQ(Shader::GetCompilerPlatform(kGfxApiOpenGLES2, 0), 5u);
    DynamicArray<uint32_t> platforms(kMemShader);
    platforms.PushBack(15);
    platforms.PushBack(9);
    // The null device takes entry 0 at once.
    EXPECT_EQ(Shader::ChooseBlobPlatformIndex(platforms), 0u);
}

// Adds a mapper, installed as the global manager, to the base fixture. It is listed among the
// owned objects, and the base TearDown destroys it and clears the slot, so no TearDown is needed
// here.
class ShaderLookupTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        mapper = Object::Produce<ScriptMapper>();
        objects.push_back(mapper);
        GlobalManagerSlots::SetManager(kScriptMapperSlot, mapper);
    }
    // Makes a shader with a name and no data, enough for lookup tests. The name must be set before
    // AddShader, which gets just the shader to register.
    Shader* Named(const char* name)
    {
        Shader* shader = NewShader();
        shader->SetName(name);
        mapper->AddShader(*shader);
        return shader;
    }
    ScriptMapper* mapper = nullptr;
};

TEST_F(ShaderLookupTest, FindShaderByNameAndFormerName)
{
    Shader* legacy = Named("Legacy Shaders/Diffuse");
    // No shader is called "Diffuse"; the rename table turns it into "Legacy Shaders/Diffuse". The
    // two lines below show that case matters and that a leading space does not.
    EXPECT_EQ(mapper->FindShader("Diffuse"), legacy);
    EXPECT_EQ(mapper->FindShader("diffuse"), nullptr);
    EXPECT_EQ(mapper->FindShader(" Diffuse"), legacy);
    Named("Skybox/6 Sided");
    EXPECT_STREQ(mapper->FindShader("RenderFX/Skybox")->GetName(), "Skybox/6 Sided");
    EXPECT_STREQ(ScriptMapper::MapLegacyShaderName("Diffuse Fast"), "Legacy Shaders/Diffuse Fast");
    EXPECT_STREQ(ScriptMapper::MapLegacyShaderName("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"),
                 "Nature/Terrain/Diffuse");
    EXPECT_EQ(ScriptMapper::MapLegacyShaderName("Standard"), nullptr);

    Shader* first = Named("Twice");
    Shader* hidden = Named("Twice");
    // The hidden shader was added after the first one and still loses to it, while the next
    // visible one wins. Among shaders of the same name the latest visible one is returned.
    hidden->SetHideFlags(0x3D);
    EXPECT_EQ(mapper->FindShader("Twice"), first);
    Shader* later = Named("Twice");
    EXPECT_EQ(mapper->FindShader("Twice"), later);
    // A name whose shader is gone is skipped and the rename table tried.
    mapper->AddShader(987654, "Diffuse");
    EXPECT_EQ(mapper->FindShader("Diffuse"), legacy);
}

TEST_F(ShaderLookupTest, MapperRoundTripsItsTable)
{
    Shader* a = Named("A");
    Named("B");
    DynamicArray<uint8_t> data(kMemSerialization);
    WriteObjectToBuffer(data, *mapper, 0);
    ScriptMapper* copy = Object::Produce<ScriptMapper>();
    objects.push_back(copy);
    ASSERT_TRUE(ReadObjectFromBuffer(*copy, data, 0));
    // The copy yields the very same shader object, so the table stores references to shaders and
    // not their contents.
    EXPECT_EQ(copy->FindShader("A"), a);
    DynamicArray<uint8_t> skipped(kMemSerialization);
    WriteObjectToBuffer(skipped, *mapper, ScriptMapper::kTransferOptionSkipShaderMap);
    // With the shader map left out, a single byte remains of the mapper's data.
    EXPECT_EQ(skipped.Size(), 1u);
}

TEST_F(ShaderLookupTest, FallbackCyclesEndAtTheParsingMark)
{
    testing::internal::CaptureStdout();
    ShaderText textA = MakeSimpleShaderText("Cycle/A", "a", "a");
    textA.fallback = "Cycle/B";
    ShaderText textB = MakeSimpleShaderText("Cycle/B", "b", "b");
    textB.fallback = "Cycle/A";
    textB.dependencies = {{"Dep", "Cycle/A"}};
    Shader* a = LoadShader(textA);
    Shader* b = LoadShader(textB);
    // Neither shader has been awakened, so their names are set by hand. Both must be registered
    // before the awake below, or A could not find B as its fallback.
    a->SetName("Cycle/A");
    b->SetName("Cycle/B");
    mapper->AddShader(*a);
    mapper->AddShader(*b);
    // Awakening A looks up B, which makes B parse in turn. B then asks for A, whose parse is still
    // running, and gets nothing, so the cycle ends with B lacking a fallback and its dependency.
    a->OnCreatedOrLoaded(kAwakeModeLoaded);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a->GetParsedForm()->GetFallback(), b);
    EXPECT_EQ(b->GetParsedForm()->GetFallback(), nullptr);
    EXPECT_NE(out.find("Shader 'Cycle/B': fallback shader 'Cycle/A' not found"), std::string::npos) << out;
    EXPECT_NE(out.find("Shader 'Cycle/B': dependency 'Dep' shader 'Cycle/A' not found"), std::string::npos);
    // A lists no dependencies in its text, so the one entry found here is its fallback B.
    ASSERT_EQ(a->GetDependencies().size(), 1u);
    EXPECT_EQ(a->GetDependencies()[0].GetInstanceID(), b->GetInstanceID());
}
} // namespace

namespace
{
// A pass with the LightMode tag and one variant per stage (the vertex stage
// only when withVertex).
ShaderPassText TaggedPass(const char* name, const char* lightMode, bool withVertex = true)
{
    ShaderPassText pass;
    pass.state.m_Name = String(name);
    // A null mode leaves the pass without the tag; such a pass gets the type kPassAlways.
    if (lightMode != nullptr)
        pass.state.m_Tags.Add("LightMode", lightMode);
    ShaderVariantText variant;
    // The same small program serves both stages. Without the vertex stage the pass is incomplete
    // and is removed at awake.
    variant.programs[kShaderPlatformGLCore] = ShaderProgramText{2, "void main() {}\n"};
    if (withVertex)
        pass.stages[kShaderStageVertex].push_back(variant);
    pass.stages[kShaderStageFragment].push_back(variant);
    return pass;
}
} // namespace

TEST_F(ShaderAssetTest, SubShadersArePickedPerPathUnderTheLODLimit)
{
    ShaderText text;
    text.name = "Test/Paths";
    ShaderSubShaderText a, b;
    a.lod = 300;
    a.passes = {TaggedPass("BASE", "ForwardBase"), TaggedPass("ADD", "forwardadd")};
    b.lod = 100;
    b.tags = {{"Queue", "Geometry+1"}};
    b.passes = {TaggedPass("LIT", "Vertex")};
    text.subShaders = {a, b};
    Shader* shader = LoadShader(text);
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    ParsedShader* form = shader->GetParsedForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetSubShaderCount(), 2);
    EXPECT_EQ(form->GetSubShader(0).passes[1]->GetPassType(), kPassForwardAdd);

    // A limit of 200 rules out the first subshader with 300 and leaves the second with 100. That
    // one has no forward pass, hence -1 for the forward path, and its queue is 2000 + 1.
    form->SetMaximumLOD(200, shader);
    EXPECT_EQ(form->GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(form->GetPathSubShader(kPathForward), -1);
    EXPECT_EQ(form->GetPathSubShader(kPathVertexLit), 1);
    EXPECT_EQ(form->GetRenderQueue(), 2001);

    // A limit of -1 lifts the restriction, so the first subshader is picked again. It has no queue
    // tag and gets the default of 2000.
    form->SetMaximumLOD(-1, shader);
    EXPECT_EQ(form->GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(form->GetPathSubShader(kPathForward), 0);
    EXPECT_EQ(form->GetRenderQueue(), 2000);
}

TEST_F(ShaderAssetTest, PassesWithoutAStageAreRemovedByPath)
{
    ShaderText text;
    text.name = "Test/Prune";
    ShaderSubShaderText sub;
    sub.passes = {TaggedPass("BASE", "ForwardBase"), TaggedPass("ADD", "ForwardAdd", false),
                  TaggedPass("CASTER", "ShadowCaster")};
    text.subShaders = {sub};
    testing::internal::CaptureStdout();
    Shader* shader = LoadShader(text);
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: Shader Unsupported: 'Test/Prune' - Pass 'ADD' has no vertex shader"),
              std::string::npos)
        << out;
    ParsedShader* form = shader->GetParsedForm();
    ASSERT_EQ(form->GetSubShaderCount(), 1);
    // The forward path loses its base pass too; the caster stays.
    ASSERT_EQ(form->GetSubShader(0).passes.size(), 1u);
    EXPECT_EQ(form->GetSubShader(0).passes[0]->GetPassType(), kPassShadowCaster);

    // An unsupported vertex-lit pass drops the whole subshader.
    ShaderText lit;
    lit.name = "Test/Lit";
    ShaderSubShaderText litSub;
    litSub.passes = {TaggedPass("LIT", "Vertex", false)};
    lit.subShaders = {litSub};
    testing::internal::CaptureStdout();
    Shader* litShader = LoadShader(lit);
    litShader->OnCreatedOrLoaded(kAwakeModeLoaded);
    // Ends the capture and drops the text; a capture left open would make the next CaptureStdout
    // call fail.
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(litShader->IsSupported());
}

// A shader keeps its caster in its fallback: the subshader it draws (a
// blit through all passes draws that one's) holds no caster, and the caster
// is still found for shadows: the fallback's, at its index there. A caster
// of its own wins, and "ForceNoShadowCasting" leaves none.
TEST_F(ShaderLookupTest, ASubShaderCastsWithItsOwnCasterElseTheFallbacks)
{
    ShaderText casterText;
    casterText.name = "Test/Caster";
    ShaderSubShaderText casterSub;
    casterSub.passes = {TaggedPass("CASTER", "ShadowCaster")};
    casterText.subShaders = {casterSub};
    // Registered but not awakened; it is parsed when the first shader that names it as its
    // fallback is loaded.
    Shader* caster = LoadShader(casterText);
    caster->SetName("Test/Caster");
    mapper->AddShader(*caster);
    // Returns a form that belongs to the loaded shader. The fixture keeps that shader until
    // TearDown, so the pointer can be used for the rest of the test.
    const auto load = [this](const char* name, std::vector<ShaderSubShaderText> subShaders)
    {
        ShaderText text;
        text.name = name;
        text.fallback = "Test/Caster";
        text.subShaders = std::move(subShaders);
        Shader* shader = LoadShader(text);
        shader->OnCreatedOrLoaded(kAwakeModeLoaded);
        return shader->GetParsedForm();
    };
    ShaderSubShaderText plain, noShadows, own;
    plain.passes = {TaggedPass("UNLIT", nullptr)};
    noShadows.tags = {{"ForceNoShadowCasting", "true"}};
    noShadows.passes = {TaggedPass("UNLIT", nullptr)};
    own.passes = {TaggedPass("BASE", "ForwardBase"), TaggedPass("OWN", "ShadowCaster")};
    const ParsedShader* flat = load("Test/Flat", {plain, noShadows});
    const ParsedShader* lit = load("Test/Lit", {own});
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(lit, nullptr);
    // Subshaders of the fallback are appended after the shader's own: two plus one makes 3 here,
    // and one plus one makes 2 for the other form. The fallback's caster is therefore in subshader
    // 2 of the first form.
    ASSERT_EQ(flat->GetSubShaderCount(), 3);
    ASSERT_EQ(lit->GetSubShaderCount(), 2);
    EXPECT_EQ(flat->GetActiveSubShaderIndex(), 0);
    ASSERT_EQ(flat->GetSubShader(0).passes.size(), 1u);
    EXPECT_EQ(flat->GetSubShader(0).passes[0]->GetPassType(), kPassAlways);

    struct Case
    {
        const ParsedShader* form;
        int subShader;
        const ShaderPass* pass;
        int index;
    };
    const ShaderPass* fallbackCaster = flat->GetSubShader(2).passes[0];
    // Subshader 1 forbids shadows and gets no caster even though the fallback has one. Indices 3
    // and -1 are outside the three subshaders and give null with index -1. In the second form the
    // shader's own caster at pass 1 is preferred to the fallback's.
    const Case cases[] = {{flat, 0, fallbackCaster, 0}, {flat, 1, nullptr, -1},
                          {flat, 2, fallbackCaster, 0}, {flat, 3, nullptr, -1},
                          {flat, -1, nullptr, -1},      {lit, 0, lit->GetSubShader(0).passes[1], 1}};
    for (const Case& c : cases)
    {
        int index = -1;
        EXPECT_EQ(c.form->GetSubShaderShadowCaster(c.subShader, &index), c.pass)
            << (c.form == flat ? "flat " : "lit ") << c.subShader;
        EXPECT_EQ(index, c.index) << (c.form == flat ? "flat " : "lit ") << c.subShader;
    }
}

TEST_F(ShaderAssetTest, ProgramsOfTypeZeroAreUsableOnEveryRenderer)
{
    // This device lives on the stack, so shaders made with it must be gone, and the fixture's own
    // device installed again, before the test returns.
    ProgramTestDevice programs;
    SetRealGfxDevice(&programs);
    SetGfxDeviceForThread(&programs);
    struct Case
    {
        int32_t type;
        bool supported;
    } cases[] = {{0, true}, {2, true}, {3, false}, {6, true}};
    for (const Case& c : cases)
    {
        ShaderText text;
        text.name = "Test/Type" + std::to_string(c.type);
        ShaderSubShaderText sub;
        ShaderPassText pass;
        ShaderVariantText variant;
        variant.programs[kShaderPlatformGLCore] = ShaderProgramText{c.type, "void main() {}\n"};
        pass.stages[kShaderStageVertex].push_back(variant);
        pass.stages[kShaderStageFragment].push_back(variant);
        sub.passes = {pass};
        text.subShaders = {sub};
        testing::internal::CaptureStdout();
        Shader* shader = LoadShader(text);
        shader->OnCreatedOrLoaded(kAwakeModeLoaded);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(shader->IsSupported(), c.supported) << "type " << c.type;
        // Its programs go back to the device that made them.
        objects.pop_back();
        DestroyObjectInstance(shader);
    }
    SetGfxDeviceForThread(device);
    SetRealGfxDevice(device);
}

TEST(ShaderPassTest, RenderQueueTextsAndPassTypes)
{
    // Names match without regard to case, and an offset is added to the base: 3000 - 100 = 2900,
    // and 2450 + 50 = 2500 with the trailing x ignored. A sign with no digits after it fails, as
    // does an unknown name.
    const struct
    {
        const char* text;
        bool parsed;
        int32_t queue;
    } cases[] = {{"transparent-100", true, 2900},
                 {"Geometry+1", true, 2001},
                 {"OVERLAY", true, 4000},
                 {"geometry+", false, 7},
                 {"Background", true, 1000},
                 {"AlphaTest+50x", true, 2500},
                 {"Sky", false, 7}};
    for (const auto& c : cases)
    {
        // The value 7 is no result of a successful case, so finding it afterwards shows that a
        // failed parse leaves the output untouched.
        int32_t queue = 7;
        EXPECT_EQ(ParseRenderQueue(c.text, &queue), c.parsed) << c.text;
        EXPECT_EQ(queue, c.queue) << c.text;
    }
    // This test has no fixture, so it runs the deferred creation itself before tags are looked up.
    RunDeferredCreates();
    // The type -1 stands for a pass without the tag, which must become kPassAlways. A tag that
    // names no known mode is a different case and gives 13.
    for (const auto& [tag, type] :
         {std::pair{"forwardbase", int(kPassForwardBase)}, std::pair{"Nope", 13}, std::pair{"", -1}})
    {
        ShaderPass pass(kShaderPassNormal);
        if (type >= 0)
            pass.tags[kShaderTagLightMode] = GetShaderTagID(String(tag));
        pass.ComputePassTypeAndFlags();
        EXPECT_EQ(pass.GetPassType(), type >= 0 ? type : int(kPassAlways)) << tag;
    }
}
