/*
 * Keeps the main-thread state of a procedural material and defines how it is serialized. Inputs,
 * flags, loading behaviour, prototype name and hash sit together in m_Data, the type that
 * CreateSnapshot returns and ApplySnapshot takes back. Progress is tracked separately by
 * m_PendingRebuilds, which IsProcessing reads. Transfer moves the fields in one fixed order and
 * sends the flags through ReadFlags, which also settles the loading behaviour.
 */
#pragma once

#include "Runtime/Foundation/Hashing/Hash128Transfer.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"
#include "Runtime/Rendering/Shaders/Material.h"

class TypeRegistry;
class ProceduralTexture;
class SubstanceArchive;

// A material whose textures are the outputs of a procedural graph
// (registered as "ProceduralMaterial", 185): its archive, inputs, output
// textures, loading behaviour and generation requests. The generation runs
// on the SubstanceSystem's worker on snapshots of its ProceduralMaterialData.
class ProceduralMaterial : public Material
{
    SORVI_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;
    static void RegisterClass(TypeRegistry& registry);
    static void InitializeClass();
    static void CleanupClass();

    void OnCreatedOrLoaded(AwakeMode mode) override;
    // The load's preparation and first generation request.
    void FinishLoad();
    void BeforeDestroy() override;
    ProceduralMaterial* Clone();

    // Inputs.
    SubstanceInput* FindInput(const char* name) { return FindSubstanceInput(m_Data.inputs, name); }
    bool HasProceduralProperty(const char* name) { return FindInput(name) != nullptr; }
    bool GetProceduralBoolean(const char* name);
    float GetProceduralFloat(const char* name);
    void GetProceduralVector(const char* name, float out[4]);
    int GetProceduralEnum(const char* name);
    Texture2D* GetProceduralTexture(const char* name);
    void SetProceduralBoolean(const char* name, bool value);
    void SetProceduralFloat(const char* name, float value);
    void SetProceduralVector(const char* name, const float value[4]);
    void SetProceduralColor(const char* name, const float value[4]);
    void SetProceduralEnum(const char* name, int index);
    void SetProceduralTexture(const char* name, Texture2D* texture);
    bool IsProceduralPropertyCached(const char* name);
    void CacheProceduralProperty(const char* name, bool cached);
    void ClearCache();
    bool IsProceduralPropertyVisible(const char* name);

    // Generation.
    void RebuildTextures();
    void RebuildTexturesImmediately();
    void StopRebuilds();
    void FreezeAndReleaseSourceData();
    void CloneOutputTextures(bool rename);
    void PrepareOutputs();
    void ResolveAlphaSources();
    void UpdateAnimation(float time);
    static void ReloadAll(bool unload, bool rebuild);
    // False (raising InvalidOperationException into the calling script) when frozen.
    bool CheckNotFrozen(const char* operation);
    bool CheckInputsSettable();
    void ApplyInputValue(SubstanceInput& input, const float value[4], int32_t texture);
    // Takes a finished snapshot's outputs and records back (main thread).
    void ApplySnapshot(const ProceduralMaterialData& snapshot);
    ProceduralMaterialData* CreateSnapshot() const;

    // Presets.
    String GetPreset() const;
    bool SetPreset(const char* text);

    // Output cache.
    bool IsCachedDataAvailable() const;

