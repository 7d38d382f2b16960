/*
 * Implements the light component as a front over a reference-counted SharedLightData block that
 * others may hold as well. Setters call UnshareLightData before they write, which swaps a shared
 * block for a private copy, and many then run Precalc to refresh derived values, halo and flare.
 * Lights in use are chained in one global list: AddToManager links the light's node,
 * RemoveFromManager and the destructor unlink it. Transform changes are followed only while the
 * light is listed. CreateLightList has to run before lights are added, or they stay unlisted.
 */
#include "Runtime/Rendering/Lighting/Light.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/Projector.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
LightList* s_LightList = nullptr;

void OnTransformChangedHandler(Object* receiver, int, MessagePayload&)
{
    static_cast<Light*>(receiver)->OnTransformChanged();
}

void InitializeLightClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<Light>(), kOnTransformChanged, &OnTransformChangedHandler,
                                                TypeOf<int>());
    RegisterRenamedField("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterRenamedField("Light", "m_Color", "m_ColorFilter");
    RegisterLightAnimationBinding();
}
} // namespace

void LightList::PushBack(LightListNode& node)
{
    // A node can be in one place only, so adding a linked light again moves it to the end.
    if (node.IsLinked())
        Unlink(node);
    // The list is a ring closed by m_Head, so appending needs no separate case for an empty list.
    node.previous = m_Head.previous;
    node.next = &m_Head;
    m_Head.previous->next = &node;
    m_Head.previous = &node;
}

void LightList::Unlink(LightListNode& node)
{
    if (!node.IsLinked())
        return;
    // The neighbours are real nodes, m_Head included, which is why unlinking needs neither a null
    // test nor the list itself.
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // Null links mark the node as unlinked, so a second Unlink returns early.
    node.previous = nullptr;
    node.next = nullptr;
}

size_t LightList::Size() const
{
    size_t count = 0;
    // No count is stored, so this walks the whole list.
    ForEach([&count](Light&) { ++count; });
    return count;
}

void CreateLightList()
{
    if (s_LightList == nullptr)
        s_LightList = new LightList();
}

void DestroyLightList()
{
    delete s_LightList;
    // Cleared so that GetLightList reports no list and CreateLightList can build a new one.
    s_LightList = nullptr;
}

LightList* GetLightList()
{
    return s_LightList;
}

Light::Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The node is embedded in the light; owner leads from the list back to it.
    m_ListNode.owner = this;
    m_Data = new SharedLightData(label, GetInstanceID());
}

