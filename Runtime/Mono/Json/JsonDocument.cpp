/*
 * Parses JSON text into a RapidJSON document and writes values back as text, both without
 * recursion, so nesting depth doesn't use up the native stack. For parsing, ParseJsonText has the
 * document's Populate call a generator, which runs the reader and sends its events through a depth
 * check into the document. For writing, JsonValueToText lets JsonTextWriter walk the value tree
 * with its own stack of frames and collect characters in a buffer. Working memory comes from the
 * temporary allocation label.
 */
#include "Runtime/Mono/Json/JsonDocument.h"

#include <cmath>
#include <cstring>
#include <rapidjson/internal/dtoa.h>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// RapidJSON expects an allocator to answer null for a size of zero.
void* JsonAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return LabelAlloc(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
}

void* JsonAllocator::Realloc(void* original, size_t originalSize, size_t newSize)
{
    (void)originalSize;
    // Shrinking to zero counts as a free, and the old pointer is invalid afterwards.
    if (newSize == 0)
    {
        Free(original);
        return nullptr;
    }
    return LabelRealloc(original, newSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
}

void JsonAllocator::Free(void* pointer)
{
    if (pointer != nullptr)
        LabelFree(pointer, kMemTempAlloc);
}

namespace
{
// The iterative flag keeps the parser's nesting on its own allocated stack instead of in native
// calls. The other flag accepts NaN and Infinity, which WriteDouble below can produce, so written
// text can be read back.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag;
constexpr size_t kParseStackBytes = 1024;

// Forwards the parser's events to the document and refuses input that
// nests deeper than the limit.
template <class Handler> class DepthLimitedHandler
{
public:
    explicit DepthLimitedHandler(Handler& handler) : m_Handler(handler) {}
    // Tells a refusal for depth apart from other parse failures, as RapidJSON reports any handler
    // refusal as plain termination.
    bool m_TooDeep = false;

    bool Null() { return m_Handler.Null(); }
    bool Bool(bool b) { return m_Handler.Bool(b); }
    bool Int(int i) { return m_Handler.Int(i); }
    bool Uint(unsigned u) { return m_Handler.Uint(u); }
    bool Int64(int64_t i) { return m_Handler.Int64(i); }
    bool Uint64(uint64_t u) { return m_Handler.Uint64(u); }
    bool Double(double d) { return m_Handler.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_Handler.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_Handler.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_Handler.Key(text, length, copy); }
    // Enter runs first, so a refused container never reaches the document.
    bool StartObject() { return Enter() && m_Handler.StartObject(); }
    bool EndObject(rapidjson::SizeType count)
    {
        --m_Depth;
        return m_Handler.EndObject(count);
    }
    bool StartArray() { return Enter() && m_Handler.StartArray(); }
    bool EndArray(rapidjson::SizeType count)
    {
        --m_Depth;
        return m_Handler.EndArray(count);
    }

private:
    bool Enter()
    {
        // Exactly kJsonNestingLimit open containers are allowed and the next one is refused.
        // Siblings don't add up, because each end event lowers the depth: "[[],[]]" reaches 2, not
        // 3.
        if (++m_Depth > kJsonNestingLimit)
        {
            m_TooDeep = true;
            return false;
        }
        return true;
    }
    Handler& m_Handler;
    int m_Depth = 0;
};

// Runs the reader over one stream and keeps the error code, since Populate itself hands none back.
// The second argument of Run is a tag type that picks the parse flags at compile time.
template <class Stream> struct ParseGenerator
{
    Stream& stream;
    JsonAllocator& stackAllocator;
    int error = 0;

    template <class Handler> bool Run(Handler& document, std::integral_constant<bool, true>)
    {
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator> reader(&stackAllocator,
                                                                                             kParseStackBytes);
        DepthLimitedHandler<Handler> limited(document);
        rapidjson::ParseResult result = reader.Parse<kParseFlags | rapidjson::kParseInsituFlag>(stream, limited);
        // The depth error replaces the termination code the reader would otherwise give.
        error = limited.m_TooDeep ? kJsonParseErrorNestingTooDeep : static_cast<int>(result.Code());
        return !result.IsError();
    }
    template <class Handler> bool Run(Handler& document, std::integral_constant<bool, false>)
    {
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator> reader(&stackAllocator,
                                                                                             kParseStackBytes);
        DepthLimitedHandler<Handler> limited(document);
        rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, limited);
        error = limited.m_TooDeep ? kJsonParseErrorNestingTooDeep : static_cast<int>(result.Code());
        return !result.IsError();
    }
};

// Populate calls its generator with the document alone; this adapter supplies the stream and the
// in-place choice. It holds a reference, so the ParseGenerator must outlive the call.
template <bool kInPlace, class Stream> struct Generator
{
    ParseGenerator<Stream>& parse;
    template <class Handler> bool operator()(Handler& document)
    {
        return parse.Run(document, std::integral_constant<bool, kInPlace>());
    }
};
} // namespace

