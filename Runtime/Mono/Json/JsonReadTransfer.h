#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Json/JsonDocument.h"

// Transfer option bits of the JSON transfers.
constexpr uint32_t kJsonTransferSerializedFileIdentity = 0x1;
constexpr uint32_t kJsonTransferSkipEditorOnly = 0x2;
constexpr uint32_t kJsonTransferEntryOperation = 0x4000;
// Meta flag bits the JSON transfers read.
constexpr TransferMetaFlags kJsonMetaEditorOnly = 0x80000;
constexpr TransferMetaFlags kJsonMetaBoolean = 0x100;
constexpr TransferMetaFlags kJsonMetaHex64 = 0x1000000;
constexpr TransferMetaFlags kJsonMetaCharacter = 0x2000000;

// Reads values out of a parsed JSON document: each Transfer looks its member
// up by name in the current node and converts what it finds; a missing
// member leaves the value as it was.
class JsonReadTransfer : public TransferBase
{
public:
    // Parses at once; a text that fails leaves a null root (every lookup
    // then finds nothing). In place, the text buffer is decoded where it
    // lies and must outlive the reader.
    JsonReadTransfer(char* text, uint32_t flags, MemoryLabel containerLabel, bool inPlace);
    JsonReadTransfer(const JsonReadTransfer&) = delete;
    JsonReadTransfer& operator=(const JsonReadTransfer&) = delete;

    static constexpr bool IsReading() { return true; }

    int GetParseError() const { return m_ParseError; }
    const JsonValue& GetRoot() const { return m_Document; }
    const JsonValue* GetCurrentNode() const { return m_Current; }
    void SetCurrentNode(const JsonValue* node) { m_Current = node; }
    const char* GetCurrentTypeName() const { return m_TypeName; }
    void SetCurrentTypeName(const char* name) { m_TypeName = name; }
    void SetRenameTable(const OldFieldNameTable* table) { m_RenameTable = table; }

    bool DidReadLastProperty() const { return m_DidRead; }

    // The member of node named name (exact bytes), then the field's former
    // names; an array node yields its next element.
    const JsonValue* FindMember(const JsonValue* node, const char* name);
    const JsonValue* FindMemberExact(const char* name);

    // The data version of the value being read: its "serializedVersion"
    // member, 1 when absent.
    int GetDataVersion();
    void SetVersion(int version) { m_Levels.Back().expectedVersion = version; }
    bool IsCurrentVersion() { return GetDataVersion() == m_Levels.Back().expectedVersion; }
    bool IsVersion(int version) { return GetDataVersion() == version; }
    bool IsVersionAtMost(int version) { return GetDataVersion() <= version; }

    void PushLevel(TransferMetaFlags metaFlags);
    void PopLevel() { m_Levels.PopBack(); }
    TransferMetaFlags GetLevelMetaFlags() const { return m_Levels.Back().metaFlags; }

    template <class T> void Transfer(T& value, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(value, name, TypeNameOf<T>(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& value, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        m_DidRead = false;
        if (HasOption(kJsonTransferSkipEditorOnly) && (metaFlags & kJsonMetaEditorOnly) != 0)
            return;
        if (name != nullptr && (m_Current == nullptr || !m_Current->IsObject()))
            return;
        const JsonValue* found = FindMember(m_Current, name);
        const JsonValue* savedNode = m_Current;
        const char* savedType = m_TypeName;
        m_Current = found;
        m_TypeName = typeName;
        if (found != nullptr)
        {
            PushLevel(metaFlags);
            ReadValue(value);
            PopLevel();
            m_DidRead = true;
        }
        m_Current = savedNode;
        m_TypeName = savedType;
    }

    // The value conversions of the current node.
    int32_t ToInt() const;
    uint32_t ToUnsigned() const;
    int64_t ToInt64() const;
    uint64_t ToUInt64() const;
    double ToDouble() const;
    bool ToBool() const;
    void ToString(String& out) const;

    template <class T> void TransferBasicData(T& value) { ReadValue(value); }
    void TransferString(String& text) { ToString(text); }
    // The identity form: "m_FileID" and "m_PathID".
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    // The instance form: "instanceID"; 0 when the member is missing or the
    // node is not an object.
    void TransferInstanceIDForm(int32_t& instanceID);
    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        ReadArray(data);
    }
    void Align() {}

private:
    struct Level
    {
        int dataVersion;
        TransferMetaFlags metaFlags;
        int expectedVersion;
    };

    template <class T> static const char* TypeNameOf() { return SerializeTraits<T>::GetTypeString(); }

    template <class T> void ReadValue(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            value = ToBool();
        else if constexpr (std::is_same_v<T, uint8_t>)
            value =
                static_cast<uint8_t>((GetLevelMetaFlags() & kJsonMetaBoolean) != 0 ? ToBooleanByte() : ToUnsigned());
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
        {
            // Under the hexadecimal flag only exactly 16 digits are taken;
            // anything else leaves the value.
            if ((GetLevelMetaFlags() & kJsonMetaHex64) != 0 && m_Current->IsString())
                ReadHex64(&value);
            else if constexpr (std::is_same_v<T, int64_t>)
                value = ToInt64();
            else
                value = ToUInt64();
        }
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            value = static_cast<T>(ToInt());
        else if constexpr (std::is_integral_v<T>)
            value = static_cast<T>(ToUnsigned());
        else if constexpr (std::is_floating_point_v<T>)
            value = static_cast<T>(ToDouble());
        else if constexpr (std::is_same_v<T, String>)
            ToString(value);
        else if constexpr (requires {
                               value.Resize(size_t(0));
                               value.Data();
                               typename T::value_type;
                           })
            ReadArray(value);
        else
            SerializeTraits<T>::Transfer(value, *this);
    }
    uint32_t ToBooleanByte() const;
    void ReadHex64(void* eightBytes) const;

    // The node must be an array: its length becomes the container's, and
    // each element is read from the next array slot.
    template <class Container> void ReadArray(Container& data)
    {
        if (m_Current == nullptr || m_Current->IsNull())
        {
            data.Resize(0);
            return;
        }
        if (!m_Current->IsArray())
        {
            LogUnexpectedNode();
            data.Resize(0);
            return;
        }
        const JsonValue* array = m_Current;
        const size_t savedCursor = m_ArrayCursor;
        if (!data.Resize(array->Size()))
            data.Resize(0);
        m_ArrayCursor = 0;
        for (size_t i = 0; i < data.Size(); ++i)
        {
            m_Current = array;
            Transfer(data[i], nullptr);
        }
        m_Current = array;
        m_ArrayCursor = savedCursor;
    }
    static void LogUnexpectedNode();

    JsonDocument m_Document;
    int m_ParseError = 0;
    MemoryLabel m_ContainerLabel;
    const char* m_TypeName = nullptr;
    bool m_DidRead = false;
    const JsonValue* m_Current = nullptr;
    DynamicArray<Level> m_Levels;
    const OldFieldNameTable* m_RenameTable = nullptr;
    size_t m_ArrayCursor = 0;
};
