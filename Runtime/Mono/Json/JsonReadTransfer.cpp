/*
 * Turns the nodes of a parsed JSON document into typed values. The constructor parses the text and
 * makes the root the current node; the header's Transfer templates then look a member up with
 * FindMember, make it current, push a level and call one of the conversions here, which read the
 * current node alone. Node and type name are put back after each value, so a method that moves
 * m_Current must restore it. The level stack carries inherited meta flags and a cached data
 * version.
 */
#include "Runtime/Mono/Json/JsonReadTransfer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/PersistentReference.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

JsonReadTransfer::JsonReadTransfer(char* text, uint32_t flags, MemoryLabel containerLabel, bool inPlace)
    : TransferBase(flags), m_Document(nullptr, 1024), m_ContainerLabel(containerLabel), m_Levels(kMemTempAlloc)
{
    m_Levels.Reserve(64);
    // Gives m_Levels.Back() an entry before the first Transfer; a dataVersion of -1 means it has
    // not been looked up yet.
    m_Levels.PushBack(Level{-1, 0, 1});
    m_ParseError = text != nullptr ? ParseJsonText(m_Document, text, inPlace) : rapidjson::kParseErrorDocumentEmpty;
    m_Current = m_ParseError == 0 ? &m_Document : nullptr;
}

void JsonReadTransfer::LogUnexpectedNode()
{
    ErrorString("Unexpected node type.");
}

// Scans the members in document order, so the first of several with the same name wins. Lengths
// are compared before bytes, so "size" does not match "sizes".
const JsonValue* JsonReadTransfer::FindMemberExact(const char* name)
{
    if (m_Current == nullptr || !m_Current->IsObject() || name == nullptr)
        return nullptr;
    const size_t length = strlen(name);
    for (auto it = m_Current->MemberBegin(); it != m_Current->MemberEnd(); ++it)
        if (it->name.GetStringLength() == length && memcmp(it->name.GetString(), name, length) == 0)
            return &it->value;
    return nullptr;
}

const JsonValue* JsonReadTransfer::FindMember(const JsonValue* node, const char* name)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsArray())
    {
        // The name plays no part for arrays. ReadArray sets the cursor to 0 before its first
        // element and restores the outer value afterwards, so nested arrays keep their place.
        if (m_ArrayCursor >= node->Size())
            return nullptr;
        return &(*node)[static_cast<rapidjson::SizeType>(m_ArrayCursor++)];
    }
    if (!node->IsObject() || name == nullptr)
        return nullptr;
    // FindMemberExact searches m_Current, so node stands in for it until the search is over.
    const JsonValue* saved = m_Current;
    m_Current = node;
    const JsonValue* found = FindMemberExact(name);
    if (found == nullptr && m_TypeName != nullptr)
    {
        // The reader's own table is asked before the general one, and former names are tried only
        // when the present name is missing.
        const OldFieldNameTable* tables[] = {m_RenameTable, GetOldFieldNameTable()};
        for (const OldFieldNameTable* table : tables)
        {
            OldFieldNameTable::NameSet storage;
            const OldFieldNameTable::NameSet* set = FindOldFieldNames(table, m_TypeName, name, storage);
            for (size_t i = 0; set != nullptr && found == nullptr && i < set->count; ++i)
                found = FindMemberExact(set->first[i].oldName);
            if (found != nullptr)
                break;
        }
    }
    m_Current = saved;
    return found;
}

void JsonReadTransfer::PushLevel(TransferMetaFlags metaFlags)
{
    // The enclosing level's flags are added, so kJsonMetaHex64 on an array field also reaches its
    // elements, which are transferred without flags of their own.
    m_Levels.PushBack(Level{-1, metaFlags | m_Levels.Back().metaFlags, 1});
}

int JsonReadTransfer::GetDataVersion()
{
    // The version is looked up once per level and then answered from the level. The member may be
    // a number or text: both 3 and "3" give 3, since ToInt takes either.
    Level& top = m_Levels.Back();
    if (top.dataVersion != -1)
        return top.dataVersion;
    const JsonValue* member = FindMemberExact("serializedVersion");
    int version = 1;
    if (member != nullptr)
    {
        const JsonValue* saved = m_Current;
        m_Current = member;
        version = ToInt();
        m_Current = saved;
    }
    top.dataVersion = version;
    return version;
}

namespace
{
// A double truncated toward zero into 64 bits; out-of-range and NaN values
// saturate (NaN gives 0) instead of being undefined.
int64_t TruncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // INT64_MAX has no exact double; this constant rounds up to 2^63, the first value that no
    // longer fits, hence the comparison with >=.
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}
} // namespace

