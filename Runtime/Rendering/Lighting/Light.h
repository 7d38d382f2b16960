#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"

class Flare;
class Light;
struct HaloEntry;
class Texture;
class TypeRegistry;

// A link of the light list; the list head is a node without an owner.
struct LightListNode
{
    LightListNode* previous = nullptr;
    LightListNode* next = nullptr;
    Light* owner = nullptr;

    bool IsLinked() const { return previous != nullptr; }
};

// Every enabled light on an active game object, in the order it last joined.
class LightList
{
public:
    LightList()
    {
        m_Head.previous = &m_Head;
        m_Head.next = &m_Head;
    }
    LightList(const LightList&) = delete;
    LightList& operator=(const LightList&) = delete;

    bool Empty() const { return m_Head.next == &m_Head; }
    // Unlinks the node when linked, then appends it before the head.
    void PushBack(LightListNode& node);
    static void Unlink(LightListNode& node);

    template <class Function> void ForEach(Function&& function) const
    {
        for (LightListNode* node = m_Head.next; node != &m_Head; node = node->next)
            function(*node->owner);
    }
    size_t Size() const;

private:
    LightListNode m_Head;
};

// Made by the render settings' class initialisation, destroyed by its cleanup.
void CreateLightList();
void DestroyLightList();
// Null outside that span.
LightList* GetLightList();

// A spot, directional, point or area light. Registered as "Light", 108. Its
// settings live in a shared block that culling results reference; every
// write copies the block first when another holder references it.
class Light : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Light, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kSerializedVersion = 8;

    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    void Reset() override;
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The transform moved: copies the matrices and recomputes, while in the list.
    void OnTransformChanged();

    // Makes the data exclusive to this light.
    void UnshareLightData();
    void Precalc();
    // (Re)make or release the light's halo and lens-flare entries.
    void SetupHalo();
    void SetupFlare();
    // 0 without a halo entry.
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    void SetType(int32_t type);
    void SetColor(const ColorRGBA& color);
    void SetIntensity(float intensity);
    void SetRange(float range);
    void SetSpotAngle(float angle);
    void SetCookieSize(float size);
    void SetCookie(Texture* cookie);
    void SetFlare(Flare* flare);
    void SetShadowType(int32_t type);
    void SetAlreadyLightmapped(bool lightmapped);
    void SetColorTemperature(float kelvin);
    void SetBounceIntensity(float value);
    void SetRenderMode(int32_t mode);
    void SetCullingMask(uint32_t mask);
    void SetShadowStrength(float value);
    void SetShadowResolution(int32_t value);
    void SetShadowCustomResolution(int32_t value);
    void SetShadowBias(float value);
    void SetShadowNormalBias(float value);
    void SetShadowNearPlane(float value);
    void SetDrawHalo(bool drawHalo);
    void SetAreaSize(const Vector2f& size);
    void SetLightmapping(int32_t mode);

    // Command buffers of the six light events; a null buffer is refused with an error.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask);
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    const DynamicArray<RenderingCommandBuffer*>* GetCommandBuffers(int event) const;
    int GetCommandBufferCount() const;

    const SharedLightData& GetLightData() const { return *m_Data; }
    // The block itself, for culling results that take a reference.
    SharedLightData* GetSharedLightData() const { return m_Data; }
    float GetRange() const { return m_Data->GetRange(); }
    bool IsBaked() const { return m_Data->GetLightmappingMask() != 0; }
    Texture* GetCookie() const;
    Flare* GetFlare() const;
    bool IsInLightList() const { return m_ListNode.IsLinked(); }

    // The lights of the list of that type whose culling mask has the layer's bit, in list order.
    static std::vector<Light*> GetLights(int32_t type, int32_t layer);

    static void RegisterClass(TypeRegistry& registry);

private:
    bool IsEnabledAndActive();
    void CopyTransformFromGameObject();
    void ReleaseHalo();
    void ReleaseFlare();
    // The vertex-light colour in gamma space.
    ColorRGBA GetGammaColor() const;

    LightListNode m_ListNode;
    SharedLightData* m_Data;
    PPtr<Flare> m_Flare;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

// The light's animatable properties (binding kind 25), registered with the
// animation module's interface when it exists; the table lives until the
// class cleanup.
constexpr int kLightBindingKind = 25;
constexpr int32_t kLightPersistentTypeId = 108;
void RegisterLightAnimationBinding();
void UnregisterLightAnimationBinding();
