/*
 * Keeps a reflection probe's settings, decides which texture it shows, and drives realtime
 * captures through the probe registry. RenderProbe stores the requested target and queues the
 * work, and CopyToRealtimeTexture later moves the result from the pool entry's working texture
 * into that target or the probe's own texture. GetTexture makes the choice by mode, and its answer
 * is handed to the registry when a texture is assigned or released. Render ids and finish marks
 * are both frame counts, so they can be compared directly. The probe owns its realtime texture,
 * while a script's target is held by instance id.
 */
#include "Runtime/Rendering/Lighting/ReflectionProbe.h"

#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Lighting/CullingMaskField.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Rendering/Textures/TextureCopy.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// The format is used as an index into the caps table, so one that is negative or past the end
// counts as unsupported instead of being looked up.
bool HDRRenderTexturesSupported()
{
    const int format = GetDefaultHDRRenderTextureFormat();
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount &&
           GetGraphicsCaps().supportsRenderTextureFormat[format];
}

// Gives 0 without a time manager. Render ids and the finished frame both come from here, which
// keeps them on one clock.
int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}
} // namespace

ReflectionProbe::ReflectionProbe(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

ReflectionProbe::~ReflectionProbe()
{
    if (m_RealtimeTexture != nullptr)
        DestroyObjectInstance(m_RealtimeTexture);
}

// The call order and the name strings form the stored layout, so both must stay as they are for
// existing data to load.
template <class TransferFunction> void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency");
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    // The mask passes through a temporary wrapper. On reading, the transfer fills the wrapper, so
    // without the copy back the loaded mask would be lost.
    CullingMaskField mask{m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    m_CullingMask = mask.m_Bits;
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(m_Importance, "m_Importance");
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ReflectionProbe)

void ReflectionProbe::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ReflectionProbe>(registry, {215, "ReflectionProbe"});
}

// Restores the same defaults as the member initializers in the header, so a changed default has to
// be changed in both places. Capture state other than the last render id is left alone.
void ReflectionProbe::Reset()
{
    Super::Reset();
    m_Type = kTypeCube;
    m_Mode = kModeBaked;
    m_RefreshMode = kRefreshOnAwake;
    m_TimeSlicingMode = kTimeSlicingAllFacesAtOnce;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_Importance = 1;
    m_BoxSize = Vector3f(10, 10, 10);
    m_BoxOffset = Vector3f(0, 0, 0);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_CullingMask = 0xFFFFFFFFu;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBA(0.19215687f, 0.3019608f, 0.4745098f, 0.0f);
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    m_BakedTexture = PPtr<Texture>();
    m_CustomBakedTexture = PPtr<Texture>();
    m_LastRenderID = -1;
}

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Resolution < 2)
        m_Resolution = 2;
    if (m_UpdateFrequency < 0)
        m_UpdateFrequency = 0;
    // The negated comparison also catches NaN, which fails every ordering test and is therefore
    // replaced by the minimum.
    if (!(m_NearClip > 0.01f))
        m_NearClip = 0.01f;
    if (!(m_ShadowDistance > 0.0f))
        m_ShadowDistance = 0.0f;
    // Must follow the near clip correction because the limit is built from it: a near clip of 0.3
    // with a far clip of 0.2 gives a far clip of about 0.30001.
    if (!(m_FarClip > m_NearClip + 0.00001f))
        m_FarClip = m_NearClip + 0.00001f;
    if (m_IntensityMultiplier < 0.0f)
        m_IntensityMultiplier = 0.0f;
    if (m_BlendDistance < 0.0f)
        m_BlendDistance = 0.0f;
    if (m_Importance < 0)
        m_Importance = 0;
}

void ReflectionProbe::SetImportance(int importance)
{
    // Kept in 16 bits: the value's low 16 bits, read as signed.
    const int16_t value = int16_t(uint16_t(uint32_t(importance)));
    // The sign is tested after narrowing: 40000 becomes -25536 and is stored as 0, while 65537
    // becomes 1 and is stored as 1.
    if (value < 0)
    {
        LogStringObject("Reflection Probe importance should be positive. The new value will be 0.", this);
        m_Importance = 0;
        return;
    }
    m_Importance = value;
}

void ReflectionProbe::MarkChanged()
{
    m_NeedsUpdate = true;
    ReflectionProbeRegistry* registry = GetReflectionProbeRegistry();
    // Other probes only keep the flag set above and wait for a request. The mask 63 is 0b111111,
    // one bit for each cube face.
    if (m_Mode == kModeRealtime && m_RefreshMode == kRefreshEveryFrame && registry != nullptr &&
        registry->IsActive(*this))
        registry->QueueUpdate(kReflectionProbeImmediateUpdate, *this, 63);
}

