/*
 * Stores a text asset's string and cuts it down to plain bytes when the scripting runtime cannot
 * make a managed string of it.
 */
#include "Runtime/Objects/TextAsset.h"

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

TextAsset::TextAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PathName(label), m_Script(label)
{
}

TextAsset::~TextAsset() = default;

bool TextAsset::SetText(const char* text, bool skipValidation)
{
    // Null is stored as an empty text.
    m_Script.Assign(text != nullptr ? text : "");
    if (skipValidation || GetMonoManager() == nullptr)
        return true;
    if (ScriptingStringNew(m_Script.CStr()) != nullptr)
        return true;
    // Keep only the bytes the runtime takes as they are.
    String kept(GetMemoryLabel());
    // The cast matters where char is signed: byte 0xE9 would be negative and pass the test, but as
    // 233 it is dropped.
    for (char c : m_Script)
        if (static_cast<unsigned char>(c) < 127)
            kept.Append(c);
    m_Script = kept;
    return true;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

void TextAsset::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<TextAsset>(registry, {49, "TextAsset"});
}
