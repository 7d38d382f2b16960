#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

class JsonReadTransfer;

// The readers of the top-level sections of the remote configuration: each
// section name keeps a list of (callback, owner); a dispatched document
// runs, for every section it holds, that section's callbacks in order of
// registration, each given the section name and a reader on the document.
class ConfigSectionRegistry
{
public:
    using SectionList = GlobalCallbackList<const String&, JsonReadTransfer&>;
    using SectionCallback = SectionList::FunctionWithUserData;

    ConfigSectionRegistry() = default;
    ConfigSectionRegistry(const ConfigSectionRegistry&) = delete;
    ConfigSectionRegistry& operator=(const ConfigSectionRegistry&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // Created empty when first asked for.
    SectionList& GetList(const String& name) { return m_Sections[name]; }
    // Parses the text; a text that is not a JSON object changes nothing.
    void DispatchConfiguration(const String& text);

private:
    ~ConfigSectionRegistry() = default;

    std::atomic<int32_t> m_RefCount{1};
    std::map<String, SectionList> m_Sections;
};

// Adds (callback, owner) to the section's list unless registered says it is.
void RegisterSection(ConfigSectionRegistry& registry, const char* name, ConfigSectionRegistry::SectionCallback callback,
                     const void* owner, bool& registered);
void UnregisterSection(ConfigSectionRegistry& registry, const char* name,
                       ConfigSectionRegistry::SectionCallback callback, const void* owner, bool& registered);

// The reader moved onto the object member name of the document's root;
// false (reader unchanged) when the member is missing or not an object.
bool EnterSection(JsonReadTransfer& reader, const char* name);