void ReflectionProbe::SetMode(int mode)
{
    // Assigning the current mode again must not queue another capture for an every-frame probe.
    if (m_Mode == mode)
        return;
    m_Mode = mode;
    MarkChanged();
}

void ReflectionProbe::SetRefreshMode(int mode)
{
    if (m_RefreshMode == mode)
        return;
    m_RefreshMode = mode;
    MarkChanged();
}

Texture* ReflectionProbe::GetBakedTexture() const
{
    return static_cast<Texture*>(m_BakedTexture);
}

Texture* ReflectionProbe::GetCustomBakedTexture() const
{
    return static_cast<Texture*>(m_CustomBakedTexture);
}

void ReflectionProbe::SetBakedTexture(Texture* texture)
{
    if (m_BakedTexture.GetInstanceID() == PPtr<Texture>(texture).GetInstanceID())
        return;
    m_BakedTexture = PPtr<Texture>(texture);
    MarkChanged();
    // Sends GetTexture's answer, not the argument: in custom mode, for example, a new baked
    // texture does not change what the probe shows.
    if (ReflectionProbeRegistry* registry = GetReflectionProbeRegistry())
        registry->UpdateProbeTextureData(*this, GetTexture());
}

void ReflectionProbe::SetCustomBakedTexture(Texture* texture)
{
    if (m_CustomBakedTexture.GetInstanceID() == PPtr<Texture>(texture).GetInstanceID())
        return;
    m_CustomBakedTexture = PPtr<Texture>(texture);
    MarkChanged();
    if (ReflectionProbeRegistry* registry = GetReflectionProbeRegistry())
        registry->UpdateProbeTextureData(*this, GetTexture());
}

void ReflectionProbe::AddToManager()
{
    // Registration comes first because MarkChanged queues an update only if the registry reports
    // the probe as active.
    if (ReflectionProbeRegistry* registry = GetReflectionProbeRegistry())
        registry->AddProbe(*this);
    MarkChanged();
}

void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbeRegistry* registry = GetReflectionProbeRegistry())
        registry->RemoveProbe(*this);
    // Cleared before the release below, which skips its registry update at index -1, so no texture
    // data is sent for a probe that was just removed.
    m_RegistryIndex = -1;
    ReleaseRealtimeTexture();
}

void ReflectionProbe::ReleaseRealtimeTexture()
{
    if (m_RealtimeTexture != nullptr)
    {
        DestroyObjectInstance(m_RealtimeTexture);
        m_RealtimeTexture = nullptr;
    }
    // Only the pointer is dropped; the entry itself is not freed here.
    m_PoolEntry = nullptr;
    m_RealtimeTextureValid = false;
    if (m_RegistryIndex != -1)
        if (ReflectionProbeRegistry* registry = GetReflectionProbeRegistry())
            registry->UpdateProbeTextureData(*this, GetTexture());
}

void ReflectionProbe::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    m_NeedsUpdate = true;
    ReflectionProbeRegistry* registry = GetReflectionProbeRegistry();
    bool hdrCheck = true;
    // In play mode only a realtime, on-awake probe is queued here. Outside it, a probe of any mode
    // drops its earlier result and is queued again.
    if (IsPlayModeActive())
    {
        if (m_Mode != kModeRealtime)
            hdrCheck = false;
        else if (m_RefreshMode == kRefreshOnAwake && registry != nullptr)
            registry->QueueUpdate(kReflectionProbeImmediateUpdate, *this, 63);
    }
    else
    {
        ReleaseRealtimeTexture();
        if (registry != nullptr)
            registry->QueueUpdate(kReflectionProbeImmediateUpdate, *this, 63);
    }
    if (hdrCheck && m_Mode == kModeRealtime && m_HDR && !HDRRenderTexturesSupported())
    {
        WarningStringObject("HDR Render Texture not supported, disabling HDR on reflection probe.", this);
        m_HDR = false;
    }
}

AABB ReflectionProbe::GetBounds() const
{
    Vector3f position(0, 0, 0);
    // Without a transform the box is centred on the offset alone.
    if (const Transform* transform = GetTransform())
        position = transform->GetPosition();
    return AABB(position + m_BoxOffset, GetExtents());
}

Vector3f ReflectionProbe::GetExtents() const
{
    // Negative sizes are allowed: a box size of (-10, 4, 2) gives extents of (5, 2, 1).
    return Vector3f(std::fabs(m_BoxSize.x), std::fabs(m_BoxSize.y), std::fabs(m_BoxSize.z)) * 0.5f;
}

RenderTexture* ReflectionProbe::GetTargetTexture() const
{
    return m_TargetTexture != 0 ? static_cast<RenderTexture*>(PPtr<RenderTexture>::FromInstanceID(m_TargetTexture))
                                : nullptr;
}

