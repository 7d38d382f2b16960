/*
 * Provides the base loader for streamed bundles: its reference count, its error state and the hook
 * that picks which loader is made. Failures are recorded under a lock as a code or a ready text,
 * and Finish logs the outcome before it gives up a reference. The base class takes no bytes
 * itself, so a subclass from the installed maker has to override the virtual steps to accept data.
 */
#include "Runtime/Bundles/AssetBundleStreamLoader.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
AssetBundleStreamLoaderMaker s_Maker = nullptr;

// Each format takes exactly one string, the loader's name; a new one must do the same.
// kErrorInternal has no case and uses the default text.
const char* ErrorFormat(int code)
{
    switch (code)
    {
    case AssetBundleStreamLoader::kErrorCancelled:
        return "Cancelled loading AssetBundle '%s'.";
    case AssetBundleStreamLoader::kErrorInvalidCRC:
        return "AssetBundle '%s' has invalid crc!";
    case AssetBundleStreamLoader::kErrorCacheInitialization:
        return "Failed to initialize cache for the AssetBundle '%s'.";
    case AssetBundleStreamLoader::kErrorNotAnAssetBundle:
        return "The '%s' file is not a valid AssetBundle.";
    case AssetBundleStreamLoader::kErrorNoSerializedData:
        return "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
    case AssetBundleStreamLoader::kErrorWrongVersion:
        return "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.";
    case AssetBundleStreamLoader::kErrorAlreadyLoaded:
        return "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already "
               "loaded.";
    case AssetBundleStreamLoader::kErrorReadFailed:
        return "Failed to read data for the AssetBundle '%s'.";
    case AssetBundleStreamLoader::kErrorDecompression:
        return "Failed to decompress data for the AssetBundle '%s'.";
    default:
        return "The AssetBundle '%s' can't be loaded because of internal error.";
    }
}
} // namespace

AssetBundleStreamLoader::AssetBundleStreamLoader(const String& name) : m_Name(name) {}

AssetBundleStreamLoader::~AssetBundleStreamLoader() = default;

void AssetBundleStreamLoader::AddRef()
{
    m_References.fetch_add(1);
}

void AssetBundleStreamLoader::Release()
{
    // fetch_sub returns the count before the subtraction. From the initial 2, the first Release
    // sees 2 and the second sees 1 and deletes.
    if (m_References.fetch_sub(1) == 1)
        delete this;
}

String AssetBundleStreamLoader::GetCacheFolderName()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_CacheFolderName;
}

void AssetBundleStreamLoader::SetCacheFolderName(const String& folder)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_CacheFolderName = folder;
}

bool AssetBundleStreamLoader::AcceptBlock(const void*, size_t)
{
    // Only the first refused block logs and sets the code; later ones find the failure and return
    // quietly.
    if (!HasFailed())
    {
        ErrorString(FormatString("Streamed AssetBundle loading is not available: '%s'", m_Name.CStr()));
        Fail(kErrorInternal);
    }
    return false;
}

bool AssetBundleStreamLoader::Complete()
{
    // An earlier failure keeps its own code, so the first cause is the one reported.
    if (!HasFailed())
        Fail(kErrorDecompression);
    return false;
}

void AssetBundleStreamLoader::Finish()
{
    if (HasFailed())
        ErrorString(GetErrorText());
    // This may destroy the loader, so it must stay the last step and the caller must not touch the
    // loader without a reference of its own.
    Release();
}

String AssetBundleStreamLoader::GetErrorText()
{
    CriticalSection::AutoLock lock(m_Lock);
    // A ready text wins over the code, and with no error the result is empty. Code 2 for a loader
    // named "ui" gives "AssetBundle 'ui' has invalid crc!".
    if (!m_ErrorText.Empty() || m_ErrorCode == kNoError)
        return m_ErrorText;
    return FormatString(ErrorFormat(m_ErrorCode), m_Name.CStr());
}

bool AssetBundleStreamLoader::HasFailed()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Failed;
}

void AssetBundleStreamLoader::Fail(int code)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_Failed = true;
    m_ErrorCode = code;
}

// Leaves the error code alone, so HasFailed, not the code, tells whether the loader failed.
void AssetBundleStreamLoader::FailWithText(const String& text)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_Failed = true;
    m_ErrorText = text;
}

void SetAssetBundleStreamLoaderMaker(AssetBundleStreamLoaderMaker maker)
{
    s_Maker = maker;
}

AssetBundleStreamLoader* CreateAssetBundleStreamLoader(const String& name)
{
    // The base loader is the fallback when no maker is set.
    return s_Maker ? s_Maker(name) : new AssetBundleStreamLoader(name);
}
