/*
 * Works out the player's folders and preference keys from the answers of ApplicationFolderSeam.
 * Company and product names are fetched, converted by one of the folder name forms, joined, and
 * checked so that the result stays below its root. The persistent and temporary folders share one
 * path: look for an existing folder over all forms, and create the last form's folder when none is
 * found. Names stored in game files go through a separate check before they are joined to the data
 * folder. The preference functions pass through to PreferenceStore under a key chosen by integrity
 * level.
 */
#include "Runtime/Foundation/Files/ApplicationFolders.h"

#include <cstring>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/KnownFolders.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/FileSystem.h"

namespace
{
constexpr char kPreferenceKey[] = "Software\\Sorvi\\SorviStandalone";
constexpr char kLowIntegrityPreferenceKey[] = "Software\\AppDataLow\\Software\\Sorvi\\SorviStandalone";

// Letters, digits and white space of the "C" locale; every byte from 0x80
// and the zero byte are invalid.
bool IsValidNameCharacter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == ' ' ||
           (u >= '\t' && u <= '\r');
}

// Control characters count as reserved too: no folder name carries them.
bool IsReservedCharacter(char c)
{
    // The unsigned value keeps bytes from 0x80 out of the control range, so UTF-8 names pass
    // unchanged. The zero byte is caught by the first test; strchr would match it as well, as its
    // terminator.
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || strchr("\"%*./:<>?\\|", c) != nullptr;
}

bool GetNames(String& company, String& product)
{
    company.Clear();
    product.Clear();
    if (ApplicationFolderSeam()->GetCompanyAndProductName(company, product))
        return true;
    // Cleared again because an implementation may have filled one name before it answered false.
    // Callers that ignore the result then work with two empty names.
    company.Clear();
    product.Clear();
    return false;
}

// A folder name that can only lead below the folder it is joined to.
bool IsSafeRelativeFolder(const String& name)
{
    if (name.Empty())
        return false;
    // Rooted names and drive prefixes such as "C:x" would replace the root when joined instead of
    // extending it.
    if (name[0] == '/' || name[0] == '\\' || (name.Length() >= 2 && name[1] == ':'))
        return false;
    size_t start = 0;
    // Runs one step past the last character so that the final component is checked too. For "a/.."
    // the step at i = 4 sees length 2 from start 2 and refuses; "a..b" is one component of length
    // 4 and passes.
    for (size_t i = 0; i <= name.Length(); ++i)
    {
        if (i == name.Length() || name[i] == '/' || name[i] == '\\')
        {
            const size_t length = i - start;
            if ((length == 1 && name[start] == '.') || (length == 2 && name[start] == '.' && name[start + 1] == '.'))
                return false;
            start = i + 1;
        }
    }
    return true;
}

// root/<name> when the name is safe and the result lies strictly below the
// root; empty otherwise.
String FolderBelowRoot(const String& root, const String& name)
{
    if (!IsSafeRelativeFolder(name))
        return String();
    const String path = AppendPathName(root, name);
    // A second check on the joined path; the length test also refuses a result that is the root
    // itself.
    if (path.Length() <= root.Length() || !IsPathUnder(path, root))
        return String();
    return path;
}

String PersistentFolderBelow(const String& root)
{
    if (root.Empty())
        return String();
    String path;
    // On failure the path still holds the last form's candidate, which is the folder to create; it
    // is empty when that name was refused.
    if (FindCompanyProductFolder(root, path))
        return path;
    if (path.Empty() || !CreateDirectoryRecursive(path))
        return String();
    return path;
}
} // namespace

SORVI_DEFINE_SEAM(ApplicationFolderSeam, ApplicationFolderInterface, NullApplicationFolderInterface, Foundation,
                  OptionalUntil(Shell))

String NullApplicationFolderInterface::GetLocalLowFolder()
{
    return ::GetLocalLowFolder();
}

String NullApplicationFolderInterface::GetTempFolder()
{
    // The leading :: is needed, since the plain name would find this member again and recurse
    // without end.
    return ::GetTempFolder();
}

void ConvertToFolderName(String& name, int form)
{
    if (name.Empty())
        return;
    char* text = name.GetMutableData();
    if (!text)
        return;
    const size_t length = name.Length();
    // Goes from the end to the start because the shifted form writes to the character after the
    // current one. Forwards, each new '_' would itself be tested as invalid and would spread over
    // the rest of the name.
    for (size_t i = length; i > 0; --i)
    {
        const size_t at = i - 1;
        if (form == kFolderNameFormShiftedUnderscore)
        {
            // The invalid character itself stays: "My.Game" becomes "My._ame". One at the very end
            // has no successor and changes nothing.
            if (!IsValidNameCharacter(text[at]) && at + 1 < length)
                text[at + 1] = '_';
        }
        else if (form == kFolderNameFormAlphanumeric)
        {
            // Works byte by byte, so a UTF-8 character of two bytes becomes two underscores.
            if (!IsValidNameCharacter(text[at]))
                text[at] = '_';
        }
        else if (IsReservedCharacter(text[at]))
            text[at] = '_';
    }
}