// Returns 0 on success, otherwise a code for GetJsonParseErrorText. In place, strings are decoded
// inside text and the document points into it, so the buffer is altered and must live as long as
// the document. Otherwise text is only read and the strings are copied.
int ParseJsonText(JsonDocument& document, char* text, bool inPlace)
{
    // Declared before the readers that use it, so it outlives their stacks.
    JsonAllocator stackAllocator;
    if (inPlace)
    {
        rapidjson::GenericInsituStringStream<rapidjson::UTF8<>> stream(text);
        ParseGenerator<decltype(stream)> parse{stream, stackAllocator};
        Generator<true, decltype(stream)> generator{parse};
        document.Populate(generator);
        // After a failed parse the document is null and keeps nothing of an earlier content.
        if (parse.error != 0)
            document.SetNull();
        return parse.error;
    }
    rapidjson::GenericStringStream<rapidjson::UTF8<>> stream(text);
    ParseGenerator<decltype(stream)> parse{stream, stackAllocator};
    Generator<false, decltype(stream)> generator{parse};
    document.Populate(generator);
    if (parse.error != 0)
        document.SetNull();
    return parse.error;
}

// Covers RapidJSON's codes and the depth error added here. The texts are literals, so the caller
// has nothing to free.
const char* GetJsonParseErrorText(int errorCode)
{
    using namespace rapidjson;
    switch (errorCode)
    {
    case kParseErrorNone:
        return "No error.";
    case kParseErrorDocumentEmpty:
        return "The document is empty.";
    case kParseErrorDocumentRootNotSingular:
        return "The document root must not follow by other values.";
    case kParseErrorValueInvalid:
        return "Invalid value.";
    case kParseErrorObjectMissName:
        return "Missing a name for object member.";
    case kParseErrorObjectMissColon:
        return "Missing a colon after a name of object member.";
    case kParseErrorObjectMissCommaOrCurlyBracket:
        return "Missing a comma or '}' after an object member.";
    case kParseErrorArrayMissCommaOrSquareBracket:
        return "Missing a comma or ']' after an array element.";
    case kParseErrorStringUnicodeEscapeInvalidHex:
        return "Incorrect hex digit after \\u escape in string.";
    case kParseErrorStringUnicodeSurrogateInvalid:
        return "The surrogate pair in string is invalid.";
    case kParseErrorStringEscapeInvalid:
        return "Invalid escape character in string.";
    case kParseErrorStringMissQuotationMark:
        return "Missing a closing quotation mark in string.";
    case kParseErrorStringInvalidEncoding:
        return "Invalid encoding in string.";
    case kParseErrorNumberTooBig:
        return "Number too big to be stored in double.";
    case kParseErrorNumberMissFraction:
        return "Miss fraction part in number.";
    case kParseErrorNumberMissExponent:
        return "Miss exponent in number.";
    case kParseErrorTermination:
        return "Terminate parsing due to Handler error.";
    case kParseErrorUnspecificSyntaxError:
        return "Unspecific syntax error.";
    case kJsonParseErrorNestingTooDeep:
        return "The document nests objects and arrays too deeply.";
    default:
        return "Unknown error.";
    }
}

namespace
{
// Our own text writer: RapidJSON's pretty writer loses the NaN/Infinity
// option and writes negative zero as "-0.0".
class JsonTextWriter
{
public:
    JsonTextWriter(DynamicArray<char>& buffer, bool pretty) : m_Buffer(buffer), m_Pretty(pretty) {}

