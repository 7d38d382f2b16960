/*
 * Sends small structs through a JSON writer and a JSON reader and checks the text, the values and
 * the error messages. A struct's Transfer method names its members once and serves both
 * directions: JsonWriteTransfer collects them into a document, which JsonDocumentToText formats,
 * and JsonReadTransfer looks them up by name. ToText and FromText wrap these two paths for Sample,
 * while tests that need a particular flag, version or node build the transfer themselves. A reader
 * is given a pointer into the caller's buffer, so the buffer is kept alive for as long as the
 * reader is used.
 */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Mono/Json/JsonWriteTransfer.h"

namespace
{
// A value of every kind the transfers move, visited like an engine type.
struct Sample
{
    // The default is not 0, so a test can tell a member that was left alone (7) from one that was
    // read from null (0).
    int32_t count = 7;
    // 0.1 has no exact binary form. The text shows the float widened to a double:
    // 0.10000000149011612.
    float speed = 0.1f;
    uint8_t flag = 1; // a boolean: meta flag 0x100
    String label = String("hi");
    Vector3f position{1, 2, 3};
    DynamicArray<float> weights{kMemTempAlloc};
    uint64_t hash = 1;
    double precise = 0.0;

    static const char* GetTypeString() { return "Sample"; }
    // The order of these calls is the order of the members in the written text. Reading goes by
    // name, so the order in the text does not matter there.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(flag, "flag", kJsonMetaBoolean);
        transfer.Transfer(label, "label");
        transfer.Transfer(position, "position");
        transfer.Transfer(weights, "weights");
        // With this flag the number becomes a string of 16 hex digits, lowest byte first: 1 is
        // written as "0100000000000000".
        transfer.Transfer(hash, "hash", kJsonMetaHex64);
        transfer.Transfer(precise, "precise");
    }
};

struct Small
{
    int32_t a = 1;
    // Stays empty so that the pretty text has to show an array without elements.
    DynamicArray<int32_t> empty{kMemTempAlloc};
    Vector3f v{0, 0, 0};
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(empty, "empty");
        transfer.Transfer(v, "v");
    }
};

std::string ToText(Sample& sample, bool pretty)
{
    JsonWriteTransfer writer(kJsonTransferEntryOperation);
    sample.Transfer(writer);
    String text;
    JsonDocumentToText(writer, text, pretty);
    return text.CStr();
}

// Reads text into sample; the error text, empty on success.
std::string FromText(const char* text, Sample& sample)
{
    // The reader takes a writable character pointer, so the constant text is copied into a buffer
    // that lives until the reader is destroyed.
    std::string buffer(text);
    String error;
    JsonReadTransfer* reader = CreateJsonReader(buffer.data(), 0, true, error);
    // A null reader means the text was refused. The sample has not been touched at this point, and
    // there is nothing to destroy.
    if (reader == nullptr)
        return error.CStr();
    sample.Transfer(*reader);
    DestroyJsonReader(reader);
    return "";
}

TEST(JsonTransferTest, CompactTextOfEveryKind)
{
    Sample sample;
    sample.weights.PushBack(1.0f);
    // The sign of a negative zero is dropped: the expected text has 0.0 for this element.
    sample.weights.PushBack(-0.0f);
    // Whole floats and doubles keep a ".0", which sets them apart from integers such as count.
    EXPECT_EQ(ToText(sample, false), "{\"count\":7,\"speed\":0.10000000149011612,\"flag\":true,\"label\":\"hi\","
                                     "\"position\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"weights\":[1.0,0.0],"
                                     "\"hash\":\"0100000000000000\",\"precise\":0.0}");
}

TEST(JsonTransferTest, PrettyTextIndentsFourSpaces)
{
    Small small;
    JsonWriteTransfer writer(0);
    small.Transfer(writer);
    String text;
    JsonDocumentToText(writer, text, true);
    // An empty array stays on its line as [], while the members of the nested object move in by
    // another four spaces.
    EXPECT_STREQ(text.CStr(), "{\n    \"a\": 1,\n    \"empty\": [],\n    \"v\": {\n        \"x\": 0.0,\n"
                              "        \"y\": 0.0,\n        \"z\": 0.0\n    }\n}");
}

