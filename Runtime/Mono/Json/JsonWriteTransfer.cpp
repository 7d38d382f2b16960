/*
 * Builds the JSON tree that the header's Transfer templates fill, and creates and destroys the
 * readers for the opposite direction. Transfer makes a fresh node current, lets the value write
 * itself there, then hands the node to AddToParent. Strings are copied into the document's
 * allocator, so the tree does not depend on the caller's buffers.
 */
#include "Runtime/Mono/Json/JsonWriteTransfer.h"

#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Serialize/PersistentReference.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

JsonWriteTransfer::JsonWriteTransfer(uint32_t flags)
    : TransferBase(flags), m_Document(rapidjson::kObjectType, nullptr, 1024), m_MetaFlags(kMemTempAlloc)
{
    m_MetaFlags.Reserve(64);
    m_MetaFlags.PushBack(0);
    m_Current = &m_Document;
}

void JsonWriteTransfer::AddToParent(JsonValue& parent, const char* name, JsonValue& node)
{
    if (parent.IsObject())
    {
        // The key is copied with the allocator. AddMember and PushBack move the node into the
        // parent and leave the caller's node null.
        JsonValue key(name != nullptr ? name : "", m_Document.GetAllocator());
        parent.AddMember(key, node, m_Document.GetAllocator());
    }
    else if (parent.IsArray())
        parent.PushBack(node, m_Document.GetAllocator());
    else
        ErrorString("Unexpected node type.");
}

void JsonWriteTransfer::WriteSerializedVersion(int version)
{
    if (m_Current == nullptr)
        return;
    char text[16];
    snprintf(text, sizeof(text), "%d", version);
    // Copied because text lives on the stack. Version 3 is stored as "3", which the reader's ToInt
    // turns back into a number.
    JsonValue node(text, m_Document.GetAllocator());
    AddToParent(*m_Current, "serializedVersion", node);
}

void JsonWriteTransfer::WriteHex64(const void* eightBytes)
{
    char text[16];
    BytesToHex(eightBytes, 8, text);
    // The buffer holds 16 digits with no room for a terminator, so the length is passed
    // explicitly.
    m_Current->SetString(text, 16, m_Document.GetAllocator());
}

void JsonWriteTransfer::TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    // Without the file identity option the instance ID itself is stored as m_FileID: 42 gives 42
    // and path 0, and the reader takes it back from there.
    int32_t fileID = instanceID;
    int64_t pathID = 0;
    if (HasOption(kJsonTransferSerializedFileIdentity))
        StoredReferenceFromInstanceID(instanceID, fileID, pathID);
    Transfer(fileID, "m_FileID", 1);
    Transfer(pathID, "m_PathID", 1);
}

void JsonDocumentToText(JsonWriteTransfer& writer, String& output, bool prettyPrint)
{
    JsonValueToText(writer.GetDocument(), output, prettyPrint);
}

JsonReadTransfer* CreateJsonReader(char* text, uint32_t flags, bool inPlace, String& errorText)
{
    void* memory = LabelAlloc(sizeof(JsonReadTransfer), 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    JsonReadTransfer* reader =
        new (memory) JsonReadTransfer(text, flags | kJsonTransferEntryOperation, kMemDefault, inPlace);
    if (reader->GetParseError() != 0)
    {
        // The message is built before the reader is destroyed, because the error code lives in it.
        errorText = FormatString("JSON parse error: %s", GetJsonParseErrorText(reader->GetParseError()));
        DestroyJsonReader(reader);
        return nullptr;
    }
    // Valid JSON such as [1] parses without error but has no members to look up by name.
    if (!reader->GetRoot().IsObject())
    {
        errorText = "JSON must represent an object type.";
        DestroyJsonReader(reader);
        return nullptr;
    }
    return reader;
}

void DestroyJsonReader(JsonReadTransfer* reader)
{
    if (reader == nullptr)
        return;
    // The reader was built by placement new in labelled memory, so it is destroyed by hand and
    // freed under the same label; delete would not match.
    reader->~JsonReadTransfer();
    LabelFree(reader, kMemTempAlloc);
}
