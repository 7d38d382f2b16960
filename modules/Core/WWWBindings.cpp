// SorviEngine.WWW: the legacy download. The managed object's field m_Ptr
// holds its download record (not an engine object), null before the record
// is made and after it was destroyed; the managed object holds one reference.
#include <algorithm>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/WWWCached.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Textures/ImageLoading.h"
#include "Runtime/Rendering/Textures/NewTexture2D.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
constexpr const char kDisposedMessage[] = "WWW class has already been disposed.";
constexpr const char kCachedDataMessage[] = "WWWCached data can only be accessed using the assetBundle property!";

WWW* RecordOf(ScriptingObjectPtr self)
{
    return self != nullptr ? ScriptingObjectReadField<WWW*>(self, "m_Ptr") : nullptr;
}

// The record of a live managed download; raises the disposed exception otherwise.
WWW* LiveRecord(ScriptingObjectPtr self)
{
    WWW* www = RecordOf(self);
    if (www == nullptr)
        RaiseNullReferenceExceptionFormat("%s", kDisposedMessage);
    return www;
}

// Byte access to a download through the cache is refused with a logged error.
bool RefusesData(WWW& www)
{
    if (www.GetType() != WWW::kCachedDownload)
        return false;
    ErrorString(kCachedDataMessage);
    return true;
}

// The received bytes of a download whose data may be read.
ScriptingArrayPtr BytesOf(WWW& www)
{
    www.LockPartialData();
    const uint8_t* data = www.GetPartialData();
    const size_t size = data != nullptr ? www.GetPartialSize() : 0;
    ScriptingArrayPtr array = CopyBytesToManagedArray(data, size, CorlibByteClass());
    www.UnlockPartialData();
    return array;
}

// The name-value pairs of a managed header array: elements 0 and 1, 2 and 3,
// ...; a later pair of the same name replaces the earlier value and a last
// element without a value is left out.
WWWHeaders HeadersOf(ScriptingArrayPtr array)
{
    std::vector<String> texts;
    ScriptingStringArrayToVector(array, texts);
    WWWHeaders headers;
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
    {
        auto same = std::find_if(headers.begin(), headers.end(),
                                 [&](const std::pair<String, String>& header) { return header.first == texts[i]; });
        if (same != headers.end())
            same->second = texts[i + 1];
        else
            headers.emplace_back(texts[i], texts[i + 1]);
    }
    return headers;
}

void Attach(ScriptingObjectPtr self, WWW* www)
{
    if (WWW* previous = RecordOf(self))
        previous->Release();
    ScriptingObjectWriteField<WWW*>(self, "m_Ptr", www);
}
} // namespace

void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers)
{
    const String address = url != nullptr ? ScriptingStringToUTF8(url) : String();
    const void* post = nullptr;
    int postLength = -1;
    if (postData != nullptr)
    {
        postLength = static_cast<int>(ScriptingArrayLength(postData));
        // An empty array still names post data, of length 0.
        static const uint8_t kNone = 0;
        post = postLength > 0 ? ScriptingArrayElementPtr(postData, 0, 1) : &kNone;
    }
    Attach(self, WWWCurl::Create(address.CStr(), post, postLength, HeadersOf(headers)));
}

void WWW_INTERNAL_CALL_WWW(ScriptingObjectPtr self, ScriptingStringPtr url, const Hash128* hash, uint32_t crc)
{
    const String address = url != nullptr ? ScriptingStringToUTF8(url) : String();
    const Hash128 version = hash != nullptr ? *hash : Hash128();
    Attach(self, WWWCached::Create(address.CStr(), version.u64[0], version.u64[1], crc));
}

void WWW_DestroyWWW(ScriptingObjectPtr self, bool cancel)
{
    WWW* www = RecordOf(self);
    if (www == nullptr)
        return;
    ScriptingObjectWriteField<WWW*>(self, "m_Ptr", nullptr);
    www->ReleaseDeferred(cancel);
}

ScriptingStringPtr WWW_GetURL(ScriptingStringPtr url)
{
    const String address = url != nullptr ? ScriptingStringToUTF8(url) : String();
    WWWCurl* www = WWWCurl::Create(address.CStr(), nullptr, -1, WWWHeaders());
    ScriptingStringPtr text = nullptr;
    if (www->CanAccessData())
    {
        www->LockPartialData();
        const uint8_t* data = www->GetPartialData();
        text = ScriptingStringNewLength(data != nullptr ? reinterpret_cast<const char*>(data) : "",
                                        data != nullptr ? static_cast<int32_t>(www->GetPartialSize()) : 0);
        www->UnlockPartialData();
    }
    else
        text = ScriptingStringNewLength("", 0);
    www->Release();
    return text;
}

bool WWW_enforceWebSecurityRestrictions()
{
    return false;
}

bool WWW_get_isDone(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    return www != nullptr && www->IsDone();
}

