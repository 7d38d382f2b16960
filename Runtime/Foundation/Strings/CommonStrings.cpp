/*
 * Packs the common names into one static block and maps a text to the block's own pointer through
 * a hash table. CreateCommonStringTable walks the block once and files each string; both lookups
 * then hash the text and scan a single bucket. The table hangs off one plain pointer without any
 * locking, so creation and destruction must not overlap with lookups on other threads. Results
 * point into the static block, not into the table, and so stay valid after the table is destroyed.
 */
#include "Runtime/Foundation/Strings/CommonStrings.h"

#include <cstring>
#include <new>

// The declaration in the header fixes the size: a list of another length does
// not compile. The literal's own NUL is the final empty string.
const char kCommonStringBlock[] = "AABB\0"
                                  "AnimationClip\0"
                                  "AnimationCurve\0"
                                  "AnimationState\0"
                                  "Array\0"
                                  "Base\0"
                                  "BitField\0"
                                  "bitset\0"
                                  "bool\0"
                                  "char\0"
                                  "ColorRGBA\0"
                                  "Component\0"
                                  "data\0"
                                  "deque\0"
                                  "double\0"
                                  "dynamic_array\0"
                                  "FastPropertyName\0"
                                  "first\0"
                                  "float\0"
                                  "Font\0"
                                  "GameObject\0"
                                  "Generic Mono\0"
                                  "GradientNEW\0"
                                  "GUID\0"
                                  "GUIStyle\0"
                                  "int\0"
                                  "list\0"
                                  "long long\0"
                                  "map\0"
                                  "Matrix4x4f\0"
                                  "MdFour\0"
                                  "MonoBehaviour\0"
                                  "MonoScript\0"
                                  "m_ByteSize\0"
                                  "m_Curve\0"
                                  "m_EditorClassIdentifier\0"
                                  "m_EditorHideFlags\0"
                                  "m_Enabled\0"
                                  "m_ExtensionPtr\0"
                                  "m_GameObject\0"
                                  "m_Index\0"
                                  "m_IsArray\0"
                                  "m_IsStatic\0"
                                  "m_MetaFlag\0"
                                  "m_Name\0"
                                  "m_ObjectHideFlags\0"
                                  "m_PrefabInternal\0"
                                  "m_PrefabParentObject\0"
                                  "m_Script\0"
                                  "m_StaticEditorFlags\0"
                                  "m_Type\0"
                                  "m_Version\0"
                                  "Object\0"
                                  "pair\0"
                                  "PPtr<Component>\0"
                                  "PPtr<GameObject>\0"
                                  "PPtr<Material>\0"
                                  "PPtr<MonoBehaviour>\0"
                                  "PPtr<MonoScript>\0"
                                  "PPtr<Object>\0"
                                  "PPtr<Prefab>\0"
                                  "PPtr<Sprite>\0"
                                  "PPtr<TextAsset>\0"
                                  "PPtr<Texture>\0"
                                  "PPtr<Texture2D>\0"
                                  "PPtr<Transform>\0"
                                  "Prefab\0"
                                  "Quaternionf\0"
                                  "Rectf\0"
                                  "RectInt\0"
                                  "RectOffset\0"
                                  "second\0"
                                  "set\0"
                                  "short\0"
                                  "size\0"
                                  "SInt16\0"
                                  "SInt32\0"
                                  "SInt64\0"
                                  "SInt8\0"
                                  "staticvector\0"
                                  "string\0"
                                  "TextAsset\0"
                                  "TextMesh\0"
                                  "Texture\0"
                                  "Texture2D\0"
                                  "Transform\0"
                                  "TypelessData\0"
                                  "UInt16\0"
                                  "UInt32\0"
                                  "UInt64\0"
                                  "UInt8\0"
                                  "unsigned int\0"
                                  "unsigned long long\0"
                                  "unsigned short\0"
                                  "vector\0"
                                  "Vector2f\0"
                                  "Vector3f\0"
                                  "Vector4f\0"
                                  "m_ScriptingClassIdentifier\0"
                                  "Gradient\0"
                                  "Type*\0";

namespace
{
// Null before creation and after destruction, which the lookups treat as nothing found.
CommonStringTable* s_Table = nullptr;
} // namespace