Light::~Light()
{
    // The node is part of this object and has to leave the list before its memory goes, or the
    // neighbours would point at freed memory.
    LightList::Unlink(m_ListNode);
    ReleaseHalo();
    ReleaseFlare();
    m_Data->m_CommandBuffers.RemoveAll();
    m_Data->Release();
}

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    // Reads and remaps replace fields of the block: they work on an exclusive copy.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        UnshareLightData();
    // Taken only after the unshare above, which may replace m_Data and would leave an earlier
    // reference on the old block.
    SharedLightData& d = *m_Data;
    const bool typeTreeRead = IsTypeTreeReadTransfer<TransferFunction>();
    transfer.Transfer(d.m_Type, "m_Type");
    transfer.Transfer(d.m_Color, "m_Color");
    transfer.Transfer(d.m_Intensity, "m_Intensity");
    transfer.Transfer(d.m_Range, "m_Range");
    transfer.Transfer(d.m_SpotAngle, "m_SpotAngle");
    // For data up to version 1 the cookie size is derived from the spot angle transferred just
    // above, so 30 gives 60; the angle has to come first.
    if (typeTreeRead && transfer.IsVersionAtMost(1))
        d.m_CookieSize = 2.0f * d.m_SpotAngle;
    else
        transfer.Transfer(d.m_CookieSize, "m_CookieSize");
    transfer.Transfer(d.m_Shadows, "m_Shadows");
    transfer.Transfer(d.m_Cookie, "m_Cookie");
    transfer.Transfer(d.m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    if (typeTreeRead && transfer.IsVersionAtMost(5))
    {
        // Up to version 5 a single flag takes the place of the baking output. It starts from the
        // current mask, which is thus kept if the transfer leaves the flag untouched.
        bool lightmapped = d.m_BakingOutput.lightmappingMask != 0;
        transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
        d.m_BakingOutput = {-1, -1, lightmapped ? kLightmappingMaskBaked : 0};
    }
    else
        transfer.Transfer(d.m_BakingOutput, "m_BakingOutput");
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(d.m_RenderMode, "m_RenderMode");
    BitField cullingMask{d.m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    d.m_CullingMask = cullingMask.m_Bits;
    transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(d.m_AreaSize, "m_AreaSize");
    transfer.Transfer(d.m_BounceIntensity, "m_BounceIntensity");
    if (typeTreeRead && transfer.IsVersionAtMost(6))
        d.m_CCT = 6570.0f;
    else
        transfer.Transfer(d.m_CCT, "m_CCT");
    transfer.Align();
    // Up to version 4 the intensity is doubled and, when the active colour space is 1, then
    // converted to gamma: 0.5 becomes 1.0, which the conversion leaves at 1.0. Newer data must not
    // pass through here, or its intensity would change on load.
    if (typeTreeRead && transfer.IsVersionAtMost(4))
    {
        d.m_Intensity *= 2.0f;
        if (GetActiveColorSpace() == 1)
            d.m_Intensity = LinearToGammaSpace(d.m_Intensity);
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Light)

void Light::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kLightPersistentTypeId, "Light"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &InitializeLightClass;
    // Counterpart of the animation binding that InitializeLightClass registers.
    info.cleanupCallback = &UnregisterLightAnimationBinding;
    RegisterObjectClass<Light>(registry, info);
}

void Light::UnshareLightData()
{
    // With a count of 1 this light is the only holder and can write in place. Otherwise the other
    // holders keep the old block unchanged, and references into m_Data taken before the call no
    // longer belong to this light.
    if (m_Data->GetRefCount() == 1)
        return;
    SharedLightData* copy = new SharedLightData(*m_Data);
    m_Data->Release();
    m_Data = copy;
}

void Light::Reset()
{
    Super::Reset();
    UnshareLightData();
    m_Data->Reset();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    UnshareLightData();
    m_Data->CheckConsistency();
}

bool Light::IsEnabledAndActive()
{
    GameObject* go = GetGameObject();
    return GetEnabled() && go != nullptr && go->IsActiveInHierarchy();
}

// Writes to the block without unsharing it, so callers do that first. With no transform the
// previous placement stays.
void Light::CopyTransformFromGameObject()
{
    if (const Transform* transform = GetTransform())
        m_Data->CopyTransform(transform->GetLocalToWorldMatrixNoScale());
}

void Light::Precalc()
{
    UnshareLightData();
    // Set before the block's own Precalc runs. A cookie reference that does not resolve counts as
    // no cookie.
    m_Data->m_HasCookie = m_Data->m_Cookie.Resolve() != nullptr;
    m_Data->Precalc();
    SetupHalo();
    SetupFlare();
}

ColorRGBA Light::GetGammaColor() const
{
    ColorRGBA c = m_Data->m_VertexLight.color;
    // Colour space 1 means the stored colour is linear; alpha is converted along with the other
    // channels.
    if (GetActiveColorSpace() == 1)
        c = ColorRGBA(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b),
                      LinearToGammaSpace(c.a));
    return c;
}

void Light::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    UnshareLightData();
    // Written after the unshare, so the id lands in this light's own block.
    m_Data->m_OwnerID = GetInstanceID();
    if ((awakeMode & 1) == 0 && IsEnabledAndActive())
        CopyTransformFromGameObject();
    Precalc();
    m_Data->RefreshCookieInfo();
}

void Light::AddToManager()
{
    UnshareLightData();
    // OnTransformChanged ignores moves while the light is unlisted, so the placement is brought up
    // to date here.
    CopyTransformFromGameObject();
    if (LightList* list = GetLightList())
        list->PushBack(m_ListNode);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    LightList::Unlink(m_ListNode);
    ReleaseHalo();
    ReleaseFlare();
}

void Light::OnTransformChanged()
{
    if (!IsInLightList())
        return;
    UnshareLightData();
    CopyTransformFromGameObject();
    Precalc();
}

void Light::SetType(int32_t type)
{
    UnshareLightData();
    m_Data->m_Type = type;
    // An area light is forced to baked; changing the type again does not bring the earlier mode
    // back.
    if (type == kLightArea)
        m_Data->m_Lightmapping = kLightmappingBaked;
    Precalc();
}

void Light::SetColor(const ColorRGBA& color)
{
    UnshareLightData();
    m_Data->m_Color = color;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    m_Data->m_Intensity = intensity < 0.0f ? 0.0f : intensity;
    Precalc();
}

void Light::SetRange(float range)
{
    UnshareLightData();
    // NaN fails the comparison and so becomes 0, as negative ranges do.
    m_Data->m_Range = range > 0.0f ? range : 0.0f;
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    UnshareLightData();
    m_Data->m_SpotAngle = angle;
    // Runs between the store and Precalc, so that derived values come from the value it leaves.
    CheckConsistency();
    Precalc();
}