    // Iterative, so deep documents cannot exhaust the native stack.
    void Write(const JsonValue& root)
    {
        // An open container and the index of the child to write next.
        struct Frame
        {
            const JsonValue* container;
            rapidjson::SizeType next;
        };
        DynamicArray<Frame> stack(kMemTempAlloc);
        const JsonValue* value = &root;
        for (;;)
        {
            // A null value means that a container has just been closed and the parent on the stack
            // should carry on.
            if (value != nullptr)
            {
                // Empty containers go to WriteLeaf, which writes them as "{}" or "[]" with no line
                // break between the brackets.
                if ((value->IsObject() && value->MemberCount() != 0) || (value->IsArray() && value->Size() != 0))
                {
                    Put(value->IsObject() ? '{' : '[');
                    stack.PushBack(Frame{value, 0});
                }
                else
                    WriteLeaf(*value);
            }
            if (stack.Empty())
                return;
            // Fetched again on each pass, because PushBack may move the frames. For {"a":[1,2]}
            // the root frame writes "a": and steps to 1, then the array gets its own frame and
            // writes 1, a comma and 2. At index 2 it closes and is popped, and the root, now at
            // its count of 1, closes too.
            Frame& top = stack.Back();
            const bool isObject = top.container->IsObject();
            const rapidjson::SizeType count = isObject ? top.container->MemberCount() : top.container->Size();
            if (top.next == count)
            {
                // The frame is still on the stack here, so one less gives the indent of the line
                // that opened it: the root's closing bracket lands in column 0, its members at
                // four spaces.
                NewLine(static_cast<int>(stack.Size()) - 1);
                Put(isObject ? '}' : ']');
                stack.PopBack();
                value = nullptr;
                continue;
            }
            if (top.next != 0)
                Put(',');
            NewLine(static_cast<int>(stack.Size()));
            if (isObject)
            {
                const auto& member = top.container->MemberBegin()[top.next];
                WriteString(member.name.GetString());
                Put(':');
                if (m_Pretty)
                    Put(' ');
                value = &member.value;
            }
            else
                value = &(*top.container)[top.next];
            // Must step before the child is handled, since the child may push a frame of its own
            // on top of this one.
            ++top.next;
        }
    }

private:
    void Put(char c) { m_Buffer.PushBack(c); }
    void Put(const char* text)
    {
        while (*text != 0)
            Put(*text++);
    }
    void NewLine(int depth)
    {
        if (!m_Pretty)
            return;
        Put('\n');
        for (int i = 0; i < depth * 4; ++i)
            Put(' ');
    }
    // The integer tests go from narrow to wide, as a small number satisfies several of them: 5 is
    // written as int, 3000000000 as unsigned, -3000000000 as 64-bit. Whatever matches none is a
    // double.
    void WriteLeaf(const JsonValue& value)
    {
        char number[64];
        if (value.IsNull())
            Put("null");
        else if (value.IsBool())
            Put(value.GetBool() ? "true" : "false");
        else if (value.IsObject())
            Put("{}");
        else if (value.IsArray())
            Put("[]");
        else if (value.IsString())
            WriteString(value.GetString());
        else if (value.IsInt())
            snprintf(number, sizeof(number), "%d", value.GetInt()), Put(number);
        else if (value.IsUint())
            snprintf(number, sizeof(number), "%u", value.GetUint()), Put(number);
        else if (value.IsInt64())
            snprintf(number, sizeof(number), "%lld", static_cast<long long>(value.GetInt64())), Put(number);
        else if (value.IsUint64())
            snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(value.GetUint64())), Put(number);
        else
            WriteDouble(value.GetDouble());
    }
    void WriteDouble(double value)
    {
        // NaN and the infinities have to be handled before dtoa, which is meant for finite values
        // only.
        if (std::isnan(value))
            return Put("NaN");
        if (std::isinf(value))
            return Put(value < 0 ? "-Infinity" : "Infinity");
        // Negative zero compares equal to 0.0, so it ends here as well and loses its sign.
        if (value == 0.0)
            return Put("0.0");
        char number[64];
        // dtoa returns the end of the digits without terminating them, and Put needs the NUL.
        char* end = rapidjson::internal::dtoa(value, number);
        *end = 0;
        Put(number);
    }
    // Up to the first NUL of the text.
    void WriteString(const char* text)
    {
        static const char kHex[] = "0123456789ABCDEF";
        Put('"');
        // Read as unsigned so that bytes from 0x80 up aren't taken for control characters; UTF-8
        // sequences pass through unescaped.
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c)
        {
            switch (*c)
            {
            case '"':
                Put("\\\"");
                break;
            case '\\':
                Put("\\\\");
                break;
            case '\b':
                Put("\\b");
                break;
            case '\t':
                Put("\\t");
                break;
            case '\n':
                Put("\\n");
                break;
            case '\f':
                Put("\\f");
                break;
            case '\r':
                Put("\\r");
                break;
            default:
                if (*c < 0x20)
                {
                    Put("\\u00");
                    Put(kHex[*c >> 4]);
                    Put(kHex[*c & 15]);
                }
                else
                    Put(static_cast<char>(*c));
            }
        }
        Put('"');
    }

    // Belongs to the caller and must outlive the writer.
    DynamicArray<char>& m_Buffer;
    bool m_Pretty;
};
} // namespace

void JsonValueToText(const JsonValue& value, String& output, bool prettyPrint)
{
    DynamicArray<char> buffer(kMemTempAlloc);
    JsonTextWriter writer(buffer, prettyPrint);
    writer.Write(value);
    // The buffer has no closing NUL, so its size is passed along. The new string is built with the
    // output's own memory label, which keeps that label while the temporary buffer goes away.
    output = String(buffer.Data() != nullptr ? buffer.Data() : "", buffer.Size(), output.GetLabel());
}
