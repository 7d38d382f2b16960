#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"

// What the application folders need from the player shell, installed by it
// once it knows its data folder. Without it (the null implementation's answers): no data
// folder, no player settings (no company or product name), not at low
// integrity, and the known per-user folders of KnownFolders.h as roots.
class ApplicationFolderInterface
{
public:
    virtual String GetDataFolderPath() = 0;
    // False while the player settings are not loaded.
    virtual bool GetCompanyAndProductName(String&, String&) = 0;
    virtual bool IsLowIntegrityProcess() = 0;
    virtual String GetLocalLowFolder() = 0;
    virtual String GetTempFolder() = 0;

protected:
    ~ApplicationFolderInterface() = default;
};

class NullApplicationFolderInterface final : public ApplicationFolderInterface
{
public:
    String GetDataFolderPath() override { return String(); }
    bool GetCompanyAndProductName(String&, String&) override { return false; }
    bool IsLowIntegrityProcess() override { return false; }
    String GetLocalLowFolder() override;
    String GetTempFolder() override;
};

Seam<ApplicationFolderInterface>& ApplicationFolderSeam();

// The ways company and product names were turned into folder names by the
// engine's versions, oldest first; lookups try them in this order so that
// existing user data keeps being found.
enum FolderNameForm
{
    // The character after each invalid character becomes '_'.
    kFolderNameFormShiftedUnderscore = 0,
    // Every character but letters, digits and white space becomes '_'.
    kFolderNameFormAlphanumeric = 1,
    // The characters NUL " % * . / : < > ? \ | and the other control
    // characters become '_'. Form 2 once left
    // the product name as it was; an unconverted name could leave the root,
    // so both names are converted and it now gives the same as form 3.
    kFolderNameFormReservedCharactersOld = 2,
    kFolderNameFormReservedCharacters = 3,
    kFolderNameFormCount = 4,
};

// Converts one name in place.
void ConvertToFolderName(String& name, int form);

String GetDataPath();
String GetStreamingAssetsPath();
// The path a name stored in the game's files opens: names inside the data
// folder, or paths served by a mounted archive ("archive:/..."). Absolute
// names, other schemes and names with a ".." part answer false.
bool ResolveDataFolderPath(const char* name, String* path);
// The converted company and product names joined as a folder path (both
// names are converted in every form). Empty when the result would not be a
// folder below a root: empty, absolute, or holding a "." or ".." component.
String GetCompanyProductFolderName(int form);
// The two converted names joined with '_'.
String GetCompanyProductKeyName(int form);
// The first existing folder root/<name> over the forms 0 to 3; without one,
// false with the form-3 path.
bool FindCompanyProductFolder(const String& root, String& outPath);
// The per-user folder for the game's persistent data, created when missing;
// empty when there is no root or it cannot be created.
String GetPersistentDataPath();
// The same below the user's temporary folder.
String GetTemporaryCachePath();
String GetCompanyProductKey();
// basePath followed directly by 32 hex digits of a new GUID, created; empty
// after the last failed attempt.
String CreateUniqueTemporaryDirectory(const String& basePath, int attempts);

// Preferences of the player itself, in the per-user preference store under
// the key "Software\Sorvi\SorviStandalone", or at low integrity under
// "Software\AppDataLow\Software\Sorvi\SorviStandalone".
const char* GetPreferenceKeyPath();
void SetPreferenceString(const char* name, const String& value);
String GetPreferenceString(const char* name);
// Stored as "yes" or "no".
void SetPreferenceBool(const char* name, bool value);
// True for exactly "yes", false for exactly "no", else the default.
bool GetPreferenceBool(const char* name, bool defaultValue);