void Light::SetCookieSize(float size)
{
    UnshareLightData();
    m_Data->m_CookieSize = size;
    CheckConsistency();
    Precalc();
}

void Light::SetCookie(Texture* cookie)
{
    // Returns before the unshare, so setting the same cookie again copies nothing.
    if (m_Data->m_Cookie.Resolve() == cookie)
        return;
    UnshareLightData();
    m_Data->SetCookie(PPtr<Texture>(cookie));
    CheckConsistency();
    Precalc();
}

void Light::SetShadowType(int32_t type)
{
    UnshareLightData();
    m_Data->m_Shadows.m_Type = type;
}

void Light::SetAlreadyLightmapped(bool lightmapped)
{
    UnshareLightData();
    // Gives the same values as Transfer does for old data; what the baking output held before is
    // overwritten.
    m_Data->m_BakingOutput = {-1, -1, lightmapped ? kLightmappingMaskBaked : 0};
}

// Defines setters that detach the block and store the value as given, with no range check and no
// Precalc. Type is written out per setter, so the area size can be passed by reference.
#define SORVI_LIGHT_PLAIN_STORE(Name, Type, Field)                                                                     \
    void Light::Name(Type value)                                                                                       \
    {                                                                                                                  \
        UnshareLightData();                                                                                            \
        m_Data->Field = value;                                                                                         \
    }
SORVI_LIGHT_PLAIN_STORE(SetColorTemperature, float, m_CCT)
SORVI_LIGHT_PLAIN_STORE(SetBounceIntensity, float, m_BounceIntensity)
SORVI_LIGHT_PLAIN_STORE(SetRenderMode, int32_t, m_RenderMode)
SORVI_LIGHT_PLAIN_STORE(SetCullingMask, uint32_t, m_CullingMask)
SORVI_LIGHT_PLAIN_STORE(SetShadowStrength, float, m_Shadows.m_Strength)
SORVI_LIGHT_PLAIN_STORE(SetShadowResolution, int32_t, m_Shadows.m_Resolution)
SORVI_LIGHT_PLAIN_STORE(SetShadowCustomResolution, int32_t, m_Shadows.m_CustomResolution)
SORVI_LIGHT_PLAIN_STORE(SetShadowBias, float, m_Shadows.m_Bias)
SORVI_LIGHT_PLAIN_STORE(SetShadowNormalBias, float, m_Shadows.m_NormalBias)
SORVI_LIGHT_PLAIN_STORE(SetShadowNearPlane, float, m_Shadows.m_NearPlane)
SORVI_LIGHT_PLAIN_STORE(SetDrawHalo, bool, m_DrawHalo)
SORVI_LIGHT_PLAIN_STORE(SetAreaSize, const Vector2f&, m_AreaSize)
SORVI_LIGHT_PLAIN_STORE(SetLightmapping, int32_t, m_Lightmapping)
#undef SORVI_LIGHT_PLAIN_STORE

void Light::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    // Rejected before the unshare, so a failed call leaves a shared block shared.
    if (buffer == nullptr)
    {
        ErrorStringObject("null CommandBuffer passed to Light.AddCommandBuffer", this);
        return;
    }
    UnshareLightData();
    m_Data->m_CommandBuffers.Add(event, buffer, passMask);
}

void Light::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    // Unsharing first confines the removal to this light's block; other holders keep their
    // buffers. The two removals below work the same way.
    UnshareLightData();
    m_Data->m_CommandBuffers.Remove(event, buffer);
}

void Light::RemoveCommandBuffers(int event)
{
    UnshareLightData();
    m_Data->m_CommandBuffers.RemoveEvent(event);
}

void Light::RemoveAllCommandBuffers()
{
    UnshareLightData();
    m_Data->m_CommandBuffers.RemoveAll();
}

const DynamicArray<RenderingCommandBuffer*>* Light::GetCommandBuffers(int event) const
{
    return m_Data->m_CommandBuffers.Get(event);
}

int Light::GetCommandBufferCount() const
{
    return m_Data->m_CommandBuffers.Count();
}

Texture* Light::GetCookie() const
{
    return m_Data->m_Cookie.Resolve();
}

// Covers only lights linked at the moment, in list order, and returns an empty vector while no
// list exists.
std::vector<Light*> Light::GetLights(int32_t type, int32_t layer)
{
    std::vector<Light*> lights;
    if (const LightList* list = GetLightList())
        list->ForEach(
            [&](Light& light)
            {
                const SharedLightData& d = light.GetLightData();
                // The layer wraps at 32, so 33 tests the same mask bit as 1.
                if (d.m_Type == type && (d.m_CullingMask & (1u << (layer & 31))) != 0)
                    lights.push_back(&light);
            });
    return lights;
}
