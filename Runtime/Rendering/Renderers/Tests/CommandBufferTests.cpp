/*
 * Tests command buffers in two stages. Recording appends records to a byte stream, each a 4-byte
 * kind followed by its payload, and the recording tests read those bytes back directly. Execution
 * replays the stream against a logging device, and the tests look at the device calls, the log
 * messages and the state left behind. Records name objects by id or handle, so much of the
 * checking concerns objects that are missing, invalid or destroyed by the time the buffer runs.
 * The last fixture adds a shader, a material and a quad for real mesh draws.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/RenderEventCommandBuffers.h"
#include "Runtime/Rendering/Renderers/Tests/RenderTargetTestSupport.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"
#include "Runtime/Rendering/Shaders/ComputeShader.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Tools/Shaders/ShaderWriter.h"

namespace
{
// Buffers are reference counted, so the handle gives back its one reference and does not delete. A
// buffer attached elsewhere lives on after its handle.
struct BufferDeleter
{
    void operator()(RenderingCommandBuffer* buffer) const { buffer->Release(); }
};
using BufferHandle = std::unique_ptr<RenderingCommandBuffer, BufferDeleter>;

BufferHandle NewBuffer()
{
    return BufferHandle(new RenderingCommandBuffer(kMemRenderer));
}

// The payload starts right after the 4-byte kind. Copying it out avoids reading a struct from an
// address that may not be aligned for it. The caller must pass the offset of a record's kind, and
// a Payload type that matches that kind.
template <class Payload> Payload PayloadAt(const RenderingCommandBuffer& buffer, size_t kindOffset)
{
    Payload payload;
    memcpy(&payload, buffer.GetStream().GetData() + kindOffset + 4, sizeof(Payload));
    return payload;
}

uint32_t KindAt(const RenderingCommandBuffer& buffer, size_t offset)
{
    uint32_t kind;
    memcpy(&kind, buffer.GetStream().GetData() + offset, 4);
    return kind;
}

TEST(CommandBufferRecordingTest, SizesFollowTheRecordLayouts)
{
    BufferHandle buffer = NewBuffer();
    EXPECT_EQ(buffer->GetSizeInBytes(), 0u);
    EXPECT_STREQ(buffer->GetName().CStr(), "Unnamed command buffer");
    buffer->SetGlobalFloat(5, 1.5f);
    // 4 bytes of kind, 4 of property id and 4 of value.
    EXPECT_EQ(buffer->GetSizeInBytes(), 12u);
    buffer->SetComputeFloatParam(7, 3, 2.0f);
    // A single float is stored like raw compute bytes: a 16-byte header with the kind, then 4
    // bytes of value, so 12 + 20 = 32.
    EXPECT_EQ(buffer->GetSizeInBytes(), 32u);
    // Raw compute bytes end unaligned; the next kind is aligned up.
    const uint8_t three[3] = {1, 2, 3};
    buffer->SetComputeValueParam(7, 3, three, 3);
    EXPECT_EQ(buffer->GetSizeInBytes(), 32u + 16u + 3u);
    buffer->SetGlobalDepthBias(1.0f, 2.0f);
    // The raw bytes end at 32 + 16 + 3 = 51. The next kind starts at 52, and its 12 bytes bring
    // the size to 64.
    EXPECT_EQ(buffer->GetSizeInBytes(), 52u + 12u);
    EXPECT_EQ(KindAt(*buffer, 52), uint32_t(kRenderCommandSetGlobalDepthBias));
    // Nothing recorded for these.
    buffer->ReleaseTemporaryRT(5);
    buffer->BeginSample("a");
    buffer->EndSample("a");
    EXPECT_EQ(buffer->GetSizeInBytes(), 64u);
    // Growth past the first block keeps the bytes.
    for (int i = 0; i < 1000; ++i)
        buffer->SetGlobalFloat(i, float(i));
    EXPECT_EQ(buffer->GetSizeInBytes(), 64u + 12000u);
    // The loop's last record starts after 999 earlier ones of 12 bytes each. Reading it shows that
    // offsets still hold once the stream has grown.
    EXPECT_EQ(PayloadAt<SetGlobalFloatCommand>(*buffer, 64 + 12 * 999).value, 999.0f);
}

// Float and int arrays record one compute value command each: the header,
// then 4 bytes per element as given (none for a negative count).
TEST(CommandBufferRecordingTest, ComputeArraysRecordTheirElementBytes)
{
    BufferHandle buffer = NewBuffer();
    const float floats[3] = {1.5f, -2.0f, 8.0f};
    const int32_t ints[2] = {7, -9};
    buffer->SetComputeFloats(4, 11, floats, 3);
    const size_t afterFloats = buffer->GetSizeInBytes();
    buffer->SetComputeInts(4, 12, ints, 2);
    const size_t afterInts = buffer->GetSizeInBytes();
    // A negative count still records a command, with a header and a byte count of 0, so the stream
    // stays readable from one record to the next.
    buffer->SetComputeInts(4, 13, ints, -1);
    EXPECT_EQ(KindAt(*buffer, 0), uint32_t(kRenderCommandSetComputeValueParam));
    EXPECT_EQ(KindAt(*buffer, afterFloats), uint32_t(kRenderCommandSetComputeValueParam));
    const SetComputeValueParamCommand first = PayloadAt<SetComputeValueParamCommand>(*buffer, 0);
    const SetComputeValueParamCommand second = PayloadAt<SetComputeValueParamCommand>(*buffer, afterFloats);
    const SetComputeValueParamCommand empty = PayloadAt<SetComputeValueParamCommand>(*buffer, afterInts);
    EXPECT_EQ(first.propertyId, 11);
    EXPECT_EQ(first.byteCount, 12u);
    EXPECT_EQ(second.byteCount, 8u);
    EXPECT_EQ(empty.byteCount, 0u);
    EXPECT_EQ(afterFloats, 16u + 12u);
    EXPECT_EQ(afterInts, afterFloats + 16u + 8u);
    const uint8_t* data = buffer->GetStream().GetData();
    // The elements are the last bytes of their record, so stepping back 12 bytes from its end
    // finds the three floats, and 8 bytes the two ints.
    EXPECT_EQ(memcmp(data + afterFloats - 12, floats, 12), 0);
    EXPECT_EQ(memcmp(data + afterInts - 8, ints, 8), 0);
}
TEST(CommandBufferRecordingTest, DrawCountsSheetsAndClear)
{
    BufferHandle buffer = NewBuffer();
    Matrix4x4f identity;
    identity.SetIdentity();
    PropertyValueSheet block;
    FastPropertyName colour;
    colour.Init("_Colour");
    block.SetFloat(colour, 1.0f);
    buffer->DrawMesh(11, identity, 12, 0, -1, &block);
    // Changes the block after it was recorded; the captured sheet must still hold 1.0.
    block.SetFloat(colour, 2.0f);
    buffer->DrawProcedural(identity, 12, 0, 0, 3, 1, nullptr);
    buffer->DrawRenderer(13, 12, 0, 0);
    buffer->DrawMeshInstanced(11, 0, 12, 0, &identity, 1, nullptr);
    // Neither number follows directly from the calls: four draws were recorded but the draw count
    // is 3, and there are two sheets although one block was passed.
    EXPECT_EQ(buffer->GetDrawCount(), 3);
    ASSERT_EQ(buffer->GetPropertySheetCount(), 2u);
    // The block was copied when recorded.
    const PropertyValueSheet* captured = buffer->GetPropertySheet(0);
    EXPECT_EQ(captured->GetFloat(captured->Find(0, colour)), 1.0f);
    // A record refers to its sheet by its index in the buffer, or -1 when it was given none.
    // Offset 84 is where the second record starts.
    EXPECT_EQ(PayloadAt<DrawMeshCommand>(*buffer, 0).sheet, 0);
    EXPECT_EQ(PayloadAt<DrawProceduralCommand>(*buffer, 84).sheet, -1);
    buffer->Clear();
    EXPECT_EQ(buffer->GetSizeInBytes(), 0u);
    EXPECT_EQ(buffer->GetDrawCount(), 0);
    EXPECT_EQ(buffer->GetPropertySheetCount(), 0u);
}

TEST(CommandBufferRecordingTest, ArgumentsAreStoredAsTheLayoutsSay)
{
    BufferHandle buffer = NewBuffer();
    struct Case
    {
        int depthBits, depthFormat;
    };
    // The requested depth bits are stored as a format number: 24 gives 2, 16 gives 1 and 0 gives
    // 0.
    for (const Case& c : {Case{24, 2}, Case{16, 1}, Case{0, 0}})
    {
        // Clearing first puts the next record at offset 0, where PayloadAt reads it.
        buffer->Clear();
        buffer->GetTemporaryRT(3, 64, 64, c.depthBits, 1, 0, 0, 1, true);
        const GetTemporaryRTCommand command = PayloadAt<GetTemporaryRTCommand>(*buffer, 0);
        EXPECT_EQ(command.depthFormat, c.depthFormat);
        EXPECT_EQ(command.randomWrite, 1u);
    }
    buffer->Clear();
    Matrix4x4f projection;
    projection.SetIdentity();
    // Makes the projection differ from identity, so it cannot be confused with the view. The
    // record has room for both matrices; the one not given is stored as identity with its flag at
    // 0.
    projection[0] = 2.0f;
    buffer->SetProjectionMatrix(projection);
    const SetViewProjectionMatricesCommand matrices = PayloadAt<SetViewProjectionMatricesCommand>(*buffer, 0);
    EXPECT_EQ(matrices.hasProjection, 1);
    EXPECT_EQ(matrices.hasView, 0);
    EXPECT_TRUE(matrices.view.IsIdentity(0.0f));
    buffer->Clear();
    const float white[4] = {1, 1, 1, 1};
    buffer->ClearRenderTarget(true, false, white, 1.0f);
    EXPECT_EQ(PayloadAt<ClearRenderTargetCommand>(*buffer, 0).flags, 6u);
    buffer->Clear();
    const RenderTargetRef colors[2] = {RenderTargetRef::Temporary(4), RenderTargetRef::Builtin(2)};
    ASSERT_TRUE(buffer->SetRenderTargetMulti(colors, 2, RenderTargetRef::Builtin(2)));
    const SetRenderTargetMultiCommand multi = PayloadAt<SetRenderTargetMultiCommand>(*buffer, 0);
    EXPECT_EQ(multi.count, 2);
    EXPECT_EQ(multi.propertyIds[0], 4);
    // The record has a fixed number of slots; those past the count hold -1, which keeps them apart
    // from a real property id.
    EXPECT_EQ(multi.propertyIds[5], -1);
    EXPECT_EQ(multi.cubeFace, -1);
    LogCapture log;
    // The array holds two targets, so a count of 9 has to be refused before the elements are read.
    EXPECT_FALSE(buffer->SetRenderTargetMulti(colors, 9, RenderTargetRef::Builtin(2)));
    EXPECT_EQ(log.Count("Invalid color buffer count for SetRenderTarget"), 1u);
}

TEST(CommandBufferRecordingTest, PluginEventsNeedARegisteredCallback)
{
    LogCapture log;
    BufferHandle buffer = NewBuffer();
    const PluginRenderCallback callback = [](int) {};
    // Refused events return false and leave the stream untouched, so the size stays 0 until the
    // callback is registered.
    EXPECT_FALSE(buffer->IssuePluginEvent(callback, 1));
    EXPECT_EQ(log.Count("CommandBuffer.IssuePluginEvent: the callback is not a function of a loaded plug-in"), 1u);
    EXPECT_EQ(buffer->GetSizeInBytes(), 0u);
    RegisterPluginRenderCallback(callback);
    EXPECT_TRUE(buffer->IssuePluginEvent(callback, 1));
    // 4 bytes of kind leave 8 for the callback and the event id. The callback is therefore
    // recorded as a handle, which the table turns back into the function pointer.
    EXPECT_EQ(buffer->GetSizeInBytes(), 12u);
    const IssuePluginEventCommand command = PayloadAt<IssuePluginEventCommand>(*buffer, 0);
    EXPECT_EQ(CommandBufferHandleTable::Resolve(command.callback), reinterpret_cast<void*>(callback));
    // Registration outlasts the test body, so it is undone here to keep later tests from finding
    // the callback.
    UnregisterPluginRenderCallback(callback);
}

class CommandBufferExecutionTest : public RenderTargetTest
{
protected:
    // The property name registry is shared, so it is created only when there is none, and
    // m_OwnsNames remembers this for TearDown. The context points at the fixture's sheet, which is
    // why tests can read global values from globals after a run.
    void SetUp() override
    {
        RenderTargetTest::SetUp();
        CreateLogMessageOnceSet();
        ASSERT_NE(GetTemporaryRenderTexturePool(), nullptr);
        m_OwnsNames = !PropertyNameRegistryExists();
        if (m_OwnsNames)
            CreatePropertyNameRegistry();
        context.properties = &globals;
    }
    // The pool's textures are released before the base fixture is taken down, and the name
    // registry is destroyed only if SetUp created it.
    void TearDown() override
    {
        GetTemporaryRenderTexturePool()->ReleaseAll();
        DestroyLogMessageOnceSet();
        if (m_OwnsNames)
            DestroyPropertyNameRegistry();
        RenderTargetTest::TearDown();
    }
    // A one-pass shader read from the data our writer produced (null when
    // it does not read); the caller destroys it.
    static Shader* NewOnePassShader()
    {
        Shader* shader = Object::Produce<Shader>();
        // The shader text is built and written to object bytes, then read back like a stored
        // object. OnCreatedOrLoaded must follow the read, and a failed read destroys the half-made
        // object before returning null.
        const std::vector<uint8_t> data =
            WriteShaderObjectData(BuildShader(MakeSimpleShaderText("Test/OnePass", "v", "f")), "Test/OnePass");
        DynamicArray<uint8_t> bytes(kMemSerialization);
        bytes.Assign(data.data(), data.size());
        if (!ReadObjectFromBuffer(*shader, bytes, 0))
        {
            DestroyObjectInstance(shader);
            return nullptr;
        }
        shader->OnCreatedOrLoaded(kAwakeModeLoaded);
        return shader;
    }
    static Matrix4x4f Translation(float x)
    {
        Matrix4x4f m;
        m.SetIdentity();
        // Element 12 holds the x translation, and the tests below read that element back to tell
        // matrices apart.
        m[12] = x;
        return m;
    }

    PropertyValueSheet globals;
    ShaderPassContext context;
    bool m_OwnsNames = false;
};

TEST_F(CommandBufferExecutionTest, UnknownCommandStopsTheStreamAndStateIsRestored)
{
    OwnedRenderTexture target(NewTexture(32, 32));
    const Matrix4x4f before = Translation(3.0f);
    device.SetProjectionMatrix(&before);
    device.SetViewMatrix(&before);
    BufferHandle buffer = NewBuffer();
    buffer->SetName("Effects");
    buffer->SetRenderTarget(RenderTargetRef::Texture(target->GetInstanceID()));
    buffer->SetViewProjectionMatrices(Translation(5.0f), Translation(6.0f));
    const uint32_t word = 0;
    // Appends a record of kind 40, which execution does not know. Without a known kind the length
    // of the record is unknown too, so the stream cannot be followed past it.
    buffer->AppendRaw(40, &word, 4);
    buffer->SetGlobalFloat(9, 1.0f);
    device.ClearLog();
    buffer->Execute(context, nullptr, 0, nullptr);
    // The previous command, 26, is the matrix record appended just before the unknown one.
    EXPECT_EQ(log.Count("Unknown RenderingCommandBuffer command: 40 (previous command: 26) in Effects"), 1u);
    // The command after the unknown one did not run.
    EXPECT_EQ(globals.GetEntryCount(), 0u);
    EXPECT_TRUE(target->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // The buffer set translations of 5 and 6. Stopping early must still put back the 3 that was
    // there before, along with the render target.
    EXPECT_EQ((*device.GetViewMatrix())[12], 3.0f);
    EXPECT_EQ((*device.GetSourceProjectionMatrix())[12], 3.0f);
    EXPECT_FALSE(context.commandBufferExecuting);
    // A second run meets the same unknown command, but the message is logged once, so the count
    // stays at 1.
    buffer->Execute(context, nullptr, 0, nullptr);
    EXPECT_EQ(log.Count("Unknown RenderingCommandBuffer command: 40 (previous command: 26) in Effects"), 1u);
    // Execute is called directly here, so the test returns the temporaries itself. After
    // ExecuteCommandBufferNow they are already back in the pool, as the temporary texture test
    // below shows.
    buffer->ReleaseTemporaries();
}

TEST_F(CommandBufferExecutionTest, LeavingTheStateKeepsTheBuffersMatrices)
{
    BufferHandle buffer = NewBuffer();
    buffer->SetViewMatrix(Translation(8.0f));
    // With this flag the matrices are not put back, so the view keeps the 8 from the buffer.
    buffer->Execute(context, nullptr, kExecuteFlagLeaveState, nullptr);
    EXPECT_EQ((*device.GetViewMatrix())[12], 8.0f);
    buffer->ReleaseTemporaries();
    // An empty buffer changes nothing, not even the executing flag.
    BufferHandle empty = NewBuffer();
    // Set by hand to true: a run that does its work ends with the flag false, so finding it still
    // true shows that Execute returned without touching the context.
    context.commandBufferExecuting = true;
    empty->Execute(context, nullptr, 0, nullptr);
    EXPECT_TRUE(context.commandBufferExecuting);
    EXPECT_FALSE(empty->IsExecuting());
}

// A plug-in callback is a plain function pointer and cannot capture, so the probe reports through
// this variable.
RenderTexture* s_ActiveDuringEvent = nullptr;

TEST_F(CommandBufferExecutionTest, TemporaryIsBoundDuringExecutionAndReturnedAfterwards)
{
    OwnedRenderTexture previous(NewTexture(16, 16));
    RenderTexture::SetActive(previous.get());
    // The probe runs in the middle of the stream, after the temporary is bound. This is the moment
    // to see it, because the previous target is back once execution ends.
    const PluginRenderCallback probe = [](int) { s_ActiveDuringEvent = RenderTexture::GetActive(0); };
    RegisterPluginRenderCallback(probe);
    BufferHandle buffer = NewBuffer();
    buffer->GetTemporaryRT(21, 64, 32, 0, 1, 0, 0, 1, false);
    buffer->SetRenderTarget(RenderTargetRef::Temporary(21));
    buffer->IssuePluginEvent(probe, 0);
    ExecuteCommandBufferNow(*buffer, context);
    ASSERT_NE(s_ActiveDuringEvent, nullptr);
    // The pool numbers its textures over the process's life.
    const std::string name = s_ActiveDuringEvent->GetName();
    // Just the start and the end of the name are compared, since the number between them depends
    // on how many textures the pool has made before.
    EXPECT_EQ(name.rfind("TempBuffer ", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 6), " 64x32") << name;
    // One free texture means that the temporary went back to the pool for reuse and was not kept
    // by the buffer.
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetFreeCount(), 1u);
    EXPECT_EQ(RenderTexture::GetActive(0), previous.get());
    EXPECT_FALSE(buffer->IsExecuting());
    UnregisterPluginRenderCallback(probe);
}

TEST_F(CommandBufferExecutionTest, MissingTemporaryWarnsOnceAndKeepsTheTarget)
{
    // The name is registered so that the message can print _Missing for the id; no temporary is
    // ever made under it.
    FastPropertyName missing;
    missing.Init("_Missing");
    BufferHandle buffer = NewBuffer();
    buffer->SetName("Post");
    buffer->SetRenderTarget(RenderTargetRef::Temporary(missing.index));
    ExecuteCommandBufferNow(*buffer, context);
    // The second run would give the same warning, so this checks that it is logged once per
    // message and not once per run.
    ExecuteCommandBufferNow(*buffer, context);
    EXPECT_EQ(log.Count("CommandBuffer: temporary render texture _Missing not found while executing Post "
                        "(SetRenderTarget)"),
              1u);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // Looking up a temporary outside execution returns null and logs its own message, which the
    // check below counts. The call must therefore come before that check.
    EXPECT_EQ(buffer->FindTempRT(missing.index), nullptr);
    EXPECT_EQ(log.Count("CommandBuffer Post FindTempRT _Missing called while command buffer is not setup for "
                        "execution (m_ActiveTempRTs is NULL)"),
              1u);
}

TEST_F(CommandBufferExecutionTest, GlobalsGoToTheSheetOrTheBuiltinTable)
{
    BufferHandle buffer = NewBuffer();
    FastPropertyName value;
    value.Init("_Strength");
    buffer->SetGlobalFloat(value.index, 0.25f);
    const float vector[4] = {1, 2, 3, 4};
    // The flag in the id sends this value to slot 5 of the device's built-in table. The sheet ends
    // with one entry, the float, and the third component, 3, is found as z.
    buffer->SetGlobalVector(int32_t(FastPropertyName::kBuiltinVectorFlag | 5u), vector);
    buffer->EnableShaderKeyword("SORVI_TEST_KEYWORD");
    ExecuteCommandBufferNow(*buffer, context);
    EXPECT_EQ(globals.GetFloat(globals.Find(0, value)), 0.25f);
    EXPECT_EQ(globals.GetEntryCount(), 1u);
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[5].z, 3.0f);
    EXPECT_TRUE(context.keywords.Test(KeywordRegistry::GetOrCreate("SORVI_TEST_KEYWORD")));
}

TEST_F(CommandBufferExecutionTest, InvalidPassIndexIsReportedOnce)
{
    Shader* shader = NewOnePassShader();
    ASSERT_NE(shader, nullptr);
    Material* material = Object::Produce<Material>();
    material->SetShader(shader);
    // The mesh is given no geometry, so pass 0 is accepted without a message and yet no draw
    // reaches the device. This isolates the pass check from the drawing.
    Mesh* mesh = Object::Produce<Mesh>();
    Matrix4x4f identity;
    identity.SetIdentity();
    BufferHandle buffer = NewBuffer();
    buffer->DrawMesh(mesh->GetInstanceID(), identity, material->GetInstanceID(), 0, 5, nullptr);
    buffer->DrawMesh(mesh->GetInstanceID(), identity, material->GetInstanceID(), 0, 0, nullptr);
    ExecuteCommandBufferNow(*buffer, context);
    ExecuteCommandBufferNow(*buffer, context);
    EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 5 in DrawMesh"), 1u);
    EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 0 in DrawMesh"), 0u);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 0);
    // Users go before what they use: the material is destroyed before the shader it refers to.
    DestroyObjectInstance(mesh);
    DestroyObjectInstance(material);
    DestroyObjectInstance(shader);
}

// Procedural draws give the device one geometry-less draw per selected pass,
// with the recorded topology and counts, at the recorded matrix; the world
// matrix is put back after.
TEST_F(CommandBufferExecutionTest, ProceduralDrawsReachTheDeviceOncePerPass)
{
    Shader* shader = NewOnePassShader();
    ASSERT_NE(shader, nullptr);
    Material* material = Object::Produce<Material>();
    material->SetShader(shader);
    // Asked before the create call, because afterwards the state exists either way. The test
    // destroys it only if it was not there before.
    const bool ownsState = GetShaderGlobalState() == nullptr;
    ASSERT_NE(CreateShaderGlobalState(false), nullptr);
    const Matrix4x4f before = Translation(1.0f);
    device.SetWorldMatrix(&before);
    BufferHandle buffer = NewBuffer();
    // Four draws of which two reach the device: pass -1 selects all passes of the shader, here
    // one, and pass 0 selects the same one. Pass 7 does not exist and is reported, and material id
    // 0 names no material.
    buffer->DrawProcedural(Translation(4.0f), material->GetInstanceID(), -1, 2, 36, 3, nullptr);
    buffer->DrawProcedural(Translation(4.0f), material->GetInstanceID(), 0, 1, 6, 1, nullptr);
    buffer->DrawProcedural(Translation(4.0f), material->GetInstanceID(), 7, 1, 6, 1, nullptr);
    buffer->DrawProcedural(Translation(4.0f), 0, -1, 1, 6, 1, nullptr);
    device.ClearLog();
    ExecuteCommandBufferNow(*buffer, context);
    std::vector<std::string> draws;
    for (const std::string& line : device.GetLog())
        if (line.rfind("DrawNullGeometry(", 0) == 0 || line.rfind("SetWorldMatrix(", 0) == 0)
            draws.push_back(line);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawNullGeometry), 2);
    // The arguments in the log are topology, vertex count and instance count, as recorded by the
    // first draw.
    EXPECT_NE(std::find(draws.begin(), draws.end(), "DrawNullGeometry(2, 36, 3)"), draws.end());
    EXPECT_NE(std::find(draws.begin(), draws.end(), "DrawNullGeometry(1, 6, 1)"), draws.end());
    EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 7 in DrawProcedural"), 1u);
    EXPECT_EQ((*device.GetWorldMatrix())[12], 1.0f);
    if (ownsState)
        DestroyShaderGlobalState();
    DestroyObjectInstance(material);
    DestroyObjectInstance(shader);
}

TEST_F(CommandBufferExecutionTest, ComputeCommandsReachTheComputeShader)
{
    GetGraphicsCaps().hasComputeShaders = true;
    ComputeShader* shader = Object::Produce<ComputeShader>();
    BufferHandle buffer = NewBuffer();
    // The shader has no kernels, so the message about kernel 3 is the sign that the dispatch found
    // the shader by its id.
    buffer->SetComputeFloatParam(shader->GetInstanceID(), 4, 1.0f);
    buffer->DispatchCompute(shader->GetInstanceID(), 3, 1, 1, 1);
    // An unknown shader id is skipped without a message.
    buffer->DispatchCompute(123456789, 0, 1, 1, 1);
    ExecuteCommandBufferNow(*buffer, context);
    EXPECT_EQ(log.Count("Kernel index (3) out of range"), 1u);
    // The second dispatch asked for kernel 0 of an id that names no shader. No message about
    // kernel 0 means that it was dropped before a kernel was looked up.
    EXPECT_EQ(log.Count("Kernel index (0) out of range"), 0u);
    DestroyObjectInstance(shader);
}

// The built-in targets of an execution are the current camera's: its target
// texture for type 2; types it registers no texture for warn once.
TEST_F(CommandBufferExecutionTest, BuiltinTargetsComeFromTheCurrentCamera)
{
    const bool ownsRegistry = GetCameraRegistry() == nullptr;
    CreateCameraRegistry();
    OwnedRenderTexture target(NewTexture(32, 32));
    Camera* camera = Object::Produce<Camera>();
    camera->Reset();
    camera->SetTargetTexture(target.get());
    // Built-in targets are resolved while the buffer runs, so the camera must be made current
    // before Execute, not before recording.
    GetCameraRegistry()->SetCurrentCameraOnly(camera->GetInstanceID());
    BufferHandle buffer = NewBuffer();
    buffer->SetName("Targets");
    buffer->SetRenderTarget(RenderTargetRef::Builtin(kBuiltinTargetCameraTarget));
    // Type 3 has no texture here. The failed switch must leave the camera's target bound, which is
    // checked after the run.
    buffer->SetRenderTarget(RenderTargetRef::Builtin(3));
    // Leaving the state keeps the last bound target active, so it can be compared with the
    // camera's texture afterwards.
    buffer->Execute(context, nullptr, kExecuteFlagLeaveState, nullptr);
    buffer->ReleaseTemporaries();
    EXPECT_EQ(RenderTexture::GetActive(0), target.get());
    EXPECT_EQ(log.Count("CommandBuffer: built-in render texture type 3 not found while executing Targets "
                        "(SetRenderTarget)"),
              1u);
    EXPECT_EQ(log.Count("CommandBuffer: built-in render texture type 2 not found while executing Targets "
                        "(SetRenderTarget)"),
              0u);
    // The registry and the active target still refer to the camera and its texture, so both are
    // cleared before those objects go away.
    GetCameraRegistry()->SetCurrentCameraOnly(0);
    RenderTexture::SetActive(nullptr);
    DestroyObjectInstance(camera);
    if (ownsRegistry)
        DestroyCameraRegistry();
}

// A record names a compute buffer by an id that dies with the buffer: one
// destroyed before execution is not used, and a new buffer (perhaps at the
// same address) is not mistaken for it.
TEST_F(CommandBufferExecutionTest, ComputeBuffersDestroyedBeforeExecutionAreNotUsed)
{
    GetGraphicsCaps().hasComputeShaders = true;
    ComputeShader* shader = Object::Produce<ComputeShader>();
    BufferHandle buffer = NewBuffer();
    // The old buffer is deleted before the next one is allocated, so the new one may get the same
    // address. Comparing ids and not pointers is what tells them apart.
    auto* released = new ComputeBuffer(4, 4, 2);
    buffer->SetComputeBufferParam(shader->GetInstanceID(), 0, 7, released);
    buffer->CopyCounterValue(released, released, 0);
    const uint32_t recorded = PayloadAt<SetComputeBufferParamCommand>(*buffer, 0).buffer;
    EXPECT_EQ(ComputeBuffer::FindLive(recorded), released);
    delete released;
    auto* later = new ComputeBuffer(4, 4, 2);
    EXPECT_EQ(ComputeBuffer::FindLive(recorded), nullptr);
    EXPECT_NE(later->GetLiveID(), recorded);
    EXPECT_EQ(ComputeBuffer::FindLive(later->GetLiveID()), later);
    device.ClearLog();
    ExecuteCommandBufferNow(*buffer, context);
    // The recorded copy named the deleted buffer as both source and destination, so it must not
    // reach the device, even though another live buffer exists.
    EXPECT_EQ(device.CountCalls(kGfxOp_CopyComputeBufferCount), 0);
    delete later;
    DestroyObjectInstance(shader);
}

int s_PluginEvent = -1;

// A plug-in event runs through the device's plug-in invocation, which calls
// the callback where the device renders.
TEST_F(CommandBufferExecutionTest, PluginEventsRunThroughTheDevice)
{
    const PluginRenderCallback callback = [](int eventId) { s_PluginEvent = eventId; };
    RegisterPluginRenderCallback(callback);
    BufferHandle buffer = NewBuffer();
    ASSERT_TRUE(buffer->IssuePluginEvent(callback, 77));
    // Reset after recording, so that the 77 below can only come from execution and not from
    // IssuePluginEvent itself.
    s_PluginEvent = -1;
    device.ClearLog();
    ExecuteCommandBufferNow(*buffer, context);
    EXPECT_EQ(device.CountCalls(kGfxOp_InvokeNativePluginCallback), 1);
    EXPECT_EQ(s_PluginEvent, 77);
    // A callback no longer provided by a plug-in is not called.
    UnregisterPluginRenderCallback(callback);
    s_PluginEvent = -1;
    // The record still holds the callback's handle from before; registration is checked again at
    // execution, so s_PluginEvent stays -1.
    ExecuteCommandBufferNow(*buffer, context);
    EXPECT_EQ(s_PluginEvent, -1);
}

TEST(RenderEventCommandBuffersTest, AttachRemoveCountAndMasks)
{
    RenderEventCommandBuffers events(RenderEventCommandBuffers::kLightEventCount);
    BufferHandle buffer = NewBuffer();
    EXPECT_TRUE(events.Add(4, buffer.get(), 1));
    // The same buffer may be attached twice to one event. Each attachment takes a reference, so
    // with the handle's own the count is 3.
    EXPECT_TRUE(events.Add(4, buffer.get(), 1));
    EXPECT_EQ(events.Count(), 2);
    EXPECT_EQ(buffer->GetRefCount(), 3);
    LogCapture log;
    EXPECT_FALSE(events.Add(6, buffer.get(), 1));
    EXPECT_EQ(log.Count("Invalid rendering event 6 (valid events are 0 to 5)"), 1u);
    // The copy takes the buffers; the source keeps private copies.
    RenderEventCommandBuffers copy(RenderEventCommandBuffers::kLightEventCount);
    copy.CopyFrom(events);
    EXPECT_EQ((*copy.Get(4))[0], buffer.get());
    // The two references move to the copy along with the buffer, so its count stays 3. The source
    // still has two entries, but for other buffer objects.
    EXPECT_NE((*events.Get(4))[0], buffer.get());
    EXPECT_EQ(buffer->GetRefCount(), 3);
    // One call removes both entries of this buffer and releases both references, leaving the
    // handle's.
    copy.Remove(4, buffer.get());
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_EQ(events.Count(), 2);
}
} // namespace

// Mesh draws of a buffer against a quad: the recorded property block reaches
// the device for every pass, and an instanced draw gives one instance per
// recorded matrix (here, without per-instance arrays in the pass, one draw
// each at its matrix); the indirect draw takes its arguments from the buffer.
class CommandBufferMeshDrawTest : public CommandBufferExecutionTest
{
protected:
    // Whether the shader state already exists is asked before creating it, so that TearDown
    // destroys only what this fixture made. The world matrix starts at x = 1, a value the draws do
    // not use, so the tests can see that it was put back.
    void SetUp() override
    {
        CommandBufferExecutionTest::SetUp();
        m_OwnsState = GetShaderGlobalState() == nullptr;
        ASSERT_NE(CreateShaderGlobalState(false), nullptr);
        shader = NewOnePassShader();
        ASSERT_NE(shader, nullptr);
        material = Object::Produce<Material>();
        material->SetShader(shader);
        // Creation work that was put off is carried out before the tests draw with the shader and
        // the material.
        RunDeferredCreates();
        quad = MeshTestSupport::NewQuad();
        const Matrix4x4f before = Translation(1.0f);
        device.SetWorldMatrix(&before);
    }
    // The quad's device buffers are deleted while the device is still there, then the quad, the
    // material and its shader. The base fixture is taken down last.
    void TearDown() override
    {
        quad->DeleteDeviceBuffers();
        quad.reset();
        DestroyObjectInstance(material);
        DestroyObjectInstance(shader);
        if (m_OwnsState)
            DestroyShaderGlobalState();
        CommandBufferExecutionTest::TearDown();
    }
    // The x translation of the world matrix at each of the device's mesh draws.
    std::vector<float> DrawnAt() const
    {
        // Walks the log in order and remembers the latest world matrix, so each draw is paired
        // with the matrix set before it. The log must be cleared before the run; a draw with no
        // matrix logged since then gives -1.
        std::vector<float> at;
        std::string world;
        for (const std::string& line : device.GetLog())
        {
            if (line.rfind("SetWorldMatrix(", 0) == 0)
                world = line;
            else if (line.rfind("DrawBuffers(", 0) == 0)
                at.push_back(TranslationOf(world));
        }
        return at;
    }
    // The 13th value of a logged matrix (its x translation).
    static float TranslationOf(const std::string& line)
    {
        size_t at = line.find('{');
        // Steps over twelve commas after the opening brace, which leaves the position just before
        // the thirteenth value. A line with fewer values, or without a brace, ends the loop early
        // and yields -1.
        for (int i = 0; i < 12 && at != std::string::npos; ++i)
            at = line.find(',', at + 1);
        return at == std::string::npos ? -1.0f : std::stof(line.substr(at + 1));
    }

    Shader* shader = nullptr;
    Material* material = nullptr;
    MeshTestSupport::MeshPtr quad;
    bool m_OwnsState = false;
};

TEST_F(CommandBufferMeshDrawTest, DrawMeshAppliesItsRecordedBlockForEveryPass)
{
    PropertyValueSheet block(kMemShader);
    FastPropertyName tint;
    tint.Init("_Tint");
    block.SetFloat(tint, 0.25f);
    BufferHandle buffer = NewBuffer();
    // Pass -1 and pass 0 both come to one draw here because the shader has a single pass, so the
    // two draws are told apart by their x of 4 and 5.
    buffer->DrawMesh(quad->GetInstanceID(), Translation(4.0f), material->GetInstanceID(), 0, -1, &block);
    buffer->DrawMesh(quad->GetInstanceID(), Translation(5.0f), material->GetInstanceID(), 0, 0, nullptr);
    // Changes the caller's block before execution; the draw must still use the 0.25 captured at
    // recording.
    block.SetFloat(tint, 0.75f);
    device.ClearLog();
    ExecuteCommandBufferNow(*buffer, context);
    EXPECT_EQ(DrawnAt(), (std::vector<float>{4.0f, 5.0f}));
    EXPECT_EQ(device.CountCalls(kGfxOp_ApplyShaderProperties), 1) << "only the draw with a block applies one";
    const PropertyValueSheet* recorded = buffer->GetPropertySheet(0);
    ASSERT_NE(recorded, nullptr);
    const int32_t at = recorded->Find(kShaderPropFloat, tint.index);
    // Find gives a negative index when the property is absent, so this has to hold before the
    // value is read through it.
    ASSERT_GE(at, 0);
    EXPECT_EQ(*reinterpret_cast<const float*>(recorded->GetValue(at)), 0.25f) << "the block as it was when recorded";
}

TEST_F(CommandBufferMeshDrawTest, InstancedDrawGivesOneInstancePerMatrix)
{
    const Matrix4x4f matrices[3] = {Translation(2.0f), Translation(3.0f), Translation(7.0f)};
    BufferHandle buffer = NewBuffer();
    // Of the three draws only this one is complete: the next asks for pass 4 of a one-pass shader
    // and is reported, and the last has mesh id 0, which names no mesh. The three positions drawn
    // therefore all come from here.
    buffer->DrawMeshInstanced(quad->GetInstanceID(), 0, material->GetInstanceID(), -1, matrices, 3, nullptr);
    buffer->DrawMeshInstanced(quad->GetInstanceID(), 0, material->GetInstanceID(), 4, matrices, 3, nullptr);
    buffer->DrawMeshInstanced(0, 0, material->GetInstanceID(), -1, matrices, 3, nullptr);
    // A copy, not a reference, because execution changes the global keywords while it draws and
    // they are compared word by word afterwards.
    const KeywordBitSet keywordsBefore = GetShaderGlobalState()->keywords;
    device.ClearLog();
    ExecuteCommandBufferNow(*buffer, context);
    EXPECT_EQ(DrawnAt(), (std::vector<float>{2.0f, 3.0f, 7.0f}));
    EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 4 in DrawMeshInstanced"), 1u);
    EXPECT_EQ((*device.GetWorldMatrix())[12], 1.0f);
    EXPECT_EQ(memcmp(GetShaderGlobalState()->keywords.words, keywordsBefore.words, sizeof(keywordsBefore.words)), 0)
        << "the instancing keyword is on only for the draw";
}

TEST_F(CommandBufferMeshDrawTest, IndirectInstancedDrawTakesItsArgumentsBuffer)
{
    auto* arguments = new ComputeBuffer(5, 4, 256);
    auto* gone = new ComputeBuffer(5, 4, 256);
    BufferHandle buffer = NewBuffer();
    buffer->DrawMeshInstancedIndirect(quad->GetInstanceID(), 0, material->GetInstanceID(), -1, arguments, 4, nullptr);
    buffer->DrawMeshInstancedIndirect(quad->GetInstanceID(), 0, material->GetInstanceID(), -1, gone, 0, nullptr);
    // Deleted between recording and execution. The record does not keep the buffer alive, so its
    // draw is skipped and one indirect draw remains.
    delete gone;
    device.ClearLog();
    ExecuteCommandBufferNow(*buffer, context);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffersIndirect), 1) << "not with a buffer destroyed since";
    delete arguments;
}
