/*
 * Turns one configuration text into calls to the section readers. The text is parsed once and the
 * sections share that document. RegisterSection and UnregisterSection keep a subscriber's flag in
 * step with its list entry, and EnterSection moves a reader from the root into one section.
 */
#include "Runtime/OnlineServices/Analytics/ConfigSectionRegistry.h"

#include <vector>

#include "Runtime/Mono/Json/JsonReadTransfer.h"

void ConfigSectionRegistry::DispatchConfiguration(const String& text)
{
    // The extra char brings the terminating zero along, and the copy stays alive for the whole
    // dispatch.
    std::vector<char> buffer(text.CStr(), text.CStr() + text.Length() + 1);
    JsonReadTransfer reader(buffer.data(), 0, kMemTempAlloc, false);
    const JsonValue& root = reader.GetRoot();
    if (reader.GetParseError() != 0 || !root.IsObject())
        return;
    for (auto& [name, list] : m_Sections)
    {
        if (!root.HasMember(name.CStr()))
            continue;
        // A callback may leave the reader elsewhere, as EnterSection does, so each section starts
        // again at the root.
        reader.SetCurrentNode(&root);
        list.Invoke(name, reader);
    }
}

void RegisterSection(ConfigSectionRegistry& registry, const char* name, ConfigSectionRegistry::SectionCallback callback,
                     const void* owner, bool& registered)
{
    if (registered)
        return;
    registered = registry.GetList(String(name)).Register(nullptr, callback, owner);
}

void UnregisterSection(ConfigSectionRegistry& registry, const char* name,
                       ConfigSectionRegistry::SectionCallback callback, const void* owner, bool& registered)
{
    if (!registered)
        return;
    registry.GetList(String(name)).Unregister(callback, owner);
    registered = false;
}

bool EnterSection(JsonReadTransfer& reader, const char* name)
{
    const JsonValue& root = reader.GetRoot();
    if (!root.IsObject())
        return false;
    auto member = root.FindMember(name);
    if (member == root.MemberEnd() || !member->value.IsObject())
        return false;
    reader.SetCurrentNode(&member->value);
    return true;
}