// The values of count, flag and hash differ from the defaults of a new Sample, so a member that
// the reader skipped would show up.
TEST(JsonTransferTest, RoundTripKeepsValues)
{
    Sample written;
    written.count = -5;
    written.speed = 0.1f;
    written.flag = 0;
    // A quote, a backslash, a newline and a control character must all be escaped in JSON, and the
    // reader has to undo each of them.
    written.label = "a\"b\\c\n\x01";
    written.position = Vector3f(4, 5, 6);
    written.weights.PushBack(2.5f);
    // Eight different bytes, so a writer and a reader that disagreed on the byte order could not
    // give the same number back.
    written.hash = 0x1122334455667788ull;
    written.precise = NAN;
    const std::string text = ToText(written, true);
    Sample read;
    ASSERT_EQ(FromText(text.c_str(), read), "");
    EXPECT_EQ(read.count, -5);
    EXPECT_EQ(read.speed, 0.1f);
    EXPECT_EQ(read.flag, 0);
    EXPECT_STREQ(read.label.CStr(), "a\"b\\c\n\x01");
    EXPECT_EQ(read.position.z, 6.0f);
    // Stops the test before the element access below if the array came back empty.
    ASSERT_EQ(read.weights.Size(), 1u);
    EXPECT_EQ(read.weights[0], 2.5f);
    EXPECT_EQ(read.hash, 0x1122334455667788ull);
    // NaN is not equal to itself, so a plain comparison could not check it.
    EXPECT_TRUE(std::isnan(read.precise));
}

TEST(JsonTransferTest, SpecialNumbersAndEscapes)
{
    Sample sample;
    // Infinity has no form in standard JSON. The writer puts out the bare word, and the reader
    // accepts it again below.
    sample.precise = -INFINITY;
    sample.label = "\t\x1f";
    const std::string text = ToText(sample, false);
    EXPECT_NE(text.find("\"precise\":-Infinity"), std::string::npos) << text;
    EXPECT_NE(text.find("\"label\":\"\\t\\u001F\""), std::string::npos) << text;
    Sample read;
    ASSERT_EQ(FromText("{\"precise\":Infinity,\"label\":\"ab\\u0000cd\"}", read), "");
    EXPECT_EQ(read.precise, INFINITY);
    EXPECT_STREQ(read.label.CStr(), "ab");
}

TEST(JsonTransferTest, ErrorsOfTheEntryReader)
{
    // Broken syntax gives a message with the parse error prefix. Text that parses but has an array
    // or a number at its root gets a message of its own.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "JSON parse error: The document is empty."},
        {" \t\r\n", "JSON parse error: The document is empty."},
        {"{}{}", "JSON parse error: The document root must not follow by other values."},
        {"[1]", "JSON must represent an object type."},
        {"3", "JSON must represent an object type."},
        {"{\"a\":}", "JSON parse error: Invalid value."},
    };
    for (const auto& c : cases)
    {
        Sample sample;
        EXPECT_EQ(FromText(c.text, sample), c.error) << c.text;
        // The default count shows that a refused text leaves the target as it was.
        EXPECT_EQ(sample.count, 7) << c.text;
    }
}

TEST(JsonTransferTest, NestingBeyondTheLimitIsAParseError)
{
    // The enclosing object counts as a level too. With as many arrays as the limit inside it, the
    // text is one level too deep; with one array fewer it is exactly at the limit and parses.
    std::string deep(kJsonNestingLimit, '[');
    deep += std::string(kJsonNestingLimit, ']');
    Sample sample;
    EXPECT_EQ(FromText(("{\"a\":" + deep + "}").c_str(), sample),
              "JSON parse error: The document nests objects and arrays too deeply.");
    std::string allowed(kJsonNestingLimit - 1, '[');
    allowed += std::string(kJsonNestingLimit - 1, ']');
    // Sample has no member "a", so the text parses and nothing is read from it.
    EXPECT_EQ(FromText(("{\"a\":" + allowed + "}").c_str(), sample), "");
}