float WWW_get_progress(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    return www != nullptr ? www->GetProgress() : 0.0f;
}

float WWW_get_uploadProgress(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    return www != nullptr ? www->GetUploadProgress() : 0.0f;
}

int32_t WWW_get_bytesDownloaded(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    return www != nullptr ? static_cast<int32_t>(www->GetPartialSize()) : 0;
}

int32_t WWW_get_size(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    if (www == nullptr || !www->CanAccessData())
        return 0;
    return static_cast<int32_t>(www->GetPartialSize());
}

ScriptingArrayPtr WWW_get_bytes(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    if (www == nullptr || RefusesData(*www))
        return nullptr;
    // A body dropped for its length is gone: the script gets none.
    if (www->IsDone() && www->LostTheBody())
        return nullptr;
    // A failed download still hands out the body it received (an error
    // page); CanAccessData logs the error.
    const bool failed = !www->GetError().Empty();
    if (www->CanAccessData() || failed)
        return BytesOf(*www);
    return CopyBytesToManagedArray(nullptr, 0, CorlibByteClass());
}

ScriptingStringPtr WWW_get_url(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    return www != nullptr ? ScriptingStringNewUTF8(www->GetUrl()) : nullptr;
}

ScriptingStringPtr WWW_get_error(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    if (www == nullptr)
        return nullptr;
    const String error = www->GetError();
    return error.Empty() ? nullptr : NewScriptingString(error);
}

ScriptingStringPtr WWW_get_responseHeadersString(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    return www != nullptr ? NewScriptingString(www->GetResponseHeaders()) : nullptr;
}

int32_t WWW_get_threadPriority(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    return www != nullptr ? www->GetThreadPriority() : 0;
}

void WWW_set_threadPriority(ScriptingObjectPtr self, int32_t priority)
{
    if (WWW* www = LiveRecord(self))
        www->SetThreadPriority(priority);
}

ScriptingObjectPtr WWW_get_assetBundle(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    if (www == nullptr)
        return nullptr;
    // A plain download hands out its bundle once its data may be read.
    if (www->GetType() != WWW::kCachedDownload && !www->CanAccessData())
        return nullptr;
    AssetBundle* bundle = GetLegacyDownloadAssetBundle(*www);
    return bundle != nullptr ? GetScriptingWrapper(bundle) : nullptr;
}

ScriptingObjectPtr WWW_GetTexture(ScriptingObjectPtr self, bool markNonReadable)
{
    WWW* www = LiveRecord(self);
    if (www == nullptr || RefusesData(*www))
        return nullptr;
    Texture2D* texture = NewTexture2D(kAwakeModeCloned, kMemBaseObject);
    // Without data the texture becomes the placeholder image.
    if (www->CanAccessData())
    {
        www->LockPartialData();
        LoadImageIntoTexture(*texture, www->GetPartialData(), www->GetPartialSize(), 0, markNonReadable);
        www->UnlockPartialData();
    }
    else
        LoadImageIntoTexture(*texture, nullptr, 0, 0, markNonReadable);
    return GetScriptingWrapper(texture);
}

void WWW_LoadImageIntoTexture(ScriptingObjectPtr self, ScriptingObjectPtr textureObject)
{
    WWW* www = LiveRecord(self);
    if (www == nullptr || RefusesData(*www) || !www->CanAccessData())
        return;
    Texture2D* texture = ObjectCast<Texture2D>(ScriptingObjectGetNativeObject(textureObject));
    if (texture == nullptr)
    {
        RaiseNullReferenceExceptionForObject(textureObject);
        return;
    }
    const int format = int(texture->GetTextureFormat());
    const int compression = format == 10 || format == 11 || format == 12 ? 2 : 0;
    www->LockPartialData();
    LoadImageIntoTexture(*texture, www->GetPartialData(), www->GetPartialSize(), compression, false);
    www->UnlockPartialData();
}

ScriptingObjectPtr WWW_GetAudioClipInternal(ScriptingObjectPtr self, bool threeD, bool stream, bool compressed,
                                            int32_t audioType)
{
    (void)threeD; // clips are positioned by their sources
    if (GetAudioInterface() == nullptr)
        return nullptr;
    WWW* www = LiveRecord(self);
    if (www == nullptr || RefusesData(*www))
        return nullptr;
    AudioClip* clip = CreateAudioClipFromWWW(*www, stream, compressed, audioType);
    return clip != nullptr ? GetScriptingWrapper(clip) : nullptr;
}

ScriptingObjectPtr WWW_GetMovieTextureInternal(ScriptingObjectPtr self)
{
    WWW* www = LiveRecord(self);
    if (www == nullptr || RefusesData(*www))
        return nullptr;
    AudioInterface* audio = GetAudioInterface();
    if (audio == nullptr)
        return nullptr;
    Object* movie = static_cast<Object*>(audio->CreateMovieAudioObject(www));
    return movie != nullptr ? GetScriptingWrapper(movie) : nullptr;
}
