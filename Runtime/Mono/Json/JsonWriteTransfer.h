#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Json/JsonReadTransfer.h"

// Builds a JSON document from the values it is handed: each Transfer adds
// one member (or array element) to the current node.
class JsonWriteTransfer : public TransferBase
{
public:
    explicit JsonWriteTransfer(uint32_t flags);
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    static constexpr bool IsWriting() { return true; }

    JsonDocument& GetDocument() { return m_Document; }
    JsonValue* GetCurrentNode() { return m_Current; }
    void SetCurrentNode(JsonValue* node) { m_Current = node; }

    // Adds node to parent: a member named by a copy of name for an object,
    // an element for an array; other parents drop it with an error.
    void AddToParent(JsonValue& parent, const char* name, JsonValue& node);
    // The member "serializedVersion" holding the version as text.
    void WriteSerializedVersion(int version);
    void SetVersion(int version)
    {
        if (version != 1)
            WriteSerializedVersion(version);
    }

    template <class T> void Transfer(T& value, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        if (HasOption(kJsonTransferSkipEditorOnly) && (metaFlags & kJsonMetaEditorOnly) != 0)
            return;
        m_MetaFlags.PushBack(metaFlags | m_MetaFlags.Back());
        JsonValue* saved = m_Current;
        JsonValue node(rapidjson::kObjectType);
        m_Current = &node;
        WriteValue(value);
        if (m_Current != nullptr && saved != nullptr)
            AddToParent(*saved, name, node);
        m_MetaFlags.PopBack();
        m_Current = saved;
    }
    template <class T>
    void TransferWithTypeString(T& value, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)typeName;
        Transfer(value, name, metaFlags);
    }

    template <class T> void TransferBasicData(T& value) { WriteValue(value); }
    void TransferString(String& text) { m_Current->SetString(text.CStr(), m_Document.GetAllocator()); }
    // The identity form: "m_FileID" and "m_PathID".
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    // The instance form: "instanceID".
    void TransferInstanceIDForm(int32_t& instanceID) { Transfer(instanceID, "instanceID"); }
    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        WriteArray(data);
    }
    void Align() {}

    // A field whose contents the text leaves out (past the depth limit, or a
    // field of its own class); the first one's name is kept for the message.
    void NoteCutField(const char* name)
    {
        if (m_CutField == nullptr)
            m_CutField = name;
    }
    const char* GetCutField() const { return m_CutField; }

private:
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags.Back(); }

    template <class T> void WriteValue(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            m_Current->SetBool(value);
        else if constexpr (std::is_same_v<T, uint8_t>)
        {
            if ((GetMetaFlags() & kJsonMetaBoolean) != 0)
                m_Current->SetBool(value != 0);
            else
                m_Current->SetUint(value);
        }
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
        {
            if ((GetMetaFlags() & kJsonMetaHex64) != 0)
                WriteHex64(&value);
            else if constexpr (std::is_same_v<T, int64_t>)
                m_Current->SetInt64(value);
            else
                m_Current->SetUint64(value);
        }
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            m_Current->SetInt(value);
        else if constexpr (std::is_integral_v<T>)
            m_Current->SetUint(value);
        else if constexpr (std::is_floating_point_v<T>)
            m_Current->SetDouble(static_cast<double>(value));
        else if constexpr (std::is_same_v<T, String>)
            TransferString(value);
        else if constexpr (requires {
                               value.Resize(size_t(0));
                               value.Data();
                               typename T::value_type;
                           })
            WriteArray(value);
        else
            SerializeTraits<T>::Transfer(value, *this);
    }
    void WriteHex64(const void* eightBytes);

    template <class Container> void WriteArray(Container& data)
    {
        m_Current->SetArray();
        JsonValue* array = m_Current;
        for (size_t i = 0; i < data.Size(); ++i)
        {
            m_Current = array;
            Transfer(data[i], "data");
        }
        m_Current = array;
    }

    JsonDocument m_Document;
    DynamicArray<TransferMetaFlags> m_MetaFlags;
    JsonValue* m_Current;
    const char* m_CutField = nullptr;
};

// The writer's document as text: compact, or pretty with four spaces per level.
void JsonDocumentToText(JsonWriteTransfer& writer, String& output, bool prettyPrint);

// A reader for text, or null with the error text set: the text must parse
// and its root must be an object.
JsonReadTransfer* CreateJsonReader(char* text, uint32_t flags, bool inPlace, String& errorText);
void DestroyJsonReader(JsonReadTransfer* reader);