int32_t JsonReadTransfer::ToInt() const
{
    const JsonValue* node = m_Current;
    if (node == nullptr)
        return 0;
    if (node->IsInt())
        return node->GetInt();
    // Fractions and integers beyond int32_t go through 64 bits and keep the low 32: 2.9 gives 2,
    // 4294967295 gives -1.
    if (node->IsNumber())
        return static_cast<int32_t>(static_cast<uint32_t>(ToInt64()));
    if (node->IsString())
        return StringToInt(node->GetString());
    return 0;
}

uint32_t JsonReadTransfer::ToUnsigned() const
{
    // Tested first so that values above INT32_MAX, such as 3000000000, come back directly; a
    // negative number wraps, -1 giving 4294967295.
    if (m_Current != nullptr && m_Current->IsUint())
        return m_Current->GetUint();
    return static_cast<uint32_t>(ToInt());
}

uint32_t JsonReadTransfer::ToBooleanByte() const
{
    if (m_Current != nullptr && m_Current->IsBool())
        return m_Current->GetBool() ? 1 : 0;
    return ToUnsigned() & 0xFF;
}

int64_t JsonReadTransfer::ToInt64() const
{
    const JsonValue* node = m_Current;
    if (node == nullptr)
        return 0;
    if (node->IsInt64())
        return node->GetInt64();
    // Reached only above INT64_MAX; the bits are kept, so 18446744073709551615 becomes -1.
    if (node->IsUint64())
        return static_cast<int64_t>(node->GetUint64());
    if (node->IsNumber())
        return TruncateToInt64(node->GetDouble());
    if (node->IsString())
        return StringToInt(node->GetString());
    return 0;
}

uint64_t JsonReadTransfer::ToUInt64() const
{
    if (m_Current != nullptr && m_Current->IsUint64())
        return m_Current->GetUint64();
    return static_cast<uint64_t>(ToInt64());
}

void JsonReadTransfer::ReadHex64(void* eightBytes) const
{
    // The current node must be a string, which ReadValue checks before it calls.
    const char* text = m_Current->GetString();
    if (strlen(text) != 16)
        return;
    // Decoded into a local buffer first, so digits that HexToBytes refuses leave the caller's
    // value untouched.
    uint8_t bytes[8];
    if (HexToBytes(text, 8, bytes))
        memcpy(eightBytes, bytes, 8);
}

double JsonReadTransfer::ToDouble() const
{
    const JsonValue* node = m_Current;
    if (node == nullptr)
        return 0.0;
    if (node->IsNumber())
        return node->GetDouble();
    if (node->IsString())
        return ParseFloat(node->GetString());
    return 0.0;
}

bool JsonReadTransfer::ToBool() const
{
    const JsonValue* node = m_Current;
    if (node == nullptr)
        return false;
    if (node->IsBool())
        return node->GetBool();
    if (node->IsNumber())
        return node->GetDouble() != 0.0;
    // Only the word "true", in any letter case, counts; the string "1" is false although the
    // number 1 is true.
    if (node->IsString())
        return CaseInsensitiveCompare(node->GetString(), "true") == 0;
    return false;
}

void JsonReadTransfer::ToString(String& out) const
{
    const JsonValue* node = m_Current;
    char number[64];
    if (node == nullptr || node->IsNull() || node->IsObject() || node->IsArray())
        out.Assign("");
    else if (node->IsString())
        out.Assign(node->GetString());
    else if (node->IsBool())
        out.Assign(node->GetBool() ? "true" : "false");
    else
    {
        // RapidJSON lets one integer satisfy several of these tests, so they run from narrow to
        // wide; 3000000000 fails IsInt and is printed as unsigned. Doubles get six decimals: 0.5
        // becomes "0.500000".
        if (node->IsInt())
            snprintf(number, sizeof(number), "%i", node->GetInt());
        else if (node->IsUint())
            snprintf(number, sizeof(number), "%u", node->GetUint());
        else if (node->IsInt64())
            snprintf(number, sizeof(number), "%lli", static_cast<long long>(node->GetInt64()));
        else if (node->IsUint64())
            snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(node->GetUint64()));
        else
            snprintf(number, sizeof(number), "%f", node->GetDouble());
        out.Assign(number);
    }
}

void JsonReadTransfer::TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    if (m_Current == nullptr || !m_Current->IsObject())
        return;
    // Transfer leaves a missing member's variable alone, so these zeros are the defaults. A node
    // that is not an object has already returned, with instanceID unchanged.
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID", 1);
    Transfer(pathID, "m_PathID", 1);
    instanceID =
        HasOption(kJsonTransferSerializedFileIdentity) ? InstanceIDFromStoredReference(fileID, pathID) : fileID;
}

void JsonReadTransfer::TransferInstanceIDForm(int32_t& instanceID)
{
    // Cleared first because Transfer would otherwise leave the old ID in place when the member is
    // missing.
    instanceID = 0;
    Transfer(instanceID, "instanceID");
}
