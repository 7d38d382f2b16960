/*
 * Implements the shared texture base: sampling settings that are turned into device calls, a
 * device id held from construction to BeforeDestroy, and policies that apply to the whole process.
 * A changed setting goes through a setter to ApplySettings, which collects size, dimension and mip
 * facts from virtual methods and hands them to GLTextureSettings::Apply. Policy changes store
 * file-level state first and then walk the loaded textures, so that each one picks up the new
 * values when it is applied or uploaded again. The id map exists only once RegisterClass has run.
 */
#include "Runtime/Rendering/Textures/Texture.h"

#include <algorithm>
#include <map>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"

namespace
{
// The process-wide texture policies; changed only from the main thread.
int s_MasterTextureLimit = 0;
// 0 holds every texture to level 1, 2 raises low levels to the forced minimum, and any other value
// leaves the per-texture level up to the global maximum.
int s_AnisoMode = 1;
int s_ForcedMinimumAniso = 9;
int s_GlobalMaximumAniso = 16;
// The limits in force, which SetAnisotropicFilteringMode derives from the mode and the two values
// above. GetEffectiveAniso reads only this pair.
int s_UserMinAniso = 1;
int s_UserMaxAniso = 16;
std::map<int32_t, Texture*>* s_TextureIdMap = nullptr;

bool IsPowerOfTwo(int value)
{
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0, but
    // 12 & 11 is 8. Zero and negative values answer false.
    return value > 0 && (value & (value - 1)) == 0;
}

GfxDevice* TextureIdAllocator()
{
    // The real device is preferred, with the current one as fallback. Ids are allocated and freed
    // through this same choice; the result can be null, so callers check it.
    GfxDevice* device = GetRealGfxDevice();
    return device != nullptr ? device : GetGfxDevice();
}

// A texture its own area reloads (TypeFacts::textureReloadedApart).
bool IsReloadedApart(const Object& object)
{
    const TypeDescriptor* type = object.GetType();
    return type != nullptr && type->facts.textureReloadedApart;
}
} // namespace

SORVI_DEFINE_SEAM(ProceduralTextureReloadSeam, ProceduralTextureReloadInterface, NullProceduralTextureReloadInterface,
                  Rendering, kRequired)
SORVI_DEFINE_SEAM(TextureReloadListenerSeam, TextureReloadListenerInterface, NullTextureReloadListenerInterface,
                  Rendering, kRequired)

int GLTextureSettings::GetEffectiveAniso() const
{
    // Level 0 opts a texture out even when the mode forces a minimum, because this test comes
    // before the clamp.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    // std::clamp needs its lower bound not to exceed the upper one, hence the inner max. With
    // limits 9 to 16 a level of 1 becomes 9; a device maximum of 8 then brings it down to 8.
    const int level = std::clamp(m_Aniso, s_UserMinAniso, std::max(s_UserMinAniso, s_UserMaxAniso));
    // Never above what the device samples with (a device that reports no
    // maximum, the null one, leaves the user limits alone).
    const int deviceMaximum = GetGraphicsCaps().maxAnisotropy;
    return deviceMaximum >= 1 ? std::min(level, deviceMaximum) : level;
}

void GLTextureSettings::AdjustForTextureFormat(TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // This changes the stored filter mode, not just the value sent, so the texture stays on point
    // filtering until the mode is set again.
    if (IsHalfTextureFormat(format) && !caps.hasHalfFloatFiltering)
        m_FilterMode = 0;
    const bool floatFormat =
        format == kTexFormatARGBFloat || format == 18 || format == 19 || format == 20 || format == kTexFormatRGBFloat;
    if (floatFormat && !caps.hasFloatFiltering)
        m_FilterMode = 0;
}

void GLTextureSettings::Apply(DeviceTextureId texture, int dimension, bool hasMipMap, int colorSpace, int samplingKind,
                              bool restrictedNPOT) const
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Clamping is forced on a local copy, so m_WrapMode keeps the value the user chose.
    int wrap = m_WrapMode;
    if (restrictedNPOT && GetGraphicsCaps().npot <= 1 && dimension == kTexDim2D)
        wrap = 1;
    // The device's parameter call carries no colour space or sampling kind:
    // the colour space was given with the upload.
    (void)colorSpace;
    (void)samplingKind;
    device->SetTextureParams(texture, dimension, m_FilterMode, wrap, wrap, wrap, hasMipMap, GetEffectiveAniso(),
                             m_MipBias);
}

