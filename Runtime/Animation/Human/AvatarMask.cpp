/*
 * Keeps two filters for an animation: a fixed table of on/off body parts and a list of transform
 * paths with weights. The indexed setters check the index, compare with the stored value and
 * notify the users only after a real change, while adding and removing paths notify without
 * comparing. Both build their paths with the same helper, so they agree on spelling. Waking also
 * notifies, after the base class has run, and BeforeDestroy empties the user list before the base
 * class goes on.
 */
#include "Runtime/Animation/Human/AvatarMask.h"

#include <cstring>

#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// An empty parent stands for the root, so no slash is put in front: "" and "Hips" give "Hips",
// then "Hips" and "Spine" give "Hips/Spine".
String Joined(const String& parent, const char* name)
{
    if (parent.Empty())
        return String(name, kMemAnimation);
    return String(FormatString("%s/%s", parent.CStr(), name).CStr(), kMemAnimation);
}

void AppendTree(const Transform& transform, const String& path, TransferVector<TransformMaskElement>& elements)
{
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        const Transform& child = *transform.GetChild(i);
        TransformMaskElement element;
        element.m_Path = Joined(path, child.GetName());
        element.m_Weight = 1.0f;
        elements.push_back(element);
        AppendTree(child, elements.back().m_Path, elements);
    }
}

bool StartsWith(const String& text, const String& prefix)
{
    return std::strncmp(text.CStr(), prefix.CStr(), prefix.Length()) == 0;
}
} // namespace

// Recurses up to the ancestor without a parent, whose own name is left out, and joins the names on
// the way back: for Root, Hips, Spine the path of Spine is "Hips/Spine".
String TransformPathBelowRoot(const Transform& transform)
{
    if (transform.GetParent() == nullptr)
        return String(kMemAnimation);
    return Joined(TransformPathBelowRoot(*transform.GetParent()), transform.GetName());
}

AvatarMask::AvatarMask(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_Mask.assign(kBodyPartCount, 1u);
}

AvatarMask::~AvatarMask() {}

BackLinkedList* AvatarMask::GetUsers()
{
    return m_Users.Get();
}

void AvatarMask::NotifyUsers()
{
    m_Users.Send(kOnDidModifyMotion);
}

void AvatarMask::BeforeDestroy()
{
    m_Users.Clear();
    Super::BeforeDestroy();
}

void AvatarMask::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    NotifyUsers();
}

void AvatarMask::Reset()
{
    Super::Reset();
    m_Mask.assign(kBodyPartCount, 1u);
    m_Elements.clear();
}

bool AvatarMask::GetHumanoidBodyPartActive(int32_t index) const
{
    // The check against kBodyPartCount is enough because the constructor, Reset and a reading
    // Transfer bring m_Mask to that size; a shorter serialized table is filled up with 1, meaning
    // active.
    if (index < 0 || index >= kBodyPartCount)
    {
        ErrorString("Invalid BodyPart Index");
        return false;
    }
    return m_Mask[index] != 0;
}

void AvatarMask::SetHumanoidBodyPartActive(int32_t index, bool value)
{
    if (index < 0 || index >= kBodyPartCount)
    {
        ErrorString("Invalid BodyPart Index");
        return;
    }
    const uint32_t stored = value ? 1u : 0u;
    if (m_Mask[index] == stored)
        return;
    m_Mask[index] = stored;
    NotifyUsers();
}

bool AvatarMask::GetHasFeetIK() const
{
    return m_Mask[kLeftFootIKPart] != 0 && m_Mask[kRightFootIKPart] != 0;
}

// A negative count is treated as 0. Growing adds elements with an empty path and weight 0, which
// read as inactive; shrinking drops elements from the end.
void AvatarMask::SetTransformCount(int32_t count)
{
    const size_t wanted = count > 0 ? size_t(count) : 0;
    if (wanted == m_Elements.size())
        return;
    m_Elements.resize(wanted);
    NotifyUsers();
}

// Does not look for an equal path first, so adding the same transform twice gives two elements.
// Users are told once at the end, not per element.
void AvatarMask::AddTransformPath(Transform& transform, bool recursive)
{
    TransformMaskElement element;
    element.m_Path = TransformPathBelowRoot(transform);
    element.m_Weight = 1.0f;
    m_Elements.push_back(element);
    if (recursive)
        AppendTree(transform, String(m_Elements.back().m_Path, kMemAnimation), m_Elements);
    NotifyUsers();
}

// The top-most ancestor has an empty path, so removing it recursively clears the whole list.
// Survivors keep their order.
void AvatarMask::RemoveTransformPath(Transform& transform, bool recursive)
{
    const String path = TransformPathBelowRoot(transform);
    TransferVector<TransformMaskElement> kept;
    for (TransformMaskElement& element : m_Elements)
    {
        const bool match =
            recursive ? StartsWith(element.m_Path, path) : std::strcmp(element.m_Path.CStr(), path.CStr()) == 0;
        if (!match)
            kept.push_back(element);
    }
    m_Elements.swap(kept);
    NotifyUsers();
}

bool AvatarMask::CheckTransformIndex(int32_t index) const
{
    if (index >= 0 && size_t(index) < m_Elements.size())
        return true;
    ErrorString("Invalid Transform Index");
    return false;
}

String AvatarMask::GetTransformPath(int32_t index) const
{
    if (!CheckTransformIndex(index))
        return String(kMemAnimation);
    return m_Elements[index].m_Path;
}

void AvatarMask::SetTransformPath(int32_t index, const char* path)
{
    if (!CheckTransformIndex(index))
        return;
    if (std::strcmp(m_Elements[index].m_Path.CStr(), path) == 0)
        return;
    m_Elements[index].m_Path = String(path, kMemAnimation);
    NotifyUsers();
}

bool AvatarMask::GetTransformActive(int32_t index) const
{
    if (!CheckTransformIndex(index))
        return false;
    return m_Elements[index].m_Weight > 0.5f;
}

void AvatarMask::SetTransformActive(int32_t index, bool value)
{
    if (!CheckTransformIndex(index))
        return;
    const float weight = value ? 1.0f : 0.0f;
    // Compares the weight, not the active state: a loaded 0.7 already reads as active, yet setting
    // true still writes 1 and notifies.
    if (m_Elements[index].m_Weight == weight)
        return;
    m_Elements[index].m_Weight = weight;
    NotifyUsers();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AvatarMask)

void AvatarMask::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<AvatarMask>(registry, {319, "AvatarMask"});
    if (OldFieldNameTable* names = GetOldFieldNameTable())
    {
        names->Add("AvatarMask", "elements", "m_Elements");
        names->Add("TransformMaskElement", "path", "m_Path");
        names->Add("TransformMaskElement", "weight", "m_Weight");
    }
}
