// The script field reader's answer, the field nodes spliced into a
// behaviour's tree, and field values written from a description's words.
#include "Tools/DataFolder/ScriptFieldLayouts.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Serialize/TransferProtocol.h"

namespace DataFolderComposing
{
namespace
{
// Packs script field layouts into an answer and reads them back, adds their nodes to an object's
// tree, and replaces single field values in stored bytes. The work on values rests on walking a
// type tree beside its bytes: SkipNode measures a value, which lets the answer's reader check
// bytes against their tree and lets FindField turn a path into a byte range. SetScriptFieldValue
// takes that range, has ValueWriter encode the words into a buffer of its own, and swaps the
// buffer in when the words and the size fit. A refused value therefore leaves the stored bytes as
// they were.
constexpr char kAnswerMagic[] = "SFL2";

// Nothing is padded here: "abc" becomes the length 3 in four bytes and then three characters,
// seven bytes in all. WriteValue uses the same form for a text field and adds the alignment
// itself.
void PutBlock(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint32_t length = static_cast<uint32_t>(size);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&length);
    out.insert(out.end(), bytes, bytes + 4);
    if (size != 0)
        out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

// A cursor over the answer that refuses to leave it.
struct AnswerReader
{
    // The cursor does not pass end, because what is left is compared before each step. After a
    // failed read it may stand behind a length already taken, so reading cannot go on from there.
    const uint8_t* at;
    const uint8_t* end;
    // On success data points into the answer itself, so it is valid as long as the answer's buffer
    // is.
    bool Block(const uint8_t*& data, size_t& size)
    {
        uint32_t length;
        if (end - at < 4)
            return false;
        std::memcpy(&length, at, 4);
        at += 4;
        // The length is compared with what is left, not added to the cursor first, so a huge
        // length cannot carry the pointer out of the buffer.
        if (static_cast<size_t>(end - at) < length)
            return false;
        data = at;
        size = length;
        at += length;
        return true;
    }
    bool Text(std::string& text)
    {
        const uint8_t* data;
        size_t size;
        if (!Block(data, size))
            return false;
        text.assign(reinterpret_cast<const char*>(data), size);
        return true;
    }
    // A 32-bit count, then that many texts.
    bool Names(std::vector<std::string>& names)
    {
        uint32_t count;
        if (end - at < 4)
            return false;
        std::memcpy(&count, at, 4);
        at += 4;
        // Each name takes at least the four bytes of its length. With 40 bytes left a count of 11
        // is refused here, before resize would allocate for it.
        if (count > static_cast<size_t>(end - at) / 4)
            return false;
        names.resize(count);
        for (std::string& name : names)
            if (!Text(name))
                return false;
        return true;
    }
};

// ---- Finding a field's bytes --------------------------------------------------------------

// Moves at past the node's value in data; false when the node leaves the data.
bool SkipNode(const TypeTreeCursor& node, const std::vector<uint8_t>& data, size_t& at)
{
    // Handles an array, a leaf or a group of children, then the node's alignment. Offsets count
    // from the start of data, which lies at a multiple of 4 in the object, so rounding them gives
    // the same padding as in the object.
    const TypeTreeNode& n = node.GetNode();
    const TypeTreeCursor first = node.FirstChild();
    if (n.isArray != 0)
    {
        // An array node has two children: its size, then the one node that describes every
        // element.
        const TypeTreeCursor element = first.IsEmpty() ? TypeTreeCursor() : first.NextSibling();
        int32_t count;
        if (element.IsEmpty() || data.size() - at < 4)
            return false;
        std::memcpy(&count, data.data() + at, 4);
        at += 4;
        // Every element takes at least a byte, or the array is of nothing.
        if (count < 0 || static_cast<size_t>(count) > data.size() - at + 1)
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (!SkipNode(element, data, at))
                return false;
    }
    else if (first.IsEmpty())
    {
        // A leaf must have a known size; a negative one cannot be stepped over.
        if (n.byteSize < 0 || static_cast<size_t>(n.byteSize) > data.size() - at)
            return false;
        at += static_cast<size_t>(n.byteSize);
    }
    else
    {
        for (TypeTreeCursor child = first; !child.IsEmpty(); child = child.NextSibling())
            if (!SkipNode(child, data, at))
                return false;
    }
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays.
    if ((n.metaFlags & kTransferMetaAlignBytes) != 0)
        at = (at + 3) & ~size_t(3);
    // The rounding may have stepped past the end. Refusing that here also keeps data.size() - at
    // from wrapping round in the next call.
    return at <= data.size();
}

// The node of the path ("a" or "a.b") and where its value lies in data.
bool FindField(const TypeTreeCursor& root, const std::vector<uint8_t>& data, const std::string& path,
               TypeTreeCursor& found, size_t& begin, size_t& end, std::string& error)
{
    // The offset carries on from level to level, since a nested class starts where its first child
    // does. For "b.y" with an int a and a b of two ints x and y, a moves it to 4, b is entered, x
    // moves it to 8, and the range is 8 to 12.
    TypeTreeCursor parent = root;
    size_t at = 0;
    size_t from = 0;
    while (true)
    {
        const size_t dot = path.find('.', from);
        const std::string name = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        TypeTreeCursor child = parent.FirstChild();
        for (; !child.IsEmpty(); child = child.NextSibling())
        {
            if (name == child.FieldName())
                break;
            // Fields before the wanted one have to be walked, as texts and arrays make their
            // offsets depend on the stored values.
            if (!SkipNode(child, data, at))
            {
                error = "the stored fields do not match their layout";
                return false;
            }
        }
        // The array node beneath a list is no field of the script: the list is set as a whole by
        // its own name, and a path cannot lead into its elements.
        if (child.IsEmpty() || child.GetNode().isArray != 0)
        {
            error = "the script has no serialized field '" + path.substr(0, dot) + "'";
            return false;
        }
        if (dot == std::string::npos)
        {
            found = child;
            begin = at;
            // The end is measured with the field's own padding, so the range to replace includes
            // it.
            end = at;
            if (!SkipNode(child, data, end))
            {
                error = "the stored fields do not match their layout";
                return false;
            }
            return true;
        }
        parent = child;
        from = dot + 1;
    }
}

// ---- Writing a value from the description's words -----------------------------------------

bool IsReference(const TypeTreeCursor& node)
{
    return std::strncmp(node.TypeName(), "PPtr<", 5) == 0;
}

// A text has child nodes of its own, so WordsOf and WriteValue ask this before they look at
// children.
bool IsText(const TypeTreeCursor& node)
{
    return std::strcmp(node.TypeName(), "string") == 0;
}

// The meta flag of an integer that holds a bool.
constexpr uint32_t kBooleanFlag = 0x100u;

// A 32-bit colour: one "rgba" under a version 2 "ColorRGBA".
bool IsColor32(const TypeTreeCursor& node)
{
    return std::strcmp(node.TypeName(), "ColorRGBA") == 0 && node.GetNode().version == 2;
}

// A colour of floats: "r", "g", "b" and "a" under a "ColorRGBA" of version 1.
bool IsColorOfFloats(const TypeTreeCursor& node)
{
    return std::strcmp(node.TypeName(), "ColorRGBA") == 0 && node.GetNode().version != 2;
}

// The name a script's author gave the node's type: the C# name of an engine
// value type, the class of a reference, "T[]" for an array of T (a list's
// layout is an array's), else the node's own name (a nested class).
std::string CSharpTypeName(const TypeTreeCursor& node)
{
    // The array node sits one level below the field, so the field's first child decides. A list of
    // "PPtr<$Material>" gives "Material[]" through the recursion.
    const TypeTreeCursor first = node.FirstChild();
    if (!first.IsEmpty() && first.GetNode().isArray != 0)
    {
        const TypeTreeCursor size = first.FirstChild();
        const TypeTreeCursor element = size.IsEmpty() ? TypeTreeCursor() : size.NextSibling();
        return (element.IsEmpty() ? std::string("object") : CSharpTypeName(element)) + "[]";
    }
    const std::string name = node.TypeName();
    if (IsReference(node))
    {
        // Cuts the five characters of "PPtr<" and the closing bracket: "PPtr<$Material>" has 15
        // characters, so 9 are taken from position 5, giving "$Material".
        std::string className = name.substr(5, name.size() > 6 ? name.size() - 6 : 0);
        if (!className.empty() && className[0] == '$')
            className.erase(0, 1);
        return className;
    }
    if (IsColor32(node))
        return "Color32";
    // Asked before the table, where a bool stored as "UInt8" would come out as "byte".
    if ((node.GetNode().metaFlags & kBooleanFlag) != 0)
        return "bool";
    static const char* const kNames[][2] = {
        {"unsigned int", "uint"},
        {"SInt64", "long"},
        {"UInt64", "ulong"},
        {"SInt16", "short"},
        {"UInt16", "ushort"},
        {"SInt8", "sbyte"},
        {"UInt8", "byte"},
        {"Vector2f", "Vector2"},
        {"Vector3f", "Vector3"},
        {"Vector4f", "Vector4"},
        {"Quaternionf", "Quaternion"},
        {"Rectf", "Rect"},
        {"ColorRGBA", "Color"},
        {"BitField", "LayerMask"},
        {"AABB", "Bounds"},
        {"Matrix4x4f", "Matrix4x4"},
    };
    // Names that are alike on both sides, such as "int" and "float", have no row and fall through
    // unchanged.
    for (const auto& [stored, written] : kNames)
        if (name == stored)
            return written;
    return name;
}

// The words one value of the node takes; 0 when the count is not fixed (arrays).
size_t WordsOf(const TypeTreeCursor& node)
{
    // A text or a reference is one word whatever nodes lie beneath it. Other groups add up their
    // children: a Vector3f of three floats takes 3, a class of one Vector3f and an int takes 4.
    if (IsText(node) || IsReference(node) || node.FirstChild().IsEmpty())
        return 1;
    // Must come before the sum over the children, which would count the single packed "rgba" as
    // one word.
    if (IsColor32(node))
        return 4;
    if (node.GetNode().isArray != 0)
        return 0;
    size_t words = 0;
    for (TypeTreeCursor child = node.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
    {
        const size_t count = WordsOf(child);
        // An array anywhere inside makes the whole count open, so the 0 is passed up instead of
        // being added.
        if (count == 0)
            return 0;
        words += count;
    }
    return words;
}

// The type of the argument decides how many bytes are written, which is why callers cast:
// int32_t(2) takes four bytes and int64_t(0) eight.
template <class T> void Put(std::vector<uint8_t>& out, T value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Both bounds are inclusive. The words true and false stand for 1 and 0 in any whole number field
// whose range holds them, not just in a bool.
bool ParseWhole(const std::string& word, long double low, long double high, long long& value)
{
    if (word == "true" || word == "false")
    {
        value = word == "true" ? 1 : 0;
        return low <= value && value <= high;
    }
    // strtoll does not clear errno, and an overflow shows there: a number too large comes back as
    // the largest long long with ERANGE set.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(word.c_str(), &end, 10);
    // An empty word has to be refused by itself, since parsing stops at its terminating zero as if
    // all had been read. Base 10 makes "0x10" stop at the x, which fails the test of the end.
    if (word.empty() || *end != '\0' || errno != 0 || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// One row per stored number type. The bounds are inclusive and are not used for floating types.
struct LeafForm
{
    const char* type;
    int size;
    bool floating;
    long double low, high;
};
// Whole numbers are parsed as long long, so the UInt64 row ends at the largest value of that type.
constexpr LeafForm kLeafForms[] = {
    {"float", 4, true, 0, 0},
    {"double", 8, true, 0, 0},
    {"int", 4, false, -2147483648.0L, 2147483647.0L},
    {"unsigned int", 4, false, 0, 4294967295.0L},
    {"SInt64", 8, false, -9223372036854775807.0L, 9223372036854775807.0L},
    {"UInt64", 8, false, 0, 9223372036854775807.0L},
    {"SInt16", 2, false, -32768, 32767},
    {"UInt16", 2, false, 0, 65535},
    {"SInt8", 1, false, -128, 127},
    {"UInt8", 1, false, 0, 255},
};

// Encodes the words of one field, taken strictly in order by a walk over its nodes. An object
// serves one field: the word position runs on and is not reset. It keeps references to the words
// and the resolver, which must outlive it, and the output must start empty for the padding to come
// out right.
class ValueWriter
{
public:
    ValueWriter(const std::vector<std::string>& words, const ScriptReferenceResolver& resolve, size_t base)
        : m_Words(words), m_Resolve(resolve), m_Base(base)
    {
    }

    // Alignment belongs to the node, so it is added after the whole value. Children and array
    // elements come through here too and get their own padding.
    bool Write(const TypeTreeCursor& node, std::vector<uint8_t>& out, std::string& error)
    {
        if (!WriteValue(node, out, error))
            return false;
        if ((node.GetNode().metaFlags & kTransferMetaAlignBytes) != 0)
            Pad(out);
        return true;
    }
    bool AllUsed() const { return m_Next == m_Words.size(); }

private:
    void Pad(std::vector<uint8_t>& out) const
    {
        // Counts from the field's place in the stored bytes, not from the start of the buffer:
        // with a base of 5 and one byte written, two zeros bring the position from 6 to 8.
        while ((m_Base + out.size()) % 4 != 0)
            out.push_back(0);
    }
    bool TakeWord(std::string& word, std::string& error)
    {
        if (m_Next >= m_Words.size())
        {
            // The messages in this class are the ends of a sentence that SetScriptFieldValue
            // begins with the field's name and type.
            error = "takes more values";
            return false;
        }
        word = m_Words[m_Next++];
        return true;
    }

    bool WriteValue(const TypeTreeCursor& node, std::vector<uint8_t>& out, std::string& error)
    {
        std::string word;
        // The special forms are tested before the general walk, because texts, references and
        // 32-bit colours have child nodes that do not match their words one to one.
        if (IsText(node))
        {
            if (!TakeWord(word, error))
                return false;
            PutBlock(out, word.data(), word.size());
            // The characters' array may carry the alignment.
            const TypeTreeCursor characters = node.FirstChild();
            if (!characters.IsEmpty() && (characters.GetNode().metaFlags & kTransferMetaAlignBytes) != 0)
                Pad(out);
            return true;
        }
        if (IsReference(node))
            return WriteReference(node, out, error);
        if (IsColor32(node))
        {
            uint32_t rgba = 0;
            for (int i = 0; i < 4; ++i)
            {
                long long channel;
                if (!TakeWord(word, error))
                    return false;
                if (!ParseWhole(word, 0, 255, channel))
                {
                    error = "takes colour bytes from 0 to 255, not '" + word + "'";
                    return false;
                }
                // The first word goes into the lowest byte: 255 0 0 128 gives 0x800000FF.
                rgba |= uint32_t(channel) << (8 * i);
            }
            Put(out, rgba);
            return true;
        }
        if (node.FirstChild().IsEmpty())
            return WriteLeaf(node, out, error);
        // Colour components are 0 to 1, as the description's colours are.
        const bool colour = IsColorOfFloats(node);
        // Set before the children are written, because WriteLeaf sees just the component's node
        // and cannot tell that a colour holds it.
        m_ColourComponents = m_ColourComponents || colour;
        for (TypeTreeCursor child = node.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
        {
            // An array child goes straight to WriteArray, which adds its own padding. It uses up
            // the remaining words, so a number that follows an array in the same class finds none.
            if (child.GetNode().isArray != 0 ? !WriteArray(child, out, error) : !Write(child, out, error))
                return false;
        }
        if (colour)
            m_ColourComponents = false;
        return true;
    }

    // The rest of the words, each element taking its fixed share.
    bool WriteArray(const TypeTreeCursor& array, std::vector<uint8_t>& out, std::string& error)
    {
        const TypeTreeCursor size = array.FirstChild();
        const TypeTreeCursor element = size.IsEmpty() ? TypeTreeCursor() : size.NextSibling();
        // With elements of type Vector3f the share is 3: six words make two elements, and seven
        // are refused.
        const size_t share = element.IsEmpty() ? 0 : WordsOf(element);
        if (share == 0)
        {
            error = "is an array of values that words cannot give";
            return false;
        }
        // No words left is a valid case: the remainder is 0, the count written is 0, and the array
        // becomes empty.
        const size_t left = m_Words.size() - m_Next;
        if (left % share != 0)
        {
            error = "takes " + std::to_string(share) + " values an element";
            return false;
        }
        Put(out, int32_t(left / share));
        for (size_t i = 0; i < left / share; ++i)
            if (!Write(element, out, error))
                return false;
        if ((array.GetNode().metaFlags & kTransferMetaAlignBytes) != 0)
            Pad(out);
        return true;
    }

    bool WriteLeaf(const TypeTreeCursor& node, std::vector<uint8_t>& out, std::string& error)
    {
        std::string word;
        if (!TakeWord(word, error))
            return false;
        for (const LeafForm& form : kLeafForms)
        {
            // Name and size must both agree with the row. A leaf that matches no row reaches the
            // error below the loop.
            if (std::strcmp(form.type, node.TypeName()) != 0 || form.size != node.GetNode().byteSize)
                continue;
            if (form.floating)
            {
                char* end = nullptr;
                const double value = std::strtod(word.c_str(), &end);
                // strtod also accepts "inf" and "nan" and turns an overflow into infinity, which
                // isfinite refuses. The float limit is tested before the cast below: 1e39 fits a
                // double but not a float.
                if (word.empty() || *end != '\0' || !std::isfinite(value) ||
                    (form.size == 4 && std::fabs(value) > std::numeric_limits<float>::max()))
                {
                    error = "takes a number, not '" + word + "'";
                    return false;
                }
                if (m_ColourComponents && !(value >= 0.0 && value <= 1.0))
                {
                    error = "takes colour values from 0 to 1, not '" + word + "'";
                    return false;
                }
                if (form.size == 4)
                    Put(out, float(value));
                else
                    Put(out, value);
                return true;
            }
            // A bool is stored as an integer with a flag, so its type's row is used with the upper
            // bound lowered to 1; a 2 is refused.
            const bool boolean = (node.GetNode().metaFlags & kBooleanFlag) != 0;
            long long value;
            if (!ParseWhole(word, form.low, boolean ? 1 : form.high, value))
            {
                error = boolean ? "takes true, false, 1 or 0, not '" + word + "'"
                                : "takes a whole number from " + std::to_string((long long)form.low) + " to " +
                                      std::to_string((unsigned long long)form.high) + ", not '" + word + "'";
                return false;
            }
            // Widening keeps the sign in the low bytes, and the first bytes in memory are the low
            // ones on a little-endian machine: -2 as a SInt16 is stored as FE FF.
            const uint64_t bits = static_cast<uint64_t>(value);
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(&bits),
                       reinterpret_cast<const uint8_t*>(&bits) + form.size);
            return true;
        }
        error = "is of the type '" + CSharpTypeName(node) + "', which words cannot give";
        return false;
    }

    bool WriteReference(const TypeTreeCursor& node, std::vector<uint8_t>& out, std::string& error)
    {
        std::string word;
        if (!TakeWord(word, error))
            return false;
        // For "none" the id stays 0 and the resolver is not asked.
        int32_t instanceID = 0;
        if (word != "none")
        {
            // "PPtr<$Material>": the field's class.
            std::string className = node.TypeName() + 5;
            if (!className.empty() && className[0] == '$')
                className.erase(0, 1);
            if (!className.empty() && className.back() == '>')
                className.pop_back();
            // The resolver is tested first because calling an empty std::function throws.
            if (!m_Resolve || !m_Resolve(className, word, instanceID, error))
                return false;
        }
        // The writer turns the instance id into the file's pointer.
        Put(out, instanceID);
        // Together with the id this makes a reference twelve bytes long, whatever object it names.
        Put(out, int64_t(0));
        return true;
    }

    const std::vector<std::string>& m_Words;
    const ScriptReferenceResolver& m_Resolve;
    size_t m_Base;
    // The next word to take, shared by all nested calls so that the fields of a class follow one
    // another.
    size_t m_Next = 0;
    // Inside a colour of floats.
    bool m_ColourComponents = false;
};

// Copies what lies below a node, not the node itself, so the layout's own root is left out.
// Children are added in their order, which is also the order of their values in the bytes.
void CopyNodes(const TypeTreeCursor& from, TypeTree& tree, const TypeTreeCursor& parent)
{
    for (TypeTreeCursor child = from.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
    {
        const TypeTreeCursor copy = tree.AddChild(parent);
        if (copy.IsEmpty())
            return;
        const TypeTreeNode& source = child.GetNode();
        TypeTreeNode& node = tree.GetNode(copy.GetIndex());
        node.version = source.version;
        node.isArray = source.isArray;
        node.byteSize = source.byteSize;
        // The index is the node's place in the tree it is copied to, not in the one it comes from.
        node.index = static_cast<int32_t>(copy.GetIndex());
        node.metaFlags = source.metaFlags;
        tree.SetTypeName(copy, child.TypeName());
        tree.SetFieldName(copy, child.FieldName());
        CopyNodes(child, tree, copy);
    }
}
} // namespace

std::vector<uint8_t> WriteScriptFieldLayouts(const ScriptFieldLayouts& layouts)
{
    // Four characters are taken, without the terminating zero of the array.
    std::vector<uint8_t> out(kAnswerMagic, kAnswerMagic + 4);
    Put(out, uint32_t(layouts.size()));
    for (const auto& [name, layout] : layouts)
    {
        PutBlock(out, name.data(), name.size());
        PutBlock(out, layout.problem.data(), layout.problem.size());
        DynamicArray<uint8_t> blob(kMemTempAlloc);
        // A class with a problem has no tree. Its blob is then a block of length 0, which the
        // reader takes to mean that there is no layout.
        if (layout.fields != nullptr)
            layout.fields->WriteBlob(blob, false);
        PutBlock(out, blob.Data(), blob.Size());
        PutBlock(out, layout.bytes.data(), layout.bytes.size());
        // The three lists are told apart by their order alone, which must match the order of the
        // Names calls in ReadScriptFieldLayouts.
        for (const std::vector<std::string>* names :
             {&layout.requiredComponents, &layout.requiredScripts, &layout.baseScripts})
        {
            Put(out, uint32_t(names->size()));
            for (const std::string& required : *names)
                PutBlock(out, required.data(), required.size());
        }
    }
    return out;
}

// Each class is checked fully before it is stored. On failure the map may already hold the classes
// read before the bad one, so it is of use only after true.
bool ReadScriptFieldLayouts(const uint8_t* data, size_t size, ScriptFieldLayouts& layouts, std::string& error)
{
    layouts.clear();
    AnswerReader in{data, data + size};
    uint32_t count;
    // Eight bytes are the mark and the class count. The size is tested first, so that the
    // comparison does not read past a shorter answer.
    if (size < 8 || std::memcmp(data, kAnswerMagic, 4) != 0)
    {
        error = "the script field reader's answer is not one";
        return false;
    }
    std::memcpy(&count, data + 4, 4);
    in.at += 8;
    // A count that is too high does no harm: the first class that is not there ends the loop with
    // an error.
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        ScriptFieldLayout layout;
        const uint8_t* blob;
        size_t blobSize;
        const uint8_t* bytes;
        size_t byteCount;
        // Reads the parts in the order they were written and stops at the first that fails. The
        // two blocks still point into the answer and are copied below.
        if (!in.Text(name) || !in.Text(layout.problem) || !in.Block(blob, blobSize) || !in.Block(bytes, byteCount) ||
            !in.Names(layout.requiredComponents) || !in.Names(layout.requiredScripts) || !in.Names(layout.baseScripts))
        {
            error = "the script field reader's answer ends early";
            return false;
        }
        if (blobSize != 0)
        {
            layout.fields = std::make_unique<TypeTree>(kMemTypeTree);
            const uint8_t* at = blob;
            // The tree must use the blob exactly; bytes left over mean damage as much as a blob
            // that ends early.
            if (!layout.fields->ReadBlob(at, blob + blobSize, false) || at != blob + blobSize ||
                layout.fields->Root().IsEmpty())
            {
                error = "the script field reader's layout of '" + name + "' is damaged";
                return false;
            }
            // The bytes must be what the tree lays out.
            layout.bytes.assign(bytes, bytes + byteCount);
            size_t end = 0;
            // One walk from the root has to end exactly at the last byte. FindField later relies
            // on this agreement when it steps through the same bytes.
            if (!SkipNode(layout.fields->Root(), layout.bytes, end) || end != layout.bytes.size())
            {
                error = "the script field reader's values of '" + name + "' do not match their layout";
                return false;
            }
        }
        else if (layout.problem.empty())
        {
            // A class must have either a tree or a problem; with neither, nobody could say why its
            // fields are absent.
            error = "the script field reader gave '" + name + "' no layout";
            return false;
        }
        layouts[name] = std::move(layout);
    }
    if (in.at != in.end)
    {
        error = "the script field reader's answer runs on";
        return false;
    }
    return true;
}

void AppendScriptFieldNodes(const ScriptFieldLayout& layout, TypeTree& tree)
{
    // A class with a problem adds nothing, and the behaviour keeps its own tree.
    if (layout.fields == nullptr || tree.Root().IsEmpty())
        return;
    const TypeTreeCursor root = tree.Root();
    CopyNodes(layout.fields->Root(), tree, root);
    TypeTreeNode& node = tree.GetNode(root.GetIndex());
    const TypeTreeNode& fields = layout.fields->Root().GetNode();
    // A size of -1 means that it is not fixed, and one such part makes the whole so: 48 and 12
    // give 60, but 48 and -1 give -1.
    node.byteSize = node.byteSize < 0 || fields.byteSize < 0 ? -1 : node.byteSize + fields.byteSize;
    // The copied nodes now hang under this root, so it has to say as well that something beneath
    // it aligns.
    node.metaFlags |= fields.metaFlags & kTransferMetaAnyChildAligns;
}

bool SetScriptFieldValue(const ScriptFieldLayout& layout, std::vector<uint8_t>& bytes, const std::string& path,
                         const std::vector<std::string>& values, const ScriptReferenceResolver& resolve,
                         std::string& error)
{
    if (layout.fields == nullptr)
    {
        error = "the script has no serialized fields";
        return false;
    }
    TypeTreeCursor node;
    size_t begin = 0, end = 0;
    if (!FindField(layout.fields->Root(), bytes, path, node, begin, end, error))
        return false;
    // The field's start is passed as the base, because the value is built apart from the bytes and
    // its padding depends on where it will lie.
    ValueWriter writer(values, resolve, begin);
    std::vector<uint8_t> value;
    std::string why;
    if (!writer.Write(node, value, why) || !writer.AllUsed())
    {
        const size_t words = WordsOf(node);
        // With no message from the writer, the value was complete but words were left over. An
        // array would have used them up, so the count named here is a fixed one.
        if (why.empty())
            why = words == 1 ? "takes one value" : "takes " + std::to_string(words) + " values";
        error = "the field '" + path + "' (" + CSharpTypeName(node) + ") " + why;
        return false;
    }
    // Every field ends where its alignment puts it, so what follows keeps its place.
    if ((value.size() - (end - begin)) % 4 != 0)
    {
        error = "the field '" + path + "' cannot change its size";
        return false;
    }
    // The old range goes first and the new value is put in at the same start; bytes behind it move
    // along, so offsets found earlier no longer hold.
    bytes.erase(bytes.begin() + static_cast<long>(begin), bytes.begin() + static_cast<long>(end));
    bytes.insert(bytes.begin() + static_cast<long>(begin), value.begin(), value.end());
    return true;
}

} // namespace DataFolderComposing