bool IsNonPowerOfTwoSupported(bool mipMaps)
{
    return GetGraphicsCaps().npot >= (mipMaps ? 2 : 1);
}

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // Without a device the id keeps its default value and construction still succeeds.
    if (GfxDevice* device = TextureIdAllocator())
        m_TexID = device->AllocateTextureID();
}

Texture::~Texture() = default;

void Texture::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{27, "Texture", "", true};
    info.facts.integration = kIntegratedApart | kIntegratedLater;
    info.facts.collector = kCollectorHoldsNoReferences;
    info.facts.awakeBucket = kAwakeBucketTextures;
    RegisterObjectClass<Texture>(registry, info);
    // The check keeps an existing map, with its entries, if registration runs again.
    if (s_TextureIdMap == nullptr)
        s_TextureIdMap = new std::map<int32_t, Texture*>();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Texture)

void Texture::RegisterTextureID(DeviceTextureId id, Texture* texture)
{
    // Id 0 is never entered. Registering an id that is already present replaces its texture.
    if (s_TextureIdMap != nullptr && id.m_ID != 0)
        (*s_TextureIdMap)[id.m_ID] = texture;
}

void Texture::UnregisterTextureID(DeviceTextureId id)
{
    if (s_TextureIdMap != nullptr)
        s_TextureIdMap->erase(id.m_ID);
}

Texture* Texture::FindTextureByID(DeviceTextureId id)
{
    if (s_TextureIdMap == nullptr)
        return nullptr;
    auto found = s_TextureIdMap->find(id.m_ID);
    return found != s_TextureIdMap->end() ? found->second : nullptr;
}

void Texture::BeforeDestroy()
{
    // The map entry goes before the id is freed, so the map cannot lead to this object through an
    // id the device may hand out again.
    UnregisterTextureID(m_TexID);
    if (GfxDevice* device = TextureIdAllocator())
        device->FreeTextureID(m_TexID);
    Super::BeforeDestroy();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    // Pulls out-of-range values to the nearest valid one: a filter mode of 5 becomes 2 and -1
    // becomes 0.
    m_TextureSettings.m_FilterMode = std::clamp(m_TextureSettings.m_FilterMode, 0, 2);
    if (m_TextureSettings.m_WrapMode > 1)
        m_TextureSettings.m_WrapMode = 1;
    else if (m_TextureSettings.m_WrapMode < 0)
        m_TextureSettings.m_WrapMode = 0;
}

void Texture::Reset()
{
    Super::Reset();
    // The sampling settings are left as they are here.
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

void Texture::SetName(const char* name)
{
    // The comparison has to run before Super::SetName, while GetName still returns the old name.
    // The name must not be null when the texture has an id, since strcmp reads it.
    if (m_TexID.m_ID != 0 && strcmp(GetName(), name) != 0)
        if (GfxDevice* device = GetGfxDevice())
            device->SetTextureName(m_TexID, name);
    Super::SetName(name);
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    // One side that is not a power of two is enough: 256 x 100 is restricted, 256 x 128 is not.
    const bool restricted = !IsPowerOfTwo(GetGLWidth()) || !IsPowerOfTwo(GetGLHeight());
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap(), GetActiveTextureColorSpace(),
                            GetDeviceSamplingKind(), restricted);
}

void Texture::SetFilterMode(int mode)
{
    // An unchanged value returns early and so costs no device call; the other setters below follow
    // the same pattern.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void* Texture::GetNativeTexturePtr() const
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetNativeTexturePointer(GetTextureID()) : nullptr;
}

bool Texture::ReloadFromFileIfNoData(const void* imageData, bool readable)
{
    if (imageData != nullptr || readable)
        return false;
    // Reading the object again can overwrite the settings, so the current ones are kept aside, put
    // back afterwards and sent to the device.
    const GLTextureSettings saved = m_TextureSettings;
    // Only a persistent object is read again. For others the settings are just applied once more,
    // and the answer is still true.
    if (IsPersistent())
        GetObjectLoader().ReloadFromDisk(this);
    m_TextureSettings = saved;
    ApplySettings();
    return true;
}