TEST(JsonTransferTest, ConversionsOfTheReader)
{
    // Numbers are cut towards zero (3.99 gives 3, -3.99 gives -3), and 4294967297, which is 2^32 +
    // 1, keeps its low 32 bits and gives 1. Text read as a float ignores the exponent, so "1.5e3"
    // gives 1.5. The text "true" does not set a uint8_t flag. Null gives zero or an empty string,
    // whereas a missing member keeps its default, as speed and flag do in the last row.
    struct Case
    {
        const char* text;
        int32_t count;
        float speed;
        uint8_t flag;
        const char* label;
    } cases[] = {
        {"{\"count\":3.99,\"speed\":3,\"flag\":\"true\",\"label\":1.5}", 3, 3.0f, 0, "1.500000"},
        {"{\"count\":-3.99,\"speed\":\"1.5e3\",\"flag\":1,\"label\":true}", -3, 1.5f, 1, "true"},
        {"{\"count\":\"42\",\"speed\":null,\"flag\":true,\"label\":null}", 42, 0.0f, 1, ""},
        {"{\"count\":null,\"speed\":false,\"flag\":null,\"label\":{}}", 0, 0.0f, 0, ""},
        {"{\"count\":4294967297,\"label\":4294967295}", 1, 0.1f, 1, "4294967295"},
    };
    for (const Case& c : cases)
    {
        Sample sample;
        ASSERT_EQ(FromText(c.text, sample), "") << c.text;
        EXPECT_EQ(sample.count, c.count) << c.text;
        EXPECT_EQ(sample.speed, c.speed) << c.text;
        EXPECT_EQ(sample.flag, c.flag) << c.text;
        EXPECT_STREQ(sample.label.CStr(), c.label) << c.text;
    }
}

TEST(JsonTransferTest, MissingMembersLeaveValuesAndPartialObjectsChangeOnlyTheirMembers)
{
    Sample sample;
    sample.weights.PushBack(1);
    // Names are compared with their case, so "Count" does not reach count. The object for position
    // has y alone, and x and z keep their values.
    ASSERT_EQ(FromText("{\"Count\":9,\"unknown\":1,\"position\":{\"y\":8}}", sample), "");
    EXPECT_EQ(sample.count, 7);
    EXPECT_EQ(sample.position.x, 1.0f);
    EXPECT_EQ(sample.position.y, 8.0f);
    EXPECT_EQ(sample.position.z, 3.0f);
    EXPECT_EQ(sample.weights.Size(), 1u);
}

TEST(JsonTransferTest, ArrayMemberOfAnotherKindIsReportedAndEmptied)
{
    // The capture has to exist before the read, since the message is logged during it.
    LogCapture log;
    Sample sample;
    sample.weights.PushBack(1);
    ASSERT_EQ(FromText("{\"weights\":{}}", sample), "");
    EXPECT_EQ(sample.weights.Size(), 0u);
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
}

TEST(JsonTransferTest, DataVersionFromNumberTextOrAbsence)
{
    const struct
    {
        const char* text;
        int version;
    } cases[] = {{"{\"serializedVersion\":2}", 2}, {"{\"serializedVersion\":\"2\"}", 2}, {"{}", 1}};
    for (const auto& c : cases)
    {
        std::string buffer(c.text);
        JsonReadTransfer reader(buffer.data(), 0, kMemTempAlloc, false);
        // The version is known without any transfer having run, and it is 1 when the text does not
        // give one.
        EXPECT_EQ(reader.GetDataVersion(), c.version) << c.text;
    }
}

TEST(JsonTransferTest, RenamedFieldsAreFoundUnderTheirFormerNames)
{
    OldFieldNameTable table;
    // The entry is kept under the type name, with the former field name first and the present one
    // second.
    table.Add("Sample", "m_OldCount", "count");
    std::string buffer("{\"m_OldCount\":12}");
    JsonReadTransfer reader(buffer.data(), 0, kMemTempAlloc, true);
    reader.SetRenameTable(&table);
    Sample sample;
    reader.Transfer(sample, nullptr);
    EXPECT_EQ(sample.count, 7) << "a null name reads only array elements";
    // The table is searched by type, so the reader has to know the current type before the fields
    // are transferred. Then m_OldCount is found for count and gives 12.
    reader.SetCurrentTypeName("Sample");
    sample.Transfer(reader);
    EXPECT_EQ(sample.count, 12);
}

TEST(JsonTransferTest, WriteSerializedVersionIsText)
{
    JsonWriteTransfer writer(0);
    // The number is stored as text. The reader accepts both forms, as the version test above
    // shows.
    writer.WriteSerializedVersion(2);
    String text;
    JsonDocumentToText(writer, text, false);
    EXPECT_STREQ(text.CStr(), "{\"serializedVersion\":\"2\"}");
}
} // namespace

