/*
 * These tests drive procedural materials through the object model, the process-wide
 * SubstanceSystem and the free helpers for packing, cache files, texture inputs and presets. Small
 * packages are written in memory, wrapped in an archive and read by a material, and the pixels
 * that come back to its texture show which input value was generated. The fixture tracks the
 * objects made through Make and destroys them between two waits on the system. Tests that check
 * output wait for the material first, because generation runs on a worker thread and its results
 * are integrated later. The resource record and cache file tests need no fixture, since they call
 * functions that work without a system.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/ProceduralMaterials/Kit/SubstanceKit.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/ProceduralMaterials/SubstanceGeneration.h"
#include "Runtime/ProceduralMaterials/SubstancePreset.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/ProceduralMaterials/SubstancePackageWriter.h"
#include "Tools/SerializedFile/TypeTreeDataWalker.h"

namespace
{
void RegisterProceduralClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Texture", &Texture::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass},
                                          {"Shader", &Shader::RegisterClass},
                                          {"Material", &Material::RegisterClass},
                                          {"SubstanceArchive", &SubstanceArchive::RegisterClass},
                                          {"ProceduralMaterial", &ProceduralMaterial::RegisterClass},
                                          {"ProceduralTexture", &ProceduralTexture::RegisterClass}});
}
// Constructing this namespace-scope object hands the callback over during static initialisation,
// before any test body runs.
const TypeSystemTestRegistration s_Registration(&RegisterProceduralClasses);

// The stored form of an old material: version 2, one size, flags and no
// loading behaviour; read through the material's own type-tree reader.
struct OldProceduralMaterialLayout
{
    // One number stands for both sides: the test expects width and height to read back as 10.
    int32_t maximumSize = 10;
    // Bits 0 and 17 are set, so the stored word is 1 + 131072 = 131073; both bits must be gone
    // after the read.
    uint32_t flags = 1u | (1u << 17);
    String prototypeName;

    // The root node carries the material's class name, so the layout can stand in for a stored
    // material.
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(maximumSize, "m_MaximumSize");
        transfer.Transfer(flags, "m_Flags");
        transfer.Transfer(prototypeName, "m_PrototypeName");
    }
};

// Lets a reader that takes a value with a type name and a Transfer method fill an existing object.
// It only borrows the pointer, so the object must outlive the read.
template <class T> struct ObjectRecord
{
    T* object;
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
};

// Reads the stored layout into the object, guided by the layout's type tree.
template <class Layout, class T> void ReadStored(Layout& layout, T& object)
{
    // The layout is passed over twice, once to record its type tree and once to write its bytes;
    // the object is then read from those bytes with the tree as guide. Fields the object knows but
    // the old layout lacks are thus really absent from the data.
    TypeTree tree{kMemTest};
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.Transfer(layout, "Base");
    }
    DynamicArray<uint8_t> buffer(kMemTest);
    {
        BinaryWriteTransfer write(buffer, 0);
        write.Transfer(layout, "Base");
        // A failed ASSERT returns from this helper only, which is why it must return void; the
        // calling test carries on with an object that was never read.
        ASSERT_TRUE(write.Complete());
    }
    BlockArrayCacheReader cache(buffer.Data(), buffer.Size());
    TypeTreeReadTransfer read;
    read.SetupReadTypeTree(tree.Root(), 0, buffer.Size(), 0u, kMemTest);
    read.GetCachedReader().InitRead(cache, 0, buffer.Size());
    ObjectRecord<T> record{&object};
    read.Transfer(record, "Base");
    EXPECT_FALSE(read.IsCorrupt());
}

// Fills the first two components of the value; the others, like the flags and limits, keep the
// defaults of SubstanceInput unless the caller sets them.
SubstanceInput Input(const char* name, int kind, int internalType, uint32_t uid, float x = 0, float y = 0)
{
    SubstanceInput input;
    input.name = name;
    input.type = kind;
    input.internalType = internalType;
    input.internalIdentifier = uid;
    input.value.scalar[0] = x;
    input.value.scalar[1] = y;
    return input;
}

// ShadePackage writes these identifiers into the graph and the fixture's Material repeats them on
// its inputs and texture, so both sides must change together.
constexpr uint32_t kOutputUID = 1;
constexpr uint32_t kSizeUID = 2;
constexpr uint32_t kShadeUID = 3;

// A graph of one output: a uniform grey whose red, green and blue are the
// "shade" input, at 2^"$outputsize" pixels.
std::vector<uint8_t> ShadePackage(const char* name)
{
    SubstancePackageWriter writer;
    // The default size is given as exponents: 2, 2 means 2^2 = 4 pixels a side.
    writer.Graph(name, 2, 2).Input(kSizeUID, kSubstanceKitInt2, "$outputsize", 2, 2);
    writer.Input(kShadeUID, kSubstanceKitFloat, "shade", 0.5f);
    // The first three components are placeholders that the bindings below replace with the shade;
    // the fourth is not bound and stays 1.
    const uint32_t node = writer.Node(kSubstanceNodeUniform, {0, 0, 0, 1});
    writer.Bind(node, 0, kShadeUID)
        .Bind(node, 1, kShadeUID)
        .Bind(node, 2, kShadeUID)
        .Output(kOutputUID, node, "diffuse");
    return writer.Bytes();
}

// Materials, textures and archives made through the object model, readable
// (their outputs keep a CPU copy) and destroyed at the end.
class ProceduralMaterialTest : public ::testing::Test
{
protected:
    // The test programs do not run the classes' start-up callbacks: the
    // system the material class would create is made here, and goes again.
    void SetUp() override
    {
        // Must be read before the create call below, after which a system exists in either case
        // and its origin can no longer be told.
        m_MadeSystem = GetSubstanceSystem() == nullptr;
        ASSERT_NE(CreateSubstanceSystem(), nullptr);
    }
    void TearDown() override
    {
        // Lets outstanding work finish while the materials and textures it refers to still exist.
        GetSubstanceSystem()->WaitForAll();
        // Reverse order of creation takes a material down before the texture and archive it refers
        // to, as both are made ahead of it.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectInstance(*it);
        // A second wait settles what the destructions may have left with the system before it can
        // go away itself.
        GetSubstanceSystem()->WaitForAll();
        // A system that was there before this test is left running for its other users.
        if (m_MadeSystem)
            DestroySubstanceSystem();
    }
    bool m_MadeSystem = false;

    // Returns an object with default state that has not been woken: callers fill it in and call
    // OnCreatedOrLoaded themselves where they need it. TearDown destroys it, so a test must not.
    template <class T> T* Make()
    {
        T* object = Object::Produce<T>();
        object->Reset();
        m_Objects.push_back(object);
        return object;
    }

    SubstanceArchive* Archive(const std::vector<uint8_t>& bytes)
    {
        SubstanceArchive* archive = Make<SubstanceArchive>();
        archive->SetPackageBytes(bytes);
        archive->OnCreatedOrLoaded(kAwakeModeDefault);
        return archive;
    }

    // A loaded material over the archive with the shade graph's inputs and one output texture.
    ProceduralMaterial* Material(SubstanceArchive* archive, const char* name, int behavior = kSubstanceGenerateOnLoad)
    {
        // Made ahead of the material so that TearDown, going backwards, destroys it after the
        // material.
        ProceduralTexture* texture = Make<ProceduralTexture>();
        texture->SetName((std::string(name) + "_diffuse").c_str());
        texture->SetOutput(kOutputUID, 1, 1, 1);
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        ProceduralMaterial* material = Make<ProceduralMaterial>();
        material->SetName(name);
        material->SetSubstancePackage(archive);
        // The prototype name selects the graph in the package, so the name passed here must equal
        // the one given to ShadePackage.
        material->SetPrototypeName(name);
        material->SetLoadingBehavior(behavior);
        // FirstRed reads the CPU copy of the pixels, which this flag asks the outputs to keep; it
        // is set before the material wakes.
        material->GetData().SetFlag(kProceduralFlagReadable, true);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
        SubstanceInput size = Input("$outputsize", 1, kSubstanceInputInt2, kSizeUID, 2, 2);
        SubstanceInput shade = Input("shade", 1, kSubstanceInputFloat, kShadeUID, 0.5f);
        // Ties the shade to the output it affects, so that changing the value concerns that
        // texture.
        shade.alteredTexturesUID.Insert(kOutputUID);
        material->GetInputs().push_back(size);
        material->GetInputs().push_back(shade);
        // Waking comes last, when package, textures and inputs are all in place. With the default
        // behaviour this alone leads to a first generation, without a call to RebuildTextures.
        material->OnCreatedOrLoaded(kAwakeModeDefault);
        return material;
    }

    // Needs a material with at least one texture, as the fixture's Material makes.
    static ProceduralTexture* Output(ProceduralMaterial* material) { return material->GetTextures()[0].Resolve(); }
    // Returns -1 when there is no pixel data, a value no byte can have, so a missing output is not
    // mistaken for black.
    static int FirstRed(ProceduralMaterial* material)
    {
        const TransferVector<uint8_t>& pixels = Output(material)->GetBakedData();
        return pixels.empty() ? -1 : pixels[0];
    }

    std::vector<Object*> m_Objects;
};

TEST_F(ProceduralMaterialTest, OldStoredFormsReadByTheirRules)
{
    ProceduralMaterial* material = Make<ProceduralMaterial>();
    material->SetName("Wood");
    OldProceduralMaterialLayout layout;
    ReadStored(layout, *material);
    EXPECT_EQ(material->GetWidth(), 10);
    EXPECT_EQ(material->GetHeight(), 10);
    EXPECT_EQ(material->GetLoadingBehavior(), kSubstanceGenerateOnLoad);
    EXPECT_EQ(material->GetData().flags, 0u); // bit 0 moved into the behaviour, bit 17 cleared
    // The layout leaves its prototype name unset, so the object's own name, given before the read,
    // is expected in its place.
    EXPECT_EQ(material->GetPrototypeName(), "Wood");
    // Without textures it is broken, and its rebuild requests leave it idle.
    material->PrepareOutputs();
    EXPECT_TRUE(material->IsBroken());
    material->RebuildTextures();
    EXPECT_FALSE(material->IsProcessing());

    ProceduralTexture* texture = Make<ProceduralTexture>();
    texture->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_EQ(texture->GetUploadState(), kProceduralUploadPlaceholder);
}

TEST_F(ProceduralMaterialTest, TheDeviceWideTextureReloadLeavesProceduralTexturesToTheirMaterials)
{
    ProceduralTexture* texture = Make<ProceduralTexture>();
    texture->OnCreatedOrLoaded(kAwakeModeDefault);
    ASSERT_EQ(texture->GetUploadState(), kProceduralUploadPlaceholder);
    // The placeholder state must survive a reload of all textures, since a procedural texture gets
    // its pixels from its material.
    Texture::ReloadAllTextures(true, false, false);
    EXPECT_EQ(texture->GetUploadState(), kProceduralUploadPlaceholder);
}

TEST_F(ProceduralMaterialTest, InputValuesAreClampedByKindAndFlags)
{
    ProceduralMaterial* material = Make<ProceduralMaterial>();
    material->SetName("M");
    SubstanceInput choice = Input("choice", kProceduralInputEnum, kSubstanceInputInt, 10);
    // The values 1, 3, 5 differ from their indices 0, 1, 2, so a mix-up of value and index shows
    // in the checks below.
    for (int value : {1, 3, 5})
        choice.enumValues.push_back({value, String("entry")});
    SubstanceInput count = Input("count", 1, kSubstanceInputInt, 11);
    count.minimum = 0;
    count.maximum = 10;
    count.flags |= kSubstanceInputClamp;
    SubstanceInput amount = Input("amount", 1, kSubstanceInputFloat, 12);
    amount.label = "count"; // names are searched before labels
    amount.minimum = 0;
    amount.maximum = 1;
    amount.flags |= kSubstanceInputClamp;
    // The amount goes in first on purpose: its label is "count", so a search that tried name and
    // label together for each input would stop here instead of at the real count.
    material->GetInputs().push_back(amount);
    material->GetInputs().push_back(choice);
    material->GetInputs().push_back(count);

    material->SetProceduralFloat("choice", 3.7f);
    // An enum input keeps the float as given, while the index lookup takes its whole part: 3.7
    // gives 3, the entry at index 1. Rounding to 4 would match no entry.
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("choice"), 3.7f);
    EXPECT_EQ(material->GetProceduralEnum("choice"), 1);
    // 4 is not among the entries, so the value falls back to the first one, 1.
    material->SetProceduralFloat("choice", 4.0f);
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("choice"), 1.0f);
    // Indices 3 and -1 lie outside the valid range 0 to 2; after both calls the value still reads
    // 1.
    material->SetProceduralEnum("choice", 3);
    material->SetProceduralEnum("choice", -1);
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("choice"), 1.0f);
    // The setter takes an index and stores the entry's value, so index 2 reads back as 5.
    material->SetProceduralEnum("choice", 2);
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("choice"), 5.0f);

    material->SetProceduralFloat("count", 12.4f);
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("count"), 10.0f);
    material->SetProceduralFloat("amount", -1.0f);
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("amount"), 0.0f);
    // The boolean threshold is strict: 0.6 reads as true, exactly 0.5 as false.
    material->SetProceduralFloat("amount", 0.6f);
    EXPECT_TRUE(material->GetProceduralBoolean("amount"));
    material->SetProceduralFloat("amount", 0.5f);
    EXPECT_FALSE(material->GetProceduralBoolean("amount"));
    EXPECT_FALSE(material->GetProceduralBoolean("missing"));
    EXPECT_EQ(material->GetProceduralEnum("missing"), -1);

    // The value already stored changes nothing.
    SubstanceInput& stored = *material->FindInput("amount");
    // The earlier calls may have left the modified bit set, so it is cleared first; only then does
    // its absence show that storing 0.5 over 0.5 was ignored.
    stored.flags &= ~uint32_t(kSubstanceInputModified);
    material->SetProceduralFloat("amount", 0.5f);
    EXPECT_FALSE(stored.IsFlagSet(kSubstanceInputModified));
}

TEST_F(ProceduralMaterialTest, AFrozenMaterialRaisesAndReleasesItsArchive)
{
    ProceduralMaterial* material = Material(Archive(ShadePackage("M")), "M");
    // The rebuild has to come before the freeze, after which rebuild requests are refused.
    material->RebuildTexturesImmediately();
    material->FreezeAndReleaseSourceData();
    EXPECT_EQ(material->GetSubstancePackage(), nullptr);
    // Capturing starts after the freeze, so the single expected message can only come from the
    // rebuild request.
    LogEntryCapture log;
    material->RebuildTextures();
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "InvalidOperationException: ProceduralMaterial M has been frozen with "
                           "FreezeAndReleaseSourceData() and RebuildTextures() cannot be used anymore.");
    EXPECT_FALSE(material->IsProcessing());
}

TEST_F(ProceduralMaterialTest, GenerationFollowsRebuildsAndStops)
{
    ProceduralMaterial* material = Material(Archive(ShadePackage("Shade")), "Shade");
    SubstanceSystem& system = *GetSubstanceSystem();
    system.WaitForMaterial(*material);
    EXPECT_EQ(Output(material)->GetUploadState(), kProceduralUploadGenerated);
    EXPECT_EQ(Output(material)->GetTextureParameters().width, 4);
    // The default shade of 0.5 becomes 0.5 x 255 = 127.5, stored as 128.
    EXPECT_EQ(FirstRed(material), 128);

    // Two rebuilds in one frame: one generation.
    material->SetProceduralFloat("shade", 1.0f);
    // The counter belongs to the whole system, so the test compares a difference instead of an
    // absolute count.
    const uint64_t before = system.GetComputeCount();
    material->RebuildTextures();
    material->RebuildTextures();
    // Read before the wait, while the request is still pending: the second call joined the first
    // instead of adding to the count.
    EXPECT_EQ(material->GetPendingRebuilds(), 1);
    system.WaitForMaterial(*material);
    EXPECT_EQ(system.GetComputeCount() - before, 1u);
    EXPECT_EQ(material->GetPendingRebuilds(), 0);
    EXPECT_EQ(FirstRed(material), 255);

    // Requests queued before StopAll are cancelled; a later one runs.
    material->SetProceduralFloat("shade", 0.0f);
    material->RebuildTextures();
    system.StopAll();
    system.WaitForMaterial(*material);
    // Still the white of the earlier generation, although the shade input is already 0.
    EXPECT_EQ(FirstRed(material), 255);
    // The shade is not set again: cancelling dropped the request but not the input value, so this
    // generation gives 0.
    material->RebuildTextures();
    system.WaitForMaterial(*material);
    EXPECT_EQ(FirstRed(material), 0);
}

TEST_F(ProceduralMaterialTest, TwoMaterialsOfOnePrototypePushThePackageTwice)
{
    SubstanceArchive* archive = Archive(ShadePackage("Shade"));
    // With no generation on load, the snapshots below are linked only by this test's own
    // PackSubstances call.
    ProceduralMaterial* first = Material(archive, "Shade", kSubstanceNoGeneration);
    ProceduralMaterial* second = Material(archive, "Shade", kSubstanceNoGeneration);
    // The test owns the snapshots, and the batch holds plain pointers to them, so they must stay
    // alive through the packing.
    std::unique_ptr<ProceduralMaterialData> a(first->CreateSnapshot()), b(second->CreateSnapshot());
    std::vector<ProceduralMaterialData*> batch = {a.get(), b.get()};
    PackSubstances(batch);
    ASSERT_FALSE(a->IsBroken());
    ASSERT_FALSE(b->IsBroken());
    ASSERT_NE(a->linked, nullptr);
    // One batch yields one linked assembly, which both snapshots share.
    EXPECT_EQ(a->linked, b->linked);
    // The first keeps its UIDs; the second copy's input and output were renumbered.
    EXPECT_EQ(a->inputs[1].linkedUID, kShadeUID);
    // Index 1 is the shade, because the fixture adds the size input first.
    EXPECT_NE(b->inputs[1].linkedUID, kShadeUID);
    // The graph's own UID survives the renumbering, so the output can still be matched to the
    // package.
    EXPECT_EQ(b->records[0].GraphUID(), kOutputUID);
    EXPECT_NE(b->records[0].linkedUID, kOutputUID); // the renumbered pre-shuffle UID
    EXPECT_NE(a->inputs[1].internalIndex, b->inputs[1].internalIndex);
}

TEST_F(ProceduralMaterialTest, TextureInputsAreFetchedOnTheMainThread)
{
    // A crunched texture whose pixels cannot be converted gives red.
    Texture2D* crunched = Make<Texture2D>();
    ASSERT_TRUE(crunched->InitTexture(4, 4, kTexFormatCrunchedDXT1, 0, 1, 1));
    ProceduralMaterial* material = Make<ProceduralMaterial>();
    material->SetName("M");
    Image image(4, 4, kTexFormatRGBA32);
    LogEntryCapture log;
    // Called directly on the test's thread; FetchTextureInput would block until the main thread
    // served it.
    ServeSubstanceTextureInput(material->GetInstanceID(), crunched->GetInstanceID(), image);
    EXPECT_EQ(image.GetData()[0], 255);
    EXPECT_EQ(image.GetData()[1], 0);
    EXPECT_EQ(image.GetData()[3], 255);
    // The message is searched for among everything logged, so other messages do not fail the test.
    bool logged = false;
    for (const std::string& message : log.Messages())
        logged = logged || message == "ProceduralMaterial(M): Texture input is compressed in undecompressable format, "
                                      "you should switch it to RAW, then reimport the material";
    EXPECT_TRUE(logged);

    // Grey 8-bit inputs deliver the mean of red, green and blue.
    SubstanceTextureInput input;
    input.image.Reformat(1, 1, kTexFormatRGB24);
    const uint8_t pixel[3] = {30, 60, 90};
    std::memcpy(input.image.GetData(), pixel, 3);
    ConvertSubstanceTextureInput(input, 1, false);
    // (30 + 60 + 90) / 3 = 60. A luminance weighting of 0.299, 0.587 and 0.114 would give about
    // 54, so the check tells the two apart.
    EXPECT_EQ(static_cast<const uint8_t*>(input.description.data)[0], 60);
}

TEST(SubstanceSystemTest, ProcessorUsageSelectsCores)
{
    uint8_t record[kSubstanceKitResourcesSize];
    SubstanceSystem::FillHardwareResources(record, 2, 1, 134217728u);
    // The 32 bytes from offset 4 hold one entry per core. Half of a single processor would be
    // none, yet the first entry is still selected.
    EXPECT_EQ(record[4], 9);
    for (int i = 5; i < 36; ++i)
        EXPECT_EQ(record[i], 1) << i;
    uint32_t budget = 0;
    // Copied out because a byte array gives no guarantee that offset 68 is aligned for a 32-bit
    // read.
    std::memcpy(&budget, record + 68, 4);
    EXPECT_EQ(budget, 134217728u);
    SubstanceSystem::FillHardwareResources(record, 2, 8, 0);
    // Usage 2 with 8 processors selects half of them, entries 0 to 3, so entry 4 is the first one
    // left out.
    EXPECT_EQ(record[4 + 3], 9);
    EXPECT_EQ(record[4 + 4], 1);
    SubstanceSystem::FillHardwareResources(record, 3, 8, 0);
    // Usage 3 fills the entries up to the last, index 31, even though only 8 processors are given.
    EXPECT_EQ(record[4 + 31], 9);
}

// An output image of 2 x 2 RGBA pixels, without mipmaps.
SubstanceOutputImage SmallImage(std::vector<uint8_t>& pixels)
{
    pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The image borrows the vector's storage, so the caller must keep the vector alive and
    // unchanged while using it. The last 1 is the mipmap count; 0 would mean a full chain.
    return {pixels.data(), 2, 2, 0, 0, 1};
}

TEST(SubstanceCacheTest, FilesAreValidOnlyAtTheirExactLength)
{
    std::vector<uint8_t> pixels;
    const SubstanceOutputImage image = SmallImage(pixels);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // 16 is the size of the whole chain: 2 x 2 pixels of 4 bytes, with one level.
    ASSERT_TRUE(WriteSubstanceCacheData(image, 16, file));
    // Moves the bytes from the stream's buffer into the file, so that a length taken from the file
    // itself counts them.
    std::fflush(file);
    EXPECT_TRUE(IsValidSubstanceCacheFile(file));
    SubstanceOutputImage read;
    ASSERT_TRUE(ReadSubstanceCacheData(file, 16, read));
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(std::memcmp(read.pixels, pixels.data(), 16), 0);
    // A successful read allocates the pixels and leaves them to the caller to free.
    FreeSubstanceOutputPixels(read.pixels);
    SubstanceOutputImage refused;
    EXPECT_FALSE(ReadSubstanceCacheData(file, 64, refused)) << "U must be the output's chain size";
    // A refused read leaves the pointer null, so there is nothing to free.
    EXPECT_EQ(refused.pixels, nullptr);
    std::fseek(file, 0, SEEK_END);
    // One byte too many is enough to make the file invalid, although the data before it is
    // untouched.
    std::fputc(0, file);
    std::fflush(file);
    EXPECT_FALSE(IsValidSubstanceCacheFile(file));
    EXPECT_FALSE(ReadSubstanceCacheData(file, 16, refused));
    std::fclose(file);

    Hash128 hash;
    // The pairs 1, 23 and 12, 3 would both read "123" if written in decimal without padding. Two
    // hex digits a byte keep them apart: 23 is 17 in hex, giving 0117, against 0c03.
    hash.bytes[0] = 1;
    hash.bytes[1] = 23;
    Hash128 other;
    other.bytes[0] = 12;
    other.bytes[1] = 3;
    EXPECT_EQ(GetSubstanceCacheFolderName(hash), "01170000000000000000000000000000");
    EXPECT_NE(GetSubstanceCacheFolderName(hash), GetSubstanceCacheFolderName(other));
}

TEST_F(ProceduralMaterialTest, PresetsWriteEveryInputAndReadBackAllButTheSizeAndFormat)
{
    ProceduralMaterial* material = Make<ProceduralMaterial>();
    material->SetName("Wood");
    material->GetInputs().push_back(Input("$outputsize", 1, kSubstanceInputInt2, 2, 9, 9));
    material->GetInputs().push_back(Input("$normalformat", 1, kSubstanceInputInt, 4, 1));
    material->GetInputs().push_back(Input("$randomseed", 1, kSubstanceInputInt, 5, 7));
    material->GetInputs().push_back(Input("shade", 1, kSubstanceInputFloat, 3, 0.25f));
    material->GetInputs().push_back(Input("photo", kProceduralInputTexture, kSubstanceInputImage, 6));
    const String preset = material->GetPreset();
    // Inputs appear in list order, floats with six decimals, and a texture input with an empty
    // value.
    EXPECT_EQ(std::string(preset.CStr()),
              "<sbspresets formatversion=\"1.0\" count=\"1\">\n"
              " <sbspreset pkgurl=\"pkg://Wood/Wood\" description=\"Exported from Sorvi\" label=\"sorvi\">\n"
              " <presetinput identifier=\"$outputsize\" uid=\"2\" type=\"8\" value=\"9,9\"/>\n"
              " <presetinput identifier=\"$normalformat\" uid=\"4\" type=\"4\" value=\"1\"/>\n"
              " <presetinput identifier=\"$randomseed\" uid=\"5\" type=\"4\" value=\"7\"/>\n"
              " <presetinput identifier=\"shade\" uid=\"3\" type=\"0\" value=\"0.250000\"/>\n"
              " <presetinput identifier=\"photo\" uid=\"6\" type=\"5\" value=\"\"/>\n"
              " </sbspreset>\n"
              "</sbspresets>\n");
    // Zeroing the values first means that whatever reads back as non-zero must have come from the
    // preset. The image input has no number to reset.
    for (const char* name : {"$outputsize", "$normalformat", "$randomseed", "shade"})
        material->SetProceduralFloat(name, 0.0f);
    ASSERT_TRUE(material->SetPreset(preset.CStr()));
    // The preset holds 9,9 and 1 for these two, but reading it back leaves them at the 0 set
    // above, while the seed and the shade return.
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("$outputsize"), 0.0f);
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("$normalformat"), 0.0f);
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("$randomseed"), 7.0f);
    EXPECT_FLOAT_EQ(material->GetProceduralFloat("shade"), 0.25f);

    const int32_t pending = material->GetPendingRebuilds();
    // The text opens the root element but never closes it; a preset refused this way must not
    // queue a rebuild either.
    EXPECT_FALSE(material->SetPreset("<sbspresets count=\"1\">\n"));
    EXPECT_EQ(material->GetPendingRebuilds(), pending);

    // An empty item between two commas is kept, so later items hold their positions; an attribute
    // value without quotes yields nothing.
    EXPECT_EQ(ExtractPresetAttribute(" <x a=\"1,,2\"/>", "a"), (std::vector<std::string>{"1", "", "2"}));
    EXPECT_TRUE(ExtractPresetAttribute(" <x a=1/>", "a").empty());
}
} // namespace
