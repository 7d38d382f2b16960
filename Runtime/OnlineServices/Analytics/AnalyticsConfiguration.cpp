#include "Runtime/OnlineServices/Analytics/AnalyticsConfiguration.h"

#include "Runtime/Mono/Json/JsonReadTransfer.h"
#include "Runtime/Mono/Json/JsonWriteTransfer.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"
#include "Runtime/OnlineServices/Analytics/ConfigSectionRegistry.h"

namespace
{
constexpr size_t kMaxRetryEntries = 20;

// Runs read with the reader on the object member name of the current node.
template <class Read> void InObject(JsonReadTransfer& reader, const char* name, Read read)
{
    const JsonValue* node = reader.GetCurrentNode();
    if (node == nullptr || !node->IsObject())
        return;
    auto member = node->FindMember(name);
    if (member == node->MemberEnd() || !member->value.IsObject())
        return;
    reader.SetCurrentNode(&member->value);
    read();
    reader.SetCurrentNode(node);
}

void ReadRetryList(JsonReadTransfer& reader, std::vector<int32_t>& list)
{
    const JsonValue* node = reader.GetCurrentNode();
    auto member = node->FindMember("dispatch_retry_in_sec");
    if (member == node->MemberEnd() || !member->value.IsArray())
        return;
    std::vector<int32_t> values;
    const JsonValue& array = member->value;
    for (rapidjson::SizeType i = 0; i < array.Size() && i < kMaxRetryEntries; ++i)
    {
        reader.SetCurrentNode(&array[i]);
        const int32_t value = reader.ToInt();
        if (value != 0)
            values.push_back(value);
    }
    reader.SetCurrentNode(node);
    if (!values.empty())
        list = std::move(values);
}
} // namespace

void ConnectConfig::ResetEndpoints()
{
    const OnlineServicesEndpoints& endpoints = GetOnlineServicesEndpoints();
    events_end_point = endpoints.eventsUrl;
    events_new_end_point = endpoints.eventsNewUrl;
    configUrl = endpoints.configUrl;
}

void ConnectConfig::Read(JsonReadTransfer& reader)
{
    if (!EnterSection(reader, "connect"))
        return;
    reader.Transfer(enabled, "enabled");
    reader.Transfer(events_end_point, "events_end_point");
    reader.Transfer(events_new_end_point, "events_new_end_point");
    reader.Transfer(protocol_version, "protocol_version");
    reader.Transfer(app_running_event_timeout_in_sec, "app_running_event_timeout_in_sec");
    InObject(reader, "session",
             [&]
             {
                 int32_t resume = 0;
                 reader.Transfer(resume, "resume_timeout_in_sec");
                 if (resume != 0)
                     session.resume_timeout_in_sec = resume;
                 ReadRetryList(reader, session.dispatch_retry_in_sec);
                 InObject(reader, "grouping",
                          [&]
                          {
                              GroupingConfig& g = session.grouping;
                              reader.Transfer(g.max_num_in_queue, "max_num_in_queue");
                              reader.Transfer(g.max_num_in_group, "max_num_in_group");
                              reader.Transfer(g.min_wait_num_in_group, "min_wait_num_in_group");
                              reader.Transfer(g.max_timeout_in_sec, "max_timeout_in_sec");
                              reader.Transfer(g.archived_session_expiry_time_in_sec,
                                              "archived_session_expiry_time_in_sec");
                              reader.Transfer(g.max_continuous_request, "max_continuous_request");
                              reader.Transfer(g.max_continuous_request_timeout_in_sec,
                                              "max_continuous_request_timeout_in_sec");
                          });
             });
}

void AnalyticsSectionConfig::Read(JsonReadTransfer& reader)
{
    if (!EnterSection(reader, "analytics"))
        return;
    reader.Transfer(enabled, "enabled");
    InObject(reader, "events",
             [&]
             {
                 InObject(reader, "custom_event",
                          [&]
                          {
                              reader.Transfer(max_event_per_hour, "max_event_per_hour");
                              reader.Transfer(max_num_of_items, "max_num_of_items");
                              reader.Transfer(max_total_items_size, "max_total_items_size");
                          });
             });
}

String AnalyticsPersistentState::ToText() const
{
    AnalyticsPersistentState copy = *this;
    JsonWriteTransfer writer(0);
    writer.Transfer(copy.config_etag, "config_etag");
    writer.Transfer(copy.app_info_hash, "app_info_hash");
    writer.Transfer(copy.app_installed, "app_installed");
    writer.Transfer(copy.engine_ver, "engine_ver");
    writer.Transfer(copy.app_ver, "app_ver");
    writer.Transfer(copy.custom_event_time, "custom_event_time");
    writer.Transfer(copy.custom_event_count, "custom_event_count");
    String text;
    JsonDocumentToText(writer, text, false);
    return text;
}

void AnalyticsPersistentState::FromText(const String& text)
{
    if (text.Empty())
        return;
    std::vector<char> buffer(text.CStr(), text.CStr() + text.Length() + 1);
    JsonReadTransfer reader(buffer.data(), 0, kMemTempAlloc, false);
    if (reader.GetParseError() != 0 || !reader.GetRoot().IsObject())
        return;
    reader.SetCurrentNode(&reader.GetRoot());
    reader.Transfer(config_etag, "config_etag");
    reader.Transfer(app_info_hash, "app_info_hash");
    reader.Transfer(app_installed, "app_installed");
    reader.Transfer(engine_ver, "engine_ver");
    reader.Transfer(app_ver, "app_ver");
    reader.Transfer(custom_event_time, "custom_event_time");
    reader.Transfer(custom_event_count, "custom_event_count");
}
