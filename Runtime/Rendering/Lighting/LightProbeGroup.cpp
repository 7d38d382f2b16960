#include "Runtime/Rendering/Lighting/LightProbeGroup.h"

#include "Runtime/Objects/TypeRegistry.h"

LightProbeGroup::LightProbeGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Node.owner = this;
}

LightProbeGroup::~LightProbeGroup()
{
    m_Node.RemoveFromList();
}

ListNode& LightProbeGroup::GetGroups()
{
    static ListNode s_Groups;
    [[maybe_unused]] static const bool s_Ready = (s_Groups.InitSentinel(), true);
    return s_Groups;
}

void LightProbeGroup::AddToManager()
{
    m_Node.InsertBefore(GetGroups());
}

void LightProbeGroup::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

void LightProbeGroup::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbeGroup>(registry, {220, "LightProbeGroup"});
}