namespace
{
// Covers a real bool and a 64-bit integer, which Sample does not have, and a field that a transfer
// flag can leave out.
struct EngineFlags
{
    bool wrap = false;
    int64_t wide = 5;
    uint64_t hash = 9;
    int32_t skipped = 1;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(wrap, "wrap");
        transfer.Transfer(wide, "wide");
        transfer.Transfer(hash, "hash", kJsonMetaHex64);
        transfer.Transfer(skipped, "skipped", kJsonMetaEditorOnly);
    }
};

TEST(JsonTransferTest, EngineBoolsWideIntegersAndSkippedFields)
{
    // A real bool does accept the text "TRUE" in any case shown here, unlike the uint8_t flag of
    // Sample. The hash text runs from the lowest byte, so "ff00000000000000" is 0xFF; the short
    // "ff" is ignored and leaves 9, and a plain number is taken as it is.
    const struct
    {
        const char* text;
        bool wrap;
        int64_t wide;
        uint64_t hash;
    } cases[] = {
        {"{\"wrap\":\"TRUE\",\"wide\":-9000000000,\"hash\":\"ff00000000000000\"}", true, -9000000000LL, 0xFF},
        {"{\"wrap\":2,\"wide\":2.75,\"hash\":\"ff\"}", true, 2, 9},
        {"{\"wrap\":\"yes\",\"wide\":\"12\",\"hash\":7}", false, 12, 7},
    };
    for (const auto& c : cases)
    {
        std::string buffer(c.text);
        JsonReadTransfer reader(buffer.data(), kJsonTransferSkipEditorOnly, kMemTempAlloc, false);
        EngineFlags flags;
        flags.Transfer(reader);
        EXPECT_EQ(flags.wrap, c.wrap) << c.text;
        EXPECT_EQ(flags.wide, c.wide) << c.text;
        EXPECT_EQ(flags.hash, c.hash) << c.text;
    }
    // The flag that made the reader pass over the editor-only field also keeps "skipped" out of
    // the written text.
    JsonWriteTransfer writer(kJsonTransferSkipEditorOnly);
    EngineFlags flags;
    flags.Transfer(writer);
    String text;
    JsonDocumentToText(writer, text, false);
    EXPECT_STREQ(text.CStr(), "{\"wrap\":false,\"wide\":5,\"hash\":\"0900000000000000\"}");
}

TEST(JsonTransferTest, ReferencesTravelAsInstanceIdsWithoutTheFileFlag)
{
    JsonWriteTransfer writer(0);
    int32_t id = 1234;
    // Without the file flag the instance ID travels in m_FileID, and m_PathID is 0.
    writer.TransferPPtr(id);
    String text;
    JsonDocumentToText(writer, text, false);
    EXPECT_STREQ(text.CStr(), "{\"m_FileID\":1234,\"m_PathID\":0}");
    std::string buffer(text.CStr());
    JsonReadTransfer reader(buffer.data(), 0, kMemTempAlloc, false);
    int32_t read = 0;
    reader.TransferPPtr(read);
    EXPECT_EQ(read, 1234);

    // The instance form: a missing member or a node that is not an object reads 0.
    const struct
    {
        const char* text;
        int32_t id;
    } cases[] = {{"{\"instanceID\":77}", 77}, {"{\"other\":1}", 0}};
    for (const auto& c : cases)
    {
        std::string instanceText(c.text);
        JsonReadTransfer instanceReader(instanceText.data(), 0, kMemTempAlloc, false);
        // Starts at 5 so that an expected 0 must have been stored by the call.
        int32_t instance = 5;
        instanceReader.TransferInstanceIDForm(instance);
        EXPECT_EQ(instance, c.id) << c.text;
    }
    std::string arrayText("{\"a\":[1]}");
    JsonReadTransfer arrayReader(arrayText.data(), 0, kMemTempAlloc, false);
    // Moves the reader from the root object to the array, which is the node that is not an object.
    arrayReader.SetCurrentNode(arrayReader.FindMemberExact("a"));
    int32_t instance = 5;
    arrayReader.TransferInstanceIDForm(instance);
    EXPECT_EQ(instance, 0);
}
} // namespace
