#include "Runtime/Shell/Linux/RegistryAccess.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Strings/UTF8.h"

namespace
{
// Registry value types the store keeps besides its own.
constexpr uint32_t kTypeExpandString = 2;
constexpr uint32_t kTypeMultiString = 7;
constexpr size_t kMaxStringBytes = 4096;
constexpr size_t kMaxExpandedCharacters = 2047;

enum RegistryRoot
{
    kRootNone,
    kRootCurrentUser,
    kRootOther,
};

// Removes a root prefix and names it.
RegistryRoot SplitRoot(const char*& path)
{
    static const struct
    {
        const char* prefix;
        RegistryRoot root;
    } kRoots[] = {
        {"HKEY_CURRENT_USER\\", kRootCurrentUser},
        {"HKEY_LOCAL_MACHINE\\", kRootOther},
        {"HKEY_CLASSES_ROOT\\", kRootOther},
    };
    for (const auto& root : kRoots)
    {
        if (BeginsWithCaseInsensitive(path, root.prefix))
        {
            path += strlen(root.prefix);
            return root.root;
        }
    }
    return kRootNone;
}

// The per-user key path, or null when the path names another root.
const char* UserKeyPath(const char* path)
{
    if (!path)
        return nullptr;
    return SplitRoot(path) == kRootOther ? nullptr : path;
}

String ToUtf8(const char16_t* text)
{
    String result(kMemString);
    if (!text)
        return result;
    size_t length = 0;
    while (text[length])
        ++length;
    result.Resize(length * 4);
    const size_t bytes =
        ConvertUTF16toUTF8Buffer(reinterpret_cast<const uint16_t*>(text), length, result.GetMutableData());
    result.Resize(bytes);
    return result;
}
} // namespace

bool ExpandEnvironmentReferences(const char* text, size_t maxCharacters, String& result)
{
    result.Clear();
    for (const char* p = text; *p;)
    {
        const char* close = *p == '%' ? strchr(p + 1, '%') : nullptr;
        if (!close)
        {
            result.Append(*p++);
            continue;
        }
        const String name(p + 1, size_t(close - p - 1), kMemTempAlloc);
        const char* value = name.Empty() ? nullptr : getenv(name.CStr());
        if (value)
            result.Append(value);
        else
            result.Append(p, size_t(close - p + 1));
        p = close + 1;
    }
    return result.Length() <= maxCharacters;
}

int GetRegistryDwordUtf8(const char* path, const char* valueName, int defaultValue, int)
{
    const char* keyPath = UserKeyPath(path);
    PreferenceStore::ValueType type;
    DynamicArray<uint8_t> data(kMemTempAlloc);
    if (!keyPath || !PreferenceStore::GetValue(keyPath, valueName, type, data))
        return defaultValue;
    if ((type != PreferenceStore::kTypeDword && type != PreferenceStore::kTypeBinary) || data.Size() != 4)
        return defaultValue;
    return int(uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24));
}

String GetRegistryString(String& result, const char* path, const char* valueName, const char* defaultValue, int)
{
    result.Assign(defaultValue ? defaultValue : "");
    const char* keyPath = UserKeyPath(path);
    PreferenceStore::ValueType type;
    DynamicArray<uint8_t> data(kMemTempAlloc);
    if (!keyPath || !PreferenceStore::GetValue(keyPath, valueName, type, data) || data.Empty())
        return result;
    const size_t size = data.Size() < kMaxStringBytes ? data.Size() : kMaxStringBytes;
    const String text(reinterpret_cast<const char*>(data.Data()), size, kMemString);
    if (type == PreferenceStore::kTypeString || type == kTypeMultiString)
        result = text;
    else if (type == kTypeExpandString)
    {
        String expanded(kMemString);
        result = ExpandEnvironmentReferences(text.CStr(), kMaxExpandedCharacters, expanded) ? expanded : text;
    }
    return result;
}

bool SetRegistryString(const char* path, const char* valueName, const char* text, int)
{
    const char* keyPath = UserKeyPath(path);
    return keyPath && valueName && PreferenceStore::SetString(keyPath, valueName, String(text ? text : ""));
}

int GetRegistryDword(const char16_t* path, const char16_t* valueName, int defaultValue, int view)
{
    return GetRegistryDwordUtf8(ToUtf8(path).CStr(), ToUtf8(valueName).CStr(), defaultValue, view);
}

void GetRegistryStringW(WString& result, const char16_t* path, const char16_t* valueName, const char16_t* defaultValue,
                        int view)
{
    String text(kMemString);
    GetRegistryString(text, ToUtf8(path).CStr(), ToUtf8(valueName).CStr(), ToUtf8(defaultValue).CStr(), view);
    Utf8ToWString(text.CStr(), text.Length(), result);
}

bool WriteRegistryString(const char16_t* path, const char16_t* valueName, const char16_t* text, int view)
{
    return SetRegistryString(ToUtf8(path).CStr(), ToUtf8(valueName).CStr(), ToUtf8(text).CStr(), view);
}