String GetDataPath()
{
    return ApplicationFolderSeam()->GetDataFolderPath();
}

String GetStreamingAssetsPath()
{
    return AppendPathName(GetDataPath(), "StreamingAssets");
}

bool ResolveDataFolderPath(const char* name, String* path)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\')
        return false;
    // No part of the name may climb out of its folder.
    const char* part = name;
    // The terminating zero also ends a part, so a trailing ".." is found. Only a whole part
    // counts: "a/../b" is refused, "a/..b" is not.
    for (const char* at = name;; ++at)
    {
        if (*at == '/' || *at == '\\' || *at == '\0')
        {
            if (at - part == 2 && part[0] == '.' && part[1] == '.')
                return false;
            if (*at == '\0')
                break;
            part = at + 1;
        }
    }
    // The 9 is the length of "archive:/". This comes after the ".." check, so archive names are
    // held to it too. A bare "archive:/" sets the path but still answers false.
    if (std::strncmp(name, "archive:/", 9) == 0)
    {
        *path = String(name);
        return name[9] != '\0';
    }
    // Any other scheme or drive prefix is outside the data folder.
    if (std::strchr(name, ':') != nullptr)
        return false;
    const String folder = GetDataPath();
    if (folder.Empty())
        return false;
    *path = AppendPathName(folder, String(name));
    return true;
}

String GetCompanyProductFolderName(int form)
{
    String company;
    String product;
    GetNames(company, product);
    ConvertToFolderName(company, form);
    ConvertToFolderName(product, form);
    String name = AppendPathName(company, product);
    // Conversion alone is not enough: the shifted form leaves a company name of "." as it is, and
    // keeps a leading '/' in place.
    if (!IsSafeRelativeFolder(name))
        return String();
    return name;
}

String GetCompanyProductKeyName(int form)
{
    String company;
    String product;
    // Without player settings both names are empty and the key is just "_".
    GetNames(company, product);
    ConvertToFolderName(company, form);
    ConvertToFolderName(product, form);
    company.Append('_');
    company.Append(product);
    return company;
}

bool FindCompanyProductFolder(const String& root, String& outPath)
{
    for (int form = 0; form < kFolderNameFormCount; ++form)
    {
        // Overwritten on each pass, so on success it holds the first form whose folder exists.
        outPath = FolderBelowRoot(root, GetCompanyProductFolderName(form));
        if (!outPath.Empty() && IsDirectoryCreated(outPath))
            return true;
    }
    // outPath holds the form-3 path now (empty when it was refused).
    return false;
}

String GetPersistentDataPath()
{
    return PersistentFolderBelow(ApplicationFolderSeam()->GetLocalLowFolder());
}

String GetTemporaryCachePath()
{
    return PersistentFolderBelow(ApplicationFolderSeam()->GetTempFolder());
}

String GetCompanyProductKey()
{
    for (int form = kFolderNameFormShiftedUnderscore; form <= kFolderNameFormAlphanumeric; ++form)
    {
        const String key = GetCompanyProductKeyName(form);
        if (IsSafeRelativeFolder(key) && IsDirectoryCreated(key))
            return key;
    }
    // The last resort is returned without the two tests made above.
    return GetCompanyProductKeyName(kFolderNameFormReservedCharacters);
}

String CreateUniqueTemporaryDirectory(const String& basePath, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        GUID guid;
        guid.Init();
        String candidate(basePath);
        // No separator is added, so basePath must end in one if the directory is to lie inside it.
        candidate.Append(GUIDToString(guid));
        // A name already taken uses up one attempt, and the next pass draws a new GUID.
        if (IsFileOrDirectoryCreated(candidate))
        {
            WarningString(FormatString("Temporary cache directory '%s' exists", candidate.CStr()));
            continue;
        }
        FileLocator locator(GetFileSystem().ResolvePath(candidate.CStr()).CStr());
        const bool created = locator.CreateDirectory();
        locator.Release();
        if (created)
            return candidate;
        WarningString(FormatString("Failed to create temporary cache directory '%s'", candidate.CStr()));
    }
    return String();
}

const char* GetPreferenceKeyPath()
{
    // Asked on each call, so the key follows whichever implementation the seam holds at that
    // moment.
    const bool low = ApplicationFolderSeam()->IsLowIntegrityProcess();
    return low ? kLowIntegrityPreferenceKey : kPreferenceKey;
}

void SetPreferenceString(const char* name, const String& value)
{
    PreferenceStore::SetString(GetPreferenceKeyPath(), name, value);
}

String GetPreferenceString(const char* name)
{
    return PreferenceStore::GetString(GetPreferenceKeyPath(), name);
}

void SetPreferenceBool(const char* name, bool value)
{
    SetPreferenceString(name, value ? "yes" : "no");
}

bool GetPreferenceBool(const char* name, bool defaultValue)
{
    const String value = GetPreferenceString(name);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}