    // Properties.
    ProceduralTexture* GetGeneratedTexture(const char* name);
    const TransferVector<PPtr<ProceduralTexture>>& GetTextures() const { return m_Textures; }
    // Hands out the live array, so a caller can change it in place without this class noticing.
    TransferVector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    int32_t GetLoadingBehavior() const { return m_Data.loadingBehavior; }
    // Stores the value only; no generation is requested here.
    void SetLoadingBehavior(int32_t behavior) { m_Data.loadingBehavior = behavior; }
    bool IsLoadTimeGenerated() const;
    void SetLoadTimeGenerated(bool generated);
    bool IsReadable() const { return m_Data.IsFlagSet(kProceduralFlagReadable); }
    void SetReadable(bool readable);
    bool IsFrozen() const { return m_Data.IsFlagSet(kProceduralFlagFrozen); }
    // Tests for a non-zero count, so each increase through ChangePendingRebuilds needs a matching
    // decrease, or the material stays "processing".
    bool IsProcessing() const { return m_PendingRebuilds != 0; }
    bool IsBroken() const { return m_Data.IsBroken(); }
    void SetCacheSize(int size);
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t rate);

    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    SubstanceInputs& GetInputs() { return m_Data.inputs; }
    void SetSubstancePackage(SubstanceArchive* archive);
    SubstanceArchive* GetSubstancePackage() const;
    const String& GetPrototypeName() const { return m_Data.prototypeName; }
    // The name is also the key under which a package keeps linked data. In PackSubstances,
    // materials of one package with equal names and the shared-data flag can reuse the same linked
    // bytes.
    void SetPrototypeName(const char* name) { m_Data.prototypeName = name; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int32_t GetPendingRebuilds() const { return m_PendingRebuilds; }
    // A plain integer without clamping or locking: calls must not overlap between threads, and the
    // deltas have to sum to zero once the work is done.
    void ChangePendingRebuilds(int32_t delta) { m_PendingRebuilds += delta; }

private:
    void RequestRebuild();
    template <class TransferFunction> void ReadFlags(TransferFunction& transfer);

    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    TransferVector<PPtr<ProceduralTexture>> m_Textures;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_AnimationUpdateRate = 42;
    ProceduralMaterialData m_Data;
    // Left out of Transfer, like m_LastAnimationTime: both describe the running session and start
    // at zero in a new object.
    int32_t m_PendingRebuilds = 0;
    float m_LastAnimationTime = 0.0f;
};

// Whether the world runs as in play mode (always, in the player).
bool IsSubstancePlayModeActive();

// The order of the calls is the stored layout, so a field moved or added here changes the data
// format. Super comes first because the name it supplies is needed at the end.
template <class TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 3 stores width and height separately; data up to version 2 has one m_MaximumSize for
    // both.
    transfer.SetVersion(3);
    // The version is only examined on type-tree reads; the other transfers use the current layout
    // directly.
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (transfer.IsVersionAtMost(2))
        {
            int32_t maximumSize = 9;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            // A stored m_MaximumSize of 10 gives a width of 10 and a height of 10.
            m_Width = m_Height = maximumSize;
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        // Reset before reading, so that a value left over from an earlier read of the same object
        // cannot pass for a stored one.
        m_GenerateMipmaps = true;
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    }
    // Pads after the single bool; readers and writers must both do this, or the fields that follow
    // would be read from the wrong offset.
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    ReadFlags(transfer);
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.inputs, "m_Inputs");
    transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
    transfer.Align();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Data.hash, "m_Hash");
    // An empty prototype name falls back to the object's own name, since packing uses it as a key
    // and empty names from different materials would collide there.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        if (m_Data.prototypeName.Empty())
            m_Data.prototypeName = GetName();
}

// Runs for writing as well as reading, despite its name. On a read the loading behaviour is first
// derived from the flags and then offered to the m_LoadingBehavior field, so a stored value takes
// precedence.
template <class TransferFunction> void ProceduralMaterial::ReadFlags(TransferFunction& transfer)
{
    transfer.Transfer(m_Data.flags, "m_Flags");
    if constexpr (TransferFunction::IsReading())
    {
        // The changed mark belongs to the session that set it, so a loaded material starts without
        // it.
        m_Data.flags &= ~uint32_t(kProceduralFlagInputChanged);
        // Bit 0 of the stored flags selects the starting behaviour: set gives
        // kSubstanceGenerateOnLoad, clear gives kSubstanceNoGeneration. The bit is removed only
        // afterwards, which leaves loadingBehavior as the one place that holds the choice.
        m_Data.loadingBehavior = (m_Data.flags & 1u) != 0 ? kSubstanceGenerateOnLoad : kSubstanceNoGeneration;
        m_Data.flags &= ~1u;
    }
    transfer.Transfer(m_Data.loadingBehavior, "m_LoadingBehavior");
    if constexpr (TransferFunction::IsWriting())
        m_Data.flags &= ~uint32_t(kProceduralFlagInputChanged);
}
