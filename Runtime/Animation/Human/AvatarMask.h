#pragma once

#include <cstdint>

#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Objects/NamedObject.h"

class Transform;

// A transform path below the character root with its weight.
struct TransformMaskElement
{
    String m_Path;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "TransformMaskElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Weight, "m_Weight", 4);
    }
};

// The 13 humanoid body parts (each on or off) and the transform paths an
// animation affects. Every effective change tells the users
// "OnDidModifyMotion".
class AvatarMask : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(AvatarMask, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);
    static constexpr int32_t kBodyPartCount = 13;
    static constexpr int32_t kLeftFootIKPart = 9;
    static constexpr int32_t kRightFootIKPart = 10;

    AvatarMask(MemoryLabel label, ObjectCreationMode mode);
    ~AvatarMask() override;

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode mode) override;
    void Reset() override;

    // Script operations.
    bool GetHumanoidBodyPartActive(int32_t index) const;
    void SetHumanoidBodyPartActive(int32_t index, bool value);
    bool GetHasFeetIK() const;
    int32_t GetTransformCount() const { return int32_t(m_Elements.size()); }
    void SetTransformCount(int32_t count);
    void AddTransformPath(Transform& transform, bool recursive);
    void RemoveTransformPath(Transform& transform, bool recursive);
    String GetTransformPath(int32_t index) const;
    void SetTransformPath(int32_t index, const char* path);
    bool GetTransformActive(int32_t index) const;
    void SetTransformActive(int32_t index, bool value);

    const TransferVector<TransformMaskElement>& GetElements() const { return m_Elements; }
    uint32_t GetBodyPartValue(int32_t index) const { return m_Mask[index]; }
    // The mask's user list (null while no user lists exist).
    BackLinkedList* GetUsers();

private:
    void NotifyUsers();
    bool CheckTransformIndex(int32_t index) const;

    TransferVector<uint32_t> m_Mask;
    TransferVector<TransformMaskElement> m_Elements;
    AssetUserList m_Users{this};
};

// The transform's path below its top-most ancestor ("" for that ancestor).
String TransformPathBelowRoot(const Transform& transform);

template <class TransferFunction> void AvatarMask::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mask, "m_Mask");
    transfer.Transfer(m_Elements, "m_Elements");
    if constexpr (TransferFunction::IsReading())
        m_Mask.resize(kBodyPartCount, 1u);
}
