/*
 * Builds serialized files in memory with SerializedFileWriter, opens them with SerializedFile and
 * checks what comes back, or that a damaged or foreign file is refused. The usual path runs from
 * the writer through WriteMemoryFile and OpenFile to ReadObject, which fills a LoadTestThing that
 * the test produces beforehand and destroys afterwards. A Scope at the top supplies the class
 * registry and captures log messages, so the expected messages are checked along with the values.
 * The static switch LoadTestThing::s_WithExtraField changes the running layout of the class, so a
 * test that turns it on has to turn it off again for the tests that follow.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/DefectiveSerializedFiles.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"
#include "Tools/Testing/TemporaryFolder.h"

namespace
{
// Opens a file through the virtual file system as the registry does.
int OpenFile(SerializedFile& file, const std::string& path, uint32_t flags = 0)
{
    // The tests vary just the path and the flags; the remaining arguments are the same for every
    // file opened here.
    return file.Open(String(path.c_str()), nullptr, 7168, flags, 0, -1);
}

// Builds the standard file of three objects that several tests share. The ids are ascending with
// gaps and start below zero, and the values differ (-3 holds 30, 1 holds 10, 5 holds 50), so
// reading the wrong object shows up as a wrong value. Tests quote these ids, names and values
// directly, so a change here has to be carried into them.
SerializedFileWriter ThingFile(uint32_t version, bool bigEndian)
{
    SerializedFileWriter::Options options;
    options.version = version;
    options.bigEndian = bigEndian;
    SerializedFileWriter writer(options);
    const int32_t type = AddThingType(writer);
    // Names of four characters: trees of format version 3 carry no meta flags,
    // so their data has no alignment padding.
    writer.AddObject(-3, type, ThingData("frst", 30));
    writer.AddObject(1, type, ThingData("scnd", 10));
    writer.AddObject(5, type, ThingData("thrd", 50));
    return writer;
}

// Declared first in a test so that it outlives the files and objects made after it. Members are
// destroyed in reverse order, so the log capture ends before the registry does.
struct Scope
{
    ScopedRegistry registry;
    LogCapture log;
};
} // namespace

// Writes the same content in each format version from 2 to 17 and in both byte orders, 32 files in
// all, and expects the same objects back. The version checks inside mark where the format gained
// something: external guids at 5, script types at 11, and comparison with the running layout at
// 16.
TEST(SerializedFileTest, EveryStoredLayoutReadsBackInBothByteOrders)
{
    Scope scope;
    for (uint32_t version = 2; version <= 17; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE("version " + std::to_string(version) + (bigEndian ? " big-endian" : ""));
            SerializedFileWriter writer = ThingFile(version, bigEndian);
            writer.AddExternal("library/other.assets");
            // A nonzero word makes it visible whether the guid was stored: it reads back as 7 from
            // version 5 on and as 0 before that.
            writer.GetExternal(0).guid[2] = 7;
            writer.GetExternal(0).type = 3;
            // Older versions have no table of script types, so the count expected below is 0 for
            // them.
            if (version >= 11)
                writer.AddScriptType(1, 12);
            const std::string path = WriteMemoryFile("reader/v" + std::to_string(version) + ".assets", writer);

            SerializedFile file(kMemSerialization);
            // A failed ASSERT leaves the test function at once, so nothing below runs on a file
            // that did not open.
            ASSERT_EQ(OpenFile(file, path), SerializedFile::kOpenSuccess);
            EXPECT_EQ(file.GetVersion(), version);
            EXPECT_EQ(file.IsBigEndian(), bigEndian);
            ASSERT_EQ(file.GetObjects().Size(), 3u);
            EXPECT_EQ(file.GetObjects()[0].localID, -3);
            EXPECT_EQ(file.GetHighestLocalID(), 5);
            EXPECT_EQ(file.GetTypeDescriptor(1), TypeOf<LoadTestThing>());
            // Id 2 lies between the stored ids 1 and 5, so this fails if availability is judged by
            // range alone.
            EXPECT_FALSE(file.IsAvailable(2));
            ASSERT_EQ(file.GetExternalCount(), 1u);
            EXPECT_EQ(file.GetExternal(0).pathName, "library/other.assets");
            EXPECT_EQ(file.GetExternal(0).guid.data[2], version >= 5 ? 7u : 0u);
            EXPECT_EQ(file.GetScriptTypes().Size(), version >= 11 ? 1u : 0u);

            // The test owns the object it produces and passes it to ReadObject to be filled;
            // DestroyObjectInstance at the end of the round releases it.
            LoadTestThing* thing = Object::Produce<LoadTestThing>();
            bool throughTypeTree = false;
            const TypeTree* stored = nullptr;
            file.ReadObject(5, false, true, *thing, throughTypeTree, stored);
            EXPECT_EQ(thing->m_Value, 50);
            EXPECT_STREQ(thing->GetName(), "thrd");
            EXPECT_TRUE(thing->IsPersistent());
            // This compares pointers, not contents: ReadObject hands out the tree held in the
            // file's own type table.
            EXPECT_EQ(stored, file.GetTypes()[0].tree);
            // Types of files before version 16 are never compared with the
            // running layout: they are read through their stored trees.
            EXPECT_EQ(throughTypeTree, version < 16);
            DestroyObjectInstance(thing);
        }
    }
    // The log covers the whole loop, so one message from any version or byte order fails here.
    EXPECT_TRUE(scope.log.Messages().empty());
}

// Damages a good file in one way at a time and checks the result code of Open. A version that is
// too new has a code of its own, so a caller can tell it from damage; the other defects in the
// table share kOpenInvalid.
TEST(SerializedFileTest, DefectiveFilesAreRefused)
{
    struct Case
    {
        SerializedFileDefect defect;
        int result;
    };
    const Case cases[] = {
        {SerializedFileDefect::kTooShort, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kVersionOne, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kVersionTooNew, SerializedFile::kOpenVersionTooNew},
        {SerializedFileDefect::kEndiannessTwo, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kMetadataSizeAllOnes, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kFileSizeBeyondData, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kZeroFileSize, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kDataOffsetBeyondFile, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kExtraMetadataByte, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kShortMetadata, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kTypeCountTooLarge, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kObjectCountTooLarge, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kScriptTypeCountTooLarge, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kExternalCountTooLarge, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kNegativeObjectCount, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kTreeNodeCountTooLarge, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kTreeStringSizeTooLarge, SerializedFile::kOpenInvalid},
        {SerializedFileDefect::kObjectBeyondData, SerializedFile::kOpenInvalid},
    };
    Scope scope;
    for (bool bigEndian : {false, true})
    {
        // Version 17 is the newest layout the tests write, and one undamaged writer per byte order
        // serves as the base for the whole table.
        SerializedFileWriter writer = ThingFile(17, bigEndian);
        for (const Case& c : cases)
        {
            SCOPED_TRACE("defect " + std::to_string(static_cast<int>(c.defect)) + (bigEndian ? " big-endian" : ""));
            // Each round writes to the same path again. The SerializedFile of the round before has
            // already been destroyed at the end of its loop body.
            const std::string path = WriteMemoryFile("reader/defective.assets", WriteDefectiveFile(writer, c.defect));
            SerializedFile file(kMemSerialization);
            EXPECT_EQ(OpenFile(file, path), c.result);
        }
    }
    // Structural defects are refused without a message of their own.
    EXPECT_TRUE(scope.log.Messages().empty());

    // Before version 9 the metadata block sits at the end of the file.
    SerializedFileWriter old = ThingFile(8, false);
    // The metadata is found by another route in this layout, so a few of the defects are tried
    // again on it: an oversized count, a stray metadata byte, a bad byte order mark and a wrong
    // file size.
    for (SerializedFileDefect defect :
         {SerializedFileDefect::kObjectCountTooLarge, SerializedFileDefect::kExtraMetadataByte,
          SerializedFileDefect::kEndiannessTwo, SerializedFileDefect::kFileSizeBeyondData})
    {
        const std::string path = WriteMemoryFile("reader/defective8.assets", WriteDefectiveFile(old, defect));
        SerializedFile file(kMemSerialization);
        EXPECT_EQ(OpenFile(file, path), SerializedFile::kOpenInvalid);
    }
}

// Unlike the structural defects, a wrong build target is reported to the user, because the file is
// intact and has to be built again for the right platform. The message ends with the target number
// found in the file, here 1.
TEST(SerializedFileTest, BuildTargetsOfOtherPlatformsAreRefused)
{
    Scope scope;
    SerializedFileWriter writer = ThingFile(17, false);
    const std::string path =
        WriteMemoryFile("reader/target.assets", WriteDefectiveFile(writer, SerializedFileDefect::kUnknownBuildTarget));
    SerializedFile file(kMemSerialization);
    EXPECT_EQ(OpenFile(file, path), SerializedFile::kOpenInvalid);
    EXPECT_EQ(scope.log.Count("The file can not be loaded because it was created for another build target that is not "
                              "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                              "target platform that it is used by.\nFile's Build target is: 1\n"),
              1u);
}

// Without stored trees the data can be read just by the running classes' own layout, so Open
// insists on a matching engine version. The table also covers two ways round that check: a suffix
// after a line feed in the version string, and the flag for builtin resources.
TEST(SerializedFileTest, FilesWithoutTypeTreesMustComeFromThisEngineVersion)
{
    Scope scope;
    struct Case
    {
        const char* engineVersion;
        uint32_t flags;
        int result;
    };
    // The first two rows show the plain rule: 5.6.0b4 is the running version and opens, 5.5.0f1
    // does not. With the same old version, the suffix 2 is accepted and the suffix 3 refused. The
    // last row repeats the refused plain version, but the flag lets it through.
    const Case cases[] = {
        {"5.6.0b4", 0, SerializedFile::kOpenSuccess},
        {"5.5.0f1", 0, SerializedFile::kOpenInvalid},
        {"5.5.0f1\n2", 0, SerializedFile::kOpenSuccess},
        {"5.5.0f1\n3", 0, SerializedFile::kOpenInvalid},
        {"5.5.0f1", SerializedFile::kOpenFlagBuiltinResources, SerializedFile::kOpenSuccess},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriter writer = ThingFile(17, false);
        writer.GetOptions().typeTreesPresent = false;
        writer.GetOptions().engineVersion = c.engineVersion;
        const std::string path = WriteMemoryFile("reader/notrees.assets", writer);
        SerializedFile file(kMemSerialization);
        EXPECT_EQ(OpenFile(file, path, c.flags), c.result) << c.engineVersion;
    }
    // The quoted text ends with the bare version and a full stop, so it matches the plain 5.5.0f1
    // file but not the one whose version string goes on after a line feed.
    EXPECT_EQ(
        scope.log.Count("Invalid serialized file version. File: \"mem:/reader/notrees.assets\". Expected version: "
                        "5.6.0b4. Actual version: 5.5.0f1."),
        1u);
    // Two of the five files are refused, and each gives one message; the three that open add none.
    EXPECT_EQ(scope.log.Messages().size(), 2u);

    // Without type trees objects are read with the binary reader.
    SerializedFileWriter writer = ThingFile(17, true);
    writer.GetOptions().typeTreesPresent = false;
    SerializedFile file(kMemSerialization);
    ASSERT_EQ(OpenFile(file, WriteMemoryFile("reader/notrees-be.assets", writer)), SerializedFile::kOpenSuccess);
    LoadTestThing* thing = Object::Produce<LoadTestThing>();
    // Starts as true, the opposite of the expected result, so the check below proves that
    // ReadObject writes the flag.
    bool throughTypeTree = true;
    const TypeTree* stored = nullptr;
    file.ReadObject(-3, false, false, *thing, throughTypeTree, stored);
    EXPECT_FALSE(throughTypeTree);
    EXPECT_EQ(stored, nullptr);
    EXPECT_EQ(thing->m_Value, 30);
    DestroyObjectInstance(thing);
}

// In version 15 the script index is stored with the object, not with its type. On opening, one
// stored type whose objects use different scripts becomes several types in memory. Here the
// objects carry indices 0, 1 and 0, which gives two types and the type indices 0, 1 and 0.
TEST(SerializedFileTest, OldFilesSplitTypesByTheirObjectsScriptIndices)
{
    Scope scope;
    SerializedFileWriter::Options options;
    options.version = 15;
    SerializedFileWriter writer(options);
    const int32_t type = AddThingType(writer);
    writer.AddObject(1, type, ThingData("a", 1)).scriptTypeIndex = 0;
    writer.AddObject(2, type, ThingData("b", 2)).scriptTypeIndex = 1;
    writer.AddObject(3, type, ThingData("c", 3)).scriptTypeIndex = 0;
    // The order matters: an object's scriptTypeIndex is a position in this list, so index 0 leads
    // to local id 100 and index 1 to 200.
    writer.AddScriptType(0, 100);
    writer.AddScriptType(0, 200);
    SerializedFile file(kMemSerialization);
    ASSERT_EQ(OpenFile(file, WriteMemoryFile("reader/v15.assets", writer)), SerializedFile::kOpenSuccess);
    ASSERT_EQ(file.GetTypes().Size(), 2u);
    EXPECT_EQ(file.GetObjects()[0].typeIndex, 0);
    EXPECT_EQ(file.GetObjects()[1].typeIndex, 1);
    EXPECT_EQ(file.GetObjects()[2].typeIndex, 0);
    EXPECT_EQ(file.GetTypes()[1].scriptTypeIndex, 1);
    int32_t classID = 0;
    SerializedScriptType script{};
    // Starts as another label than the expected one, so the check shows that GetObjectInfo reports
    // the label the file was constructed with.
    MemoryLabel label = kMemDefault;
    ASSERT_TRUE(file.GetObjectInfo(2, classID, script, label));
    EXPECT_EQ(classID, LoadTestThing::kClassID);
    // Object 2 has script index 1, and the second script type added has local id 200.
    EXPECT_EQ(script.localID, 200);
    EXPECT_EQ(label, kMemSerialization);

    // Objects of one type that disagree about stripping make the file invalid.
    writer.GetObject(1).scriptTypeIndex = 0;
    // GetObject takes a position, so this is the object with id 2. With script index 0 it now
    // falls into the same type as objects 1 and 3, which are not stripped, and a type can hold
    // just one answer to that question.
    writer.GetObject(1).stripped = true;
    const std::string path = WriteMemoryFile("reader/v15-stripped.assets", writer);
    SerializedFile stripped(kMemSerialization);
    EXPECT_EQ(OpenFile(stripped, path), SerializedFile::kOpenInvalid);
    EXPECT_EQ(scope.log.Count("Invalid serialized file. File: \"" + path + "\""), 1u);
}

// Some stored class ids are replaced while the file is opened. One is replaced by its number alone
// (241 becomes 240), another by the script it refers to (a behaviour using script 12000 of the
// builtin resources becomes 218). A behaviour with the neighbouring script id 12001 keeps its
// class, so the match is on the exact id.
TEST(SerializedFileTest, RetiredClassIdsArePatched)
{
    Scope scope;
    SerializedFileWriter writer;
    const int32_t mixer = writer.AddType(241);
    const int32_t terrain = writer.AddType(kMonoBehaviourClassID);
    writer.GetType(terrain).scriptTypeIndex = 0;
    writer.AddScriptType(1, 12000);
    // Both script types were given file index 1, which refers to this first external; without it
    // they would have nothing to point at.
    writer.AddExternal("library/sorvi default resources");
    const int32_t other = writer.AddType(kMonoBehaviourClassID);
    writer.GetType(other).scriptTypeIndex = 1;
    writer.AddScriptType(1, 12001);
    writer.GetOptions().typeTreesPresent = false;
    // The objects have no data because the test asks for their class and never reads them.
    writer.AddObject(1, mixer, {});
    writer.AddObject(2, terrain, {});
    writer.AddObject(3, other, {});
    SerializedFile file(kMemSerialization);
    ASSERT_EQ(OpenFile(file, WriteMemoryFile("reader/patched.assets", writer)), SerializedFile::kOpenSuccess);
    int32_t classIDs[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        SerializedScriptType script{};
        MemoryLabel label;
        // The objects were added with ids 1 to 3 in the order of the array, hence i + 1.
        ASSERT_TRUE(file.GetObjectInfo(i + 1, classIDs[i], script, label));
    }
    EXPECT_EQ(classIDs[0], 240);
    EXPECT_EQ(classIDs[1], 218);
    EXPECT_EQ(classIDs[2], kMonoBehaviourClassID);

    // The direct lookup identifies the builtin file by its guid. An id it does not know, such as
    // 11999, gives -1.
    FileIdentifier builtin;
    builtin.guid.data[2] = 14;
    EXPECT_EQ(GetClassIDForBuiltinScript(builtin, 12000), 218);
    EXPECT_EQ(GetClassIDForBuiltinScript(builtin, 11999), -1);
}

// When the stored layout differs from that of the running class, the object has to be read through
// the stored tree. Fields are matched there, and one that was not stored keeps the value it had
// before the read.
TEST(SerializedFileTest, LayoutDifferencesReadThroughTheStoredTree)
{
    Scope scope;
    // Stored without m_Extra; the running class now has it.
    SerializedFileWriter writer = ThingFile(17, false);
    const std::string path = WriteMemoryFile("reader/layout.assets", writer);
    // Switched on after the file is written, so the stored tree lacks the field, and before it is
    // opened, so that both opening and reading see the class with it.
    LoadTestThing::s_WithExtraField = true;
    SerializedFile file(kMemSerialization);
    ASSERT_EQ(OpenFile(file, path), SerializedFile::kOpenSuccess);
    LoadTestThing* thing = Object::Produce<LoadTestThing>();
    // Set before the read, so the check below can tell a field left alone from one that was reset.
    thing->m_Extra = 2.0f;
    bool throughTypeTree = false;
    const TypeTree* stored = nullptr;
    file.ReadObject(1, false, true, *thing, throughTypeTree, stored);
    // The switch is static and would otherwise change the layout written by later tests.
    LoadTestThing::s_WithExtraField = false;
    EXPECT_TRUE(throughTypeTree);
    EXPECT_EQ(thing->m_Value, 10);
    EXPECT_STREQ(thing->GetName(), "scnd");
    EXPECT_EQ(thing->m_Extra, 2.0f); // absent from the stored data: kept
    EXPECT_EQ(file.GetTypes()[0].layoutState, 1);
    DestroyObjectInstance(thing);
    EXPECT_TRUE(scope.log.Messages().empty());
}

// When the reader uses fewer bytes than were stored, the message has to name the culprit. The
// object filled is a LoadTestThing in all three cases, so the wording follows the class id stored
// in the file, not the object passed in. The mismatch is reported but does not undo the read:
// m_Value is still 1.
TEST(SerializedFileTest, SizeMismatchesNameTheClass)
{
    struct Case
    {
        int32_t classID;
        const char* message;
    };
    const Case cases[] = {
        {LoadTestThing::kClassID,
         "Mismatched serialization in the builtin class 'LoadTestThing'. (Read 24 bytes but expected 28 bytes)"},
        {kUnregisteredClassID,
         "Mismatched serialization in the unknown class with type id '9299'. (Read 24 bytes but expected 28 bytes)"},
        {kMonoBehaviourClassID,
         "A script behaviour (script unknown or not yet loaded) has a different serialization layout when loading. "
         "(Read 24 bytes but expected 28 bytes)\nDid you #ifdef SORVI_EDITOR a section of your serialized properties "
         "in any of your scripts?"},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so that the count of messages below concerns this file alone.
        Scope scope;
        // Stored without a type tree, so the binary reader is used; the stored
        // size has 4 bytes the running class does not read.
        SerializedFileWriter writer;
        writer.GetOptions().typeTreesPresent = false;
        const int32_t type = writer.AddType(c.classID);
        // Four bytes of length, three characters, one of padding, four for the value and twelve
        // for the pointer make 24. The four zeros added next give the 28 bytes the messages
        // expect.
        std::vector<uint8_t> data = ThingData("abc", 1); // 24 bytes
        data.resize(data.size() + 4, 0);
        writer.AddObject(1, type, data);
        SerializedFile file(kMemSerialization);
        ASSERT_EQ(OpenFile(file, WriteMemoryFile("reader/mismatch.assets", writer)), SerializedFile::kOpenSuccess);
        LoadTestThing* thing = Object::Produce<LoadTestThing>();
        bool throughTypeTree = false;
        const TypeTree* stored = nullptr;
        file.ReadObject(1, false, true, *thing, throughTypeTree, stored);
        EXPECT_EQ(thing->m_Value, 1);
        EXPECT_EQ(scope.log.Count(c.message), 1u) << c.message;
        EXPECT_EQ(scope.log.Messages().size(), 1u);
        DestroyObjectInstance(thing);
    }
}

// Objects of one file are read one after another with the same reader; each
// starts as a first read would, whatever the one before it ran into.
TEST(SerializedFileTest, EachObjectReadStartsCleanAfterTheOneBefore)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Scope scope;
        SerializedFileWriter::Options options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        const int32_t current = AddThingType(writer);
        // A second type stored with a field the running class lacks: its
        // objects go through the stored tree, the others through the binary reader.
        LoadTestThing::s_WithExtraField = true;
        const int32_t older = AddThingType(writer);
        // Has to be built while the switch is on, like the type above it, so that the data
        // contains the extra field its stored tree describes.
        std::vector<uint8_t> olderData = ThingData("oldr", 20);
        LoadTestThing::s_WithExtraField = false;
        writer.AddObject(1, current, ThingData("frst", 10));
        writer.AddObject(2, older, olderData);
        // Stored shorter than its value: the read leaves the object's bytes.
        writer.AddObject(3, current, ThingData("shrt", 30)).byteSizeOverride = 10;
        writer.AddObject(4, current, ThingData("frth", 40));
        writer.AddObject(5, older, olderData);
        writer.AddObject(6, current, ThingData("last", 60));
        SerializedFile file(kMemSerialization);
        ASSERT_EQ(OpenFile(file, WriteMemoryFile("reader/sequence.assets", writer)), SerializedFile::kOpenSuccess);

        // Object 4 follows the failed read and object 5 goes back to the stored tree, so state
        // left behind in either reader would give wrong values here.
        const struct
        {
            int64_t localID;
            const char* name;
            int32_t value;
            bool throughTypeTree;
        } expected[] = {{1, "frst", 10, false}, {2, "oldr", 20, true}, {3, "shrt", 0, false},
                        {4, "frth", 40, false}, {5, "oldr", 20, true}, {6, "last", 60, false}};
        for (const auto& e : expected)
        {
            LoadTestThing* thing = Object::Produce<LoadTestThing>();
            bool throughTypeTree = false;
            const TypeTree* stored = nullptr;
            // The loading thread's option on every other read.
            file.ReadObject(e.localID, e.localID % 2 == 0, true, *thing, throughTypeTree, stored);
            EXPECT_STREQ(thing->GetName(), e.name) << e.localID;
            EXPECT_EQ(thing->m_Value, e.value) << e.localID;
            EXPECT_EQ(throughTypeTree, e.throughTypeTree) << e.localID;
            DestroyObjectInstance(thing);
        }
        // The short object alone reports: once leaving its bytes, once for the size.
        size_t corrupted = 0;
        // Searches for a fixed part of the message instead of comparing the whole text; each match
        // adds 1 to the count.
        for (const std::string& message : scope.log.Messages())
            corrupted += message.find("is corrupted! Remove it and launch sorvi again!") != std::string::npos;
        EXPECT_EQ(corrupted, 1u);
        EXPECT_EQ(scope.log.Count("Mismatched serialization in the builtin class 'LoadTestThing'. (Read 8 bytes but "
                                  "expected 10 bytes)"),
                  1u);
        EXPECT_EQ(scope.log.Messages().size(), 2u);
    }
}

// Opening a file as builtin resources decides the hide flags of the objects read from it, whatever
// they were before.
TEST(SerializedFileTest, BuiltinResourceObjectsComeBackWithHideFlags63)
{
    Scope scope;
    SerializedFile file(kMemSerialization);
    ASSERT_EQ(OpenFile(file, WriteMemoryFile("reader/builtin", ThingFile(17, false)),
                       SerializedFile::kOpenFlagBuiltinResources),
              SerializedFile::kOpenSuccess);
    LoadTestThing* thing = Object::Produce<LoadTestThing>();
    // 0x40 is the bit just above the six that make up 63. If the flags were combined the result
    // would be 127, so 63 shows that the old value is replaced.
    thing->SetHideFlags(0x40);
    bool throughTypeTree = false;
    const TypeTree* stored = nullptr;
    file.ReadObject(1, false, true, *thing, throughTypeTree, stored);
    EXPECT_EQ(thing->GetHideFlags(), 63u);
    DestroyObjectInstance(thing);
}

// Describes an old layout by hand and expects the stored tree to bridge the gap: the 16-bit value
// is widened to the field of today, and the bytes of the vanished field are skipped so that the
// pointer after it is found.
TEST(SerializedFileTest, HandBuiltOldLayoutsAreConverted)
{
    Scope scope;
    // m_Value was stored as a 16-bit integer, and a field that no longer
    // exists lies between it and the pointer.
    TypeTreeBuilder tree("LoadTestThing");
    tree.String("m_Name");
    // The alignment here and the Align call in the data below have to agree, or the fields after
    // the value would be read two bytes off.
    tree.Field("m_Value", "SInt16", 2).Align();
    tree.Field("m_Gone", "float", 4);
    tree.PPtr("m_Target", "Object");
    SerializedFileWriter writer;
    const int32_t type = writer.AddType(LoadTestThing::kClassID, &tree.Finish());
    ByteWriter data;
    data.WriteAlignedString("old");
    // A negative number checks that widening keeps the sign; without sign extension it would come
    // back as 65531.
    data.WriteI16(-5);
    data.Align();
    data.WriteFloat(1.5f);
    data.WriteI32(0);
    data.WriteI64(0);
    writer.AddObject(1, type, data.Bytes());
    for (bool bigEndian : {false, true})
    {
        // The object data is built once, before the loop. Just the writer's byte order changes
        // between rounds, and the value must come out as -5 in both.
        writer.GetOptions().bigEndian = bigEndian;
        SerializedFile file(kMemSerialization);
        ASSERT_EQ(OpenFile(file, WriteMemoryFile("reader/old-layout.assets", writer)), SerializedFile::kOpenSuccess);
        LoadTestThing* thing = Object::Produce<LoadTestThing>();
        bool throughTypeTree = false;
        const TypeTree* stored = nullptr;
        file.ReadObject(1, false, true, *thing, throughTypeTree, stored);
        EXPECT_TRUE(throughTypeTree);
        EXPECT_EQ(thing->m_Value, -5) << bigEndian;
        EXPECT_STREQ(thing->GetName(), "old");
        DestroyObjectInstance(thing);
    }
    EXPECT_TRUE(scope.log.Messages().empty());
}

// Version 10 has no stored table of script types, so Open has to take the script reference from
// each behaviour's data, using the tree to find m_Script. If the tree has no such field, the file
// is refused with a message.
TEST(SerializedFileTest, OldBehavioursFindTheirScriptInTheirData)
{
    Scope scope;
    for (bool withScript : {true, false})
    {
        TypeTreeBuilder tree("MonoBehaviour");
        tree.PPtr("m_GameObject", "GameObject");
        tree.Field("m_Enabled", "UInt8", 1).Align();
        if (withScript)
        {
            tree.Begin("m_Script", "PPtr<MonoScript>");
            tree.Field("m_FileID", "int", 4).Field("m_PathID", "int", 4).End();
        }
        SerializedFileWriter::Options options;
        options.version = 10;
        SerializedFileWriter writer(options);
        const int32_t type = writer.AddType(kMonoBehaviourClassID, &tree.Finish());
        ByteWriter data;
        // The bytes follow the tree: 12 for m_GameObject, then the enabled byte padded to 4, then
        // at offset 16 the file index 1 and at offset 20 the path id 77.
        data.WriteZeros(12);
        data.WriteU8(1);
        data.Align();
        data.WriteI32(1);
        data.WriteI32(77);
        writer.AddObject(1, type, data.Bytes());
        writer.GetType(type).typeKey = kMonoBehaviourClassID;

        SerializedFile file(kMemSerialization);
        const int result = OpenFile(file, WriteMemoryFile("reader/behaviour.assets", writer));
        if (!withScript)
        {
            EXPECT_EQ(result, SerializedFile::kOpenInvalid);
            // The log is shared by both rounds and the good file comes first, so a count of 1 also
            // shows that the good file did not give this message.
            EXPECT_EQ(scope.log.Count("Script extraction failure"), 1u);
            continue;
        }
        ASSERT_EQ(result, SerializedFile::kOpenSuccess);
        // The writer was given no script type, so this one entry was made from the object's data.
        ASSERT_EQ(file.GetScriptTypes().Size(), 1u);
        EXPECT_EQ(file.GetScriptTypes()[0].fileIndex, 1);
        EXPECT_EQ(file.GetScriptTypes()[0].localID, 77);
        int32_t classID = 0;
        SerializedScriptType script{};
        MemoryLabel label;
        ASSERT_TRUE(file.GetObjectInfo(1, classID, script, label));
        EXPECT_EQ(classID, kMonoBehaviourClassID);
        EXPECT_EQ(script.localID, 77);
    }
}

// Objects are found by local id whether the file numbers them without gaps,
// with gaps, or repeats an id (the first of a repeated id is read).
TEST(SerializedFileTest, ObjectsAreFoundByLocalIdInEveryNumbering)
{
    struct Case
    {
        const char* name;
        std::vector<int64_t> ids;
        std::vector<int64_t> absent;
    };
    // The repeat row is the tricky one: ids 1, 1, 3 are three objects spanning three numbers, so
    // comparing the span with the count would take them for dense and find an object for the
    // absent id 2.
    const Case cases[] = {
        {"dense", {1, 2, 3, 4}, {0, 5, -1}},
        {"dense through zero", {-2, -1, 0, 1}, {-3, 2}},
        {"gaps", {1, 2, 5}, {0, 3, 4, 6}},
        {"repeat", {1, 1, 3}, {0, 2, 4}},
        {"one", {7}, {6, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scope scope;
        SerializedFileWriter writer;
        const int32_t type = AddThingType(writer);
        // The value stored is the object's position, so a read shows which entry of the table was
        // found.
        for (size_t i = 0; i < c.ids.size(); ++i)
            writer.AddObject(c.ids[i], type, ThingData("name", static_cast<int32_t>(i)));
        const std::string path = WriteMemoryFile(std::string("reader/numbering-") + c.name + ".assets", writer);
        SerializedFile file(kMemSerialization);
        ASSERT_EQ(OpenFile(file, path), SerializedFile::kOpenSuccess);
        for (size_t i = 0; i < c.ids.size(); ++i)
        {
            EXPECT_TRUE(file.IsAvailable(c.ids[i])) << c.ids[i];
            // The second of two equal ids cannot be read by id: looking it up gives the first,
            // whose value is i - 1. The test compares neighbours, so repeated ids have to stand
            // next to each other in the table.
            if (i > 0 && c.ids[i] == c.ids[i - 1])
                continue;
            LoadTestThing* thing = Object::Produce<LoadTestThing>();
            bool throughTypeTree = false;
            const TypeTree* stored = nullptr;
            file.ReadObject(c.ids[i], false, true, *thing, throughTypeTree, stored);
            EXPECT_EQ(thing->m_Value, static_cast<int32_t>(i)) << c.ids[i];
            DestroyObjectInstance(thing);
        }
        for (int64_t id : c.absent)
            EXPECT_FALSE(file.IsAvailable(id)) << id;
    }
}

// Files are read in place (memory files in their chunks, local files
// mapped): objects whose bytes cross a chunk border read whole, and a memory
// file written again while open still gives the objects it held at open.
TEST(SerializedFileTest, FilesReadInPlaceGiveTheObjectsTheyHeldWhenOpened)
{
    Scope scope;
    SerializedFileWriter writer;
    const int32_t type = AddThingType(writer);
    // Names of 150 characters: 600 objects cover a dozen 8192-byte chunks.
    constexpr int kCount = 600;
    for (int i = 1; i <= kCount; ++i)
        writer.AddObject(i, type, ThingData((std::string(150, char('a' + i % 26))).c_str(), 10 * i));
    const std::vector<uint8_t> bytes = writer.Write().bytes;
    // Guards the premise of the test: with a file that fits into few chunks, hardly any object
    // would cross a border.
    ASSERT_GT(bytes.size(), 10u * 8192u);
    TemporaryFolder folder("sorvi-inplace");
    const std::string local = folder / "things.assets";
    ASSERT_TRUE(WriteWholeFile(bytes.data(), bytes.size(), String(local.c_str())));

    for (const bool inMemory : {true, false})
    {
        SCOPED_TRACE(inMemory ? "memory file" : "local file");
        const std::string path = inMemory ? WriteMemoryFile("inplace/things.assets", bytes) : local;
        SerializedFile file(kMemSerialization);
        ASSERT_EQ(OpenFile(file, path), SerializedFile::kOpenSuccess);
        if (inMemory)
        {
            // Overwrites the memory file with zeros of the same size while it is open. If the
            // reader looked at the new content, the names and values below would be lost.
            const std::vector<uint8_t> zeros(bytes.size(), 0);
            WriteMemoryFile("inplace/things.assets", zeros);
        }
        // Wrong objects are counted and checked once after the loop, so a broken read gives one
        // failure and not hundreds.
        int wrong = 0;
        for (int i = 1; i <= kCount; ++i)
        {
            LoadTestThing* thing = Object::Produce<LoadTestThing>();
            bool throughTypeTree = false;
            const TypeTree* stored = nullptr;
            file.ReadObject(i, false, true, *thing, throughTypeTree, stored);
            wrong += thing->m_Value != 10 * i || std::string(thing->GetName()) != std::string(150, char('a' + i % 26));
            DestroyObjectInstance(thing);
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(scope.log.Messages().empty());
}
