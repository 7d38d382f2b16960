#include "Runtime/Shell/Settings/PlayerPrefs.h"

#include <cstring>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Strings/WString.h"

namespace
{
bool GetSettingsNames(String& company, String& product)
{
    return ApplicationFolderSeam()->GetCompanyAndProductName(company, product);
}

const char* KeyRoot()
{
    const bool low = ApplicationFolderSeam()->IsLowIntegrityProcess();
    return low ? "Software\\AppDataLow\\Software\\" : "Software\\";
}

// Registry key names are UTF-16 text: bytes that do not convert make no key.
bool IsValidKeyText(const String& text)
{
    return text.Empty() || SystemUtf8ToUtf16(text.CStr(), text.Length(), nullptr, 0) != 0;
}

// The stored bytes under the hashed name, else under the plain name.
bool ReadValue(const PlayerPrefsKey& key, const String& name, PreferenceStore::ValueType& type,
               DynamicArray<uint8_t>& data)
{
    if (key.Failed())
        return false;
    return PreferenceStore::GetValue(key.GetPath(), PlayerPrefsValueName(name), type, data) ||
           PreferenceStore::GetValue(key.GetPath(), name, type, data);
}

bool IsNumberType(PreferenceStore::ValueType type)
{
    return type == PreferenceStore::kTypeDword || type == PreferenceStore::kTypeBinary;
}

bool WriteValue(const String& name, PreferenceStore::ValueType type, const void* data, size_t size)
{
    const PlayerPrefsKey key(true);
    if (key.Failed())
        return false;
    return PreferenceStore::SetValue(key.GetPath(), PlayerPrefsValueName(name), type, data, size);
}
} // namespace

uint32_t PlayerPrefsHash(const String& name)
{
    uint32_t hash = 5381;
    for (size_t i = 0; i < name.Length(); ++i)
        hash = (hash * 33) ^ uint32_t(int32_t(static_cast<signed char>(name.CStr()[i])));
    return hash;
}

String PlayerPrefsValueName(const String& name)
{
    String valueName(name, kMemString);
    valueName.Append("_h");
    valueName.Append(UnsignedToString(PlayerPrefsHash(name)));
    return valueName;
}

PlayerPrefsKey::PlayerPrefsKey(bool) : m_Path(kMemString)
{
    String company(kMemString), product(kMemString);
    if (!GetSettingsNames(company, product))
        return;
    m_Path.Assign(KeyRoot());
    m_Path.Append(company);
    if (!product.Empty())
    {
        m_Path.Append("\\");
        m_Path.Append(product);
    }
    m_Failed = !IsValidKeyText(m_Path);
}

bool PlayerPrefsSetInt(const String& name, int value)
{
    const uint32_t bits = uint32_t(value);
    const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    return WriteValue(name, PreferenceStore::kTypeDword, bytes, sizeof(bytes));
}

bool PlayerPrefsSetFloat(const String& name, float value)
{
    const double wide = value;
    uint64_t bits;
    memcpy(&bits, &wide, sizeof(bits));
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(bits >> (8 * i));
    return WriteValue(name, PreferenceStore::kTypeDword, bytes, sizeof(bytes));
}

bool PlayerPrefsSetString(const String& name, const String& value)
{
    // The text with its terminating zero, written from the string itself (a
    // large value is not copied first).
    return WriteValue(name, PreferenceStore::kTypeBinary, value.CStr(), value.Length() + 1);
}

bool PlayerPrefsGetInt(const String& name, int defaultValue, int& out)
{
    out = defaultValue;
    const PlayerPrefsKey key(false);
    PreferenceStore::ValueType type;
    DynamicArray<uint8_t> data(kMemTempAlloc);
    if (!ReadValue(key, name, type, data) || !IsNumberType(type) || data.Size() != 4)
        return false;
    out = int(uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24));
    return true;
}

bool PlayerPrefsGetFloat(float& out, const String& name, float defaultValue)
{
    out = defaultValue;
    const PlayerPrefsKey key(false);
    PreferenceStore::ValueType type;
    DynamicArray<uint8_t> data(kMemTempAlloc);
    if (!ReadValue(key, name, type, data) || !IsNumberType(type) || data.Size() != 8)
        return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(data[i]) << (8 * i);
    double wide;
    memcpy(&wide, &bits, sizeof(wide));
    out = float(wide);
    return true;
}

String PlayerPrefsGetString(const String& name, const String& defaultValue)
{
    const PlayerPrefsKey key(false);
    PreferenceStore::ValueType type;
    DynamicArray<uint8_t> data(kMemTempAlloc);
    if (!ReadValue(key, name, type, data) || data.Empty())
        return defaultValue;
    const char* bytes = reinterpret_cast<const char*>(data.Data());
    // Every byte before the terminating zero (a value without one whole).
    if (type == PreferenceStore::kTypeBinary)
        return String(bytes, data.Size() - (data[data.Size() - 1] == 0 ? 1 : 0), kMemString);
    if (type == PreferenceStore::kTypeString)
    {
        // Plain text values are taken only when they are ASCII.
        for (uint8_t byte : data)
        {
            if (byte >= 0x80)
                return defaultValue;
        }
        return String(bytes, strnlen(bytes, data.Size()), kMemString);
    }
    return defaultValue;
}

bool PlayerPrefsHasKey(const String& name)
{
    const PlayerPrefsKey key(false);
    if (key.Failed())
        return false;
    return PreferenceStore::HasValue(key.GetPath(), PlayerPrefsValueName(name)) ||
           PreferenceStore::HasValue(key.GetPath(), name);
}

void PlayerPrefsDeleteKey(const String& name)
{
    const PlayerPrefsKey key(true);
    if (key.Failed())
        return;
    PreferenceStore::DeleteValue(key.GetPath(), PlayerPrefsValueName(name));
    PreferenceStore::DeleteValue(key.GetPath(), name);
}

bool DeleteAllPlayerPrefs()
{
    String company(kMemString), product(kMemString);
    if (!GetSettingsNames(company, product))
        return false;
    if (company.Empty() || product.Empty())
    {
        ErrorString("Player preferences were not deleted: the company or the product name is empty.");
        return false;
    }
    if (!IsValidKeyText(company) || !IsValidKeyText(product))
    {
        ErrorString("Failed to convert keyname to UTF16 and couldn't delete it.");
        return false;
    }
    String path(KeyRoot(), kMemString);
    path.Append(company);
    path.Append("\\");
    path.Append(product);
    return PreferenceStore::DeleteKey(path.CStr());
}

int PlayerPrefs::GetInt(const String& name, int defaultValue)
{
    int value;
    PlayerPrefsGetInt(name, defaultValue, value);
    return value;
}

float PlayerPrefs::GetFloat(const String& name, float defaultValue)
{
    float value;
    PlayerPrefsGetFloat(value, name, defaultValue);
    return value;
}