uint32_t HashCommonString(const char* text)
{
    uint32_t hash = 2166136261u;
    // Read as unsigned bytes, so characters from 0x80 up hash the same whether char is signed or
    // not. The product wraps modulo 2^32, and an empty text returns the start value.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

// Must stay in step with the overload above: the entries are filed under that one's result and
// looked up here with this one's.
uint32_t HashCommonString(const char* text, size_t length)
{
    uint32_t hash = 2166136261u;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (const unsigned char* end = p + length; p != end; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

const char* FindCommonString(const char* text, size_t length)
{
    // The longest name is m_ScriptingClassIdentifier with 26 characters, so a text of 27 is turned
    // away at once while one of 26 is still looked up.
    if (s_Table == nullptr || length > s_Table->longest)
        return nullptr;
    const uint32_t hash = HashCommonString(text, length);
    for (const CommonStringEntry& entry : s_Table->buckets[hash % kCommonStringBucketCount])
    {
        // Equal hashes do not prove equal texts, so the bytes are compared too. strncmp alone
        // would accept a mere prefix: "Texture" with length 7 matches the start of "Texture2D",
        // whose character at index 7 is '2' and not NUL.
        if (entry.hash == hash && strncmp(entry.text, text, length) == 0 && entry.text[length] == '\0')
            return entry.text;
    }
    return nullptr;
}

const char* FindCommonString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // Needs no table, and tests the address only. A pointer into the middle of a name passes too:
    // kCommonStringBlock + 1 comes back unchanged and reads "ABB".
    if (IsCommonString(text))
        return text;
    if (s_Table == nullptr)
        return nullptr;

    const uint32_t hash = HashCommonString(text);
    for (const CommonStringEntry& entry : s_Table->buckets[hash % kCommonStringBucketCount])
    {
        if (entry.hash == hash && strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

void CreateCommonStringTable()
{
    if (s_Table)
        return;
    void* memory = LabelAlloc(sizeof(CommonStringTable), alignof(CommonStringTable), kMemString, 0, __FILE__, __LINE__);
    // The table then stays absent, and lookups of texts outside the block return null, as they do
    // before creation.
    if (memory == nullptr)
        return;
    CommonStringTable* table = new (memory) CommonStringTable();
    table->label = kMemString;
    // Done while the buckets are still empty, so the label is in place before the first PushBack.
    for (DynamicArray<CommonStringEntry>& bucket : table->buckets)
        bucket.SetLabel(table->label);

    // Each step skips a string and its NUL: "AABB" at offset 0 leads to offset 5, and
    // "AnimationClip" there leads to 19. The last round starts at the literal's own NUL, files the
    // empty string and moves on by 1, which ends the loop exactly at the block size.
    for (const char* p = kCommonStringBlock; p < kCommonStringBlock + kCommonStringBlockSize; p += strlen(p) + 1)
    {
        const uint32_t hash = HashCommonString(p);
        const size_t length = strlen(p);
        if (length > table->longest)
            table->longest = length;
        // The entry keeps the pointer into the block and no copy of the text; this is the pointer
        // the lookups hand out.
        table->buckets[hash % kCommonStringBucketCount].PushBack(CommonStringEntry{hash, p});
    }
    // Nothing is added after this point, so spare capacity would only be wasted.
    for (DynamicArray<CommonStringEntry>& bucket : table->buckets)
        bucket.ShrinkToFit();
    // Published last, when all buckets are filled, so s_Table never refers to a half-built table.
    s_Table = table;
}

void DestroyCommonStringTable()
{
    if (s_Table == nullptr)
        return;
    CommonStringTable* table = s_Table;
    // Cleared before the teardown, so s_Table never points at a destroyed table.
    s_Table = nullptr;
    // Copied out because the label lives inside the object about to be destroyed, yet is needed to
    // free its memory.
    const MemoryLabel label = table->label;
    // The table was built by placement new, so its destructor, and with it those of the buckets,
    // must be run by hand before the memory goes back.
    table->~CommonStringTable();
    LabelFree(table, label);
}

const CommonStringTable* GetCommonStringTable()
{
    return s_Table;
}