bool Texture::UploadFromStreamedData()
{
    // False means there is no streamed data to use. Past this point the answer is true, even when
    // only an error is reported.
    if (m_StreamData.path.Empty())
        return false;
    // Done before the wait, so FindTextureByID can already resolve the id while the upload
    // finishes.
    RegisterTextureID(m_TexID, this);
    if (m_AsyncUpload.command != nullptr)
    {
        AsyncUploadManager& manager = GetAsyncUploadManager();
        // Blocks only if the queued upload is still pending. The handle is not cleared, so a later
        // call asks about the same command and version again.
        if (!manager.IsCommandComplete(m_AsyncUpload.command, m_AsyncUpload.version))
            if (GfxDevice* device = GetGfxDevice())
                manager.WaitForCommand(*device, m_TexID, m_AsyncUpload.command, m_AsyncUpload.version);
        return true;
    }
    ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.", this);
    return true;
}

void Texture::ForEachLoadedTexture(void (*visit)(Texture& texture, void* userData), void* userData)
{
    // The objects are gathered into a temporary array first and visited afterwards. The callback
    // is a plain function pointer, so lambdas passed here cannot capture and take their state
    // through userData.
    DynamicArray<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Texture>(), objects);
    for (Object* object : objects)
        visit(*static_cast<Texture*>(object), userData);
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Stored before the walk so that uploads started by it see the new limit. Without reload, this
    // call leaves textures already on the device untouched.
    s_MasterTextureLimit = limit;
    if (!reload)
        return;
    ForEachLoadedTexture(
        [](Texture& texture, void*)
        {
            // A texture without available data is skipped, because once unloaded it would have
            // nothing to upload from.
            if (IsReloadedApart(texture) || !texture.HasAvailableData())
                return;
            texture.UnloadFromGfxDevice(false);
            texture.UploadToGfxDevice();
        },
        nullptr);
    ProceduralTextureReloadSeam()->ReloadAllProceduralMaterials(true, true);
    // Comes last because listeners rebuild from the textures reloaded above.
    TextureReloadListenerSeam()->OnAllTexturesReloaded();
}

void Texture::ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll)
{
    // Carries the arguments into the captureless lambda. A pointer to this local is fine because
    // the walk ends before the function returns.
    struct Flags
    {
        bool unload, upload, force;
    } flags{unload, upload, forceUnloadAll};
    ForEachLoadedTexture(
        [](Texture& texture, void* userData)
        {
            const Flags& f = *static_cast<const Flags*>(userData);
            if (IsReloadedApart(texture))
                return;
            // Unlike SetMasterTextureLimit, this walk does not ask HasAvailableData. Unloading
            // comes first so that an upload in the same pass starts from the released state.
            if (f.unload)
                texture.UnloadFromGfxDevice(f.force);
            if (f.upload)
                texture.UploadToGfxDevice();
        },
        &flags);
    ProceduralTextureReloadSeam()->ReloadAllProceduralMaterials(unload, upload);
    TextureReloadListenerSeam()->OnAllTexturesReloaded();
}

int Texture::GetAnisotropicFilteringMode()
{
    return s_AnisoMode;
}

void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    // force is for callers that changed the limits behind the mode while the mode itself stayed
    // the same.
    if (mode == s_AnisoMode && !force)
        return;
    s_AnisoMode = mode;
    // With the default limits, a bilinear texture of level 4 gets 1 in mode 0, 9 in mode 2 and
    // stays at 4 otherwise, before the device maximum is applied.
    if (mode == 0)
        SetUserAnisoLimits(1, 1);
    else if (mode == 2)
        SetUserAnisoLimits(s_ForcedMinimumAniso, s_GlobalMaximumAniso);
    else
        SetUserAnisoLimits(1, s_GlobalMaximumAniso);
    // The effective level is computed only when settings are applied, so every loaded texture has
    // to send its settings again.
    ForEachLoadedTexture([](Texture& texture, void*) { texture.ApplySettings(); }, nullptr);
}

void Texture::SetGlobalAnisotropicFilteringLimits(int forcedMinimum, int globalMaximum)
{
    // -1 selects the built-in default. It is replaced before the comparison below, so passing -1
    // twice while the defaults are in force changes nothing.
    if (forcedMinimum == -1)
        forcedMinimum = 9;
    if (globalMaximum == -1)
        globalMaximum = 16;
    if (forcedMinimum == s_ForcedMinimumAniso && globalMaximum == s_GlobalMaximumAniso)
        return;
    s_ForcedMinimumAniso = forcedMinimum;
    s_GlobalMaximumAniso = globalMaximum;
    SetAnisotropicFilteringMode(s_AnisoMode, true);
}

void Texture::SetUserAnisoLimits(int minimum, int maximum)
{
    // The values are stored as given, and the checks below only report. Textures see the new
    // limits at their next ApplySettings.
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::GetUserAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_UserMinAniso;
    maximum = s_UserMaxAniso;
}