Texture* ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
    case kModeBaked:
        return static_cast<Texture*>(m_BakedTexture);
    case kModeRealtime:
        // The target wins as soon as RenderProbe has stored it, even before a capture has been
        // copied into it. With no target and no finished capture, the baked texture stands in.
        if (RenderTexture* target = GetTargetTexture())
            return target;
        if (m_RealtimeTexture != nullptr && m_RealtimeTextureValid)
            return m_RealtimeTexture;
        return static_cast<Texture*>(m_BakedTexture);
    case kModeCustom:
        return static_cast<Texture*>(m_CustomBakedTexture);
    default:
        ErrorStringObject(FormatString("Unknown probe mode: %d", m_Mode).CStr(), this);
        return nullptr;
    }
}

Vector4f ReflectionProbe::GetTextureHDRDecodeValues() const
{
    const Texture* texture = GetTexture();
    // The leading :: is required, since the member of the same name hides the global function
    // inside this class. Intensity plays no part in this case.
    if (texture == nullptr)
        return ::GetTextureHDRDecodeValues(0, false);
    return GetTextureHDRDecodeValuesWithIntensity(texture->GetUsageMode(), texture->GetActiveTextureColorSpace() != 0,
                                                  GetActiveColorSpace(), m_IntensityMultiplier);
}

int32_t ReflectionProbe::RenderProbe(int timeSlicingMode, RenderTexture* target, bool force)
{
    ReflectionProbeRegistry* registry = GetReflectionProbeRegistry();
    if (registry == nullptr || !registry->IsActive(*this))
    {
        WarningStringObject("Attempting to update a disabled Reflection Probe. Action will be ignored.", this);
        return CurrentFrame();
    }
    // The new target is ignored here as well: if update 120 is pending, an unforced call at frame
    // 123 returns 120 and changes nothing.
    if (m_UpdatePending && !force)
        return m_LastRenderID;
    m_TargetTexture = target != nullptr ? target->GetInstanceID() : 0;
    m_UpdatePending = false;
    m_PoolEntry = nullptr;
    m_NeedsUpdate = true;
    // The immediate path leaves the pending flag false, so a further call queues again instead of
    // returning the earlier id.
    if (timeSlicingMode == kTimeSlicingNone)
        registry->QueueUpdate(kReflectionProbeImmediateUpdate, *this, 63);
    else
    {
        // Individual faces make six entries with masks 1, 2, 4, 8, 16 and 32; otherwise one entry
        // carries all six as 63. The two filter steps work on the rendered faces, so they are
        // queued after them.
        if (timeSlicingMode == kTimeSlicingIndividualFaces)
            for (int face = 0; face < 6; ++face)
                registry->QueueUpdate(kReflectionProbeRenderFaces, *this, 1u << face);
        else
            registry->QueueUpdate(kReflectionProbeRenderFaces, *this, 63);
        registry->QueueUpdate(kReflectionProbeFilterFirstMip, *this, 63);
        registry->QueueUpdate(kReflectionProbeFilterRemainingMipsAndFinish, *this, 63);
        m_UpdatePending = true;
    }
    // Calls in the same frame share an id. An id of 120 counts as finished once a copy is recorded
    // at frame 120 or later.
    m_LastRenderID = CurrentFrame();
    return m_LastRenderID;
}

void ReflectionProbe::CopyToRealtimeTexture()
{
    ReflectionProbeTexturePoolEntry* entry = m_PoolEntry;
    RenderTexture* working = entry != nullptr ? entry->working[0] : nullptr;
    if (RenderTexture* target = GetTargetTexture())
    {
        if (working != nullptr)
            CopyTexture_Full(working, target);
        // With a target present GetTexture never reaches the own texture, so it is released rather
        // than kept as a second copy.
        if (m_RealtimeTexture != nullptr)
        {
            DestroyObjectInstance(m_RealtimeTexture);
            m_RealtimeTexture = nullptr;
        }
    }
    else
    {
        // Created on first need and reused by later captures until it is released; it gets mips
        // only if the working texture has them.
        if (m_RealtimeTexture == nullptr)
            m_RealtimeTexture = CreateReflectionProbeRenderTexture(*this, working != nullptr && working->GetMipMap());
        if (working != nullptr && m_RealtimeTexture != nullptr)
            CopyTexture_Full(working, m_RealtimeTexture);
    }
    // Runs even when there was nothing to copy, so the pending flag is cleared and callers polling
    // IsFinishedRendering stop waiting.
    m_RealtimeTextureValid = true;
    m_UpdatePending = false;
    m_LastFinishedFrame = CurrentFrame();
}
