#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

class JsonReadTransfer;

struct GroupingConfig
{
    uint32_t max_num_in_queue = 300;
    uint32_t max_num_in_group = 30;
    uint32_t min_wait_num_in_group = 1;
    uint32_t max_timeout_in_sec = 300;
    uint32_t archived_session_expiry_time_in_sec = 2592000;
    uint32_t max_continuous_request = 20;
    uint32_t max_continuous_request_timeout_in_sec = 60;
};

struct SessionConfig
{
    int32_t resume_timeout_in_sec = 1800;
    std::vector<int32_t> dispatch_retry_in_sec{1, 2, 30, 60, 120, 300};
    GroupingConfig grouping;
};

// The "connect" section: the service switch, event endpoints, protocol and
// session limits; the configuration base URL is not read from the document.
struct ConnectConfig
{
    bool enabled = true;
    String events_end_point;
    String events_new_end_point;
    int32_t protocol_version = -1;
    uint32_t app_running_event_timeout_in_sec = 3600;
    SessionConfig session;
    String configUrl;

    // The endpoints of the deployment.
    void ResetEndpoints();
    // Reads the members present in the document's "connect" object.
    void Read(JsonReadTransfer& reader);
};

// The custom-event limits of the "analytics" section.
struct AnalyticsSectionConfig
{
    bool enabled = true;
    uint32_t max_event_per_hour = 100;
    uint32_t max_num_of_items = 10;
    uint32_t max_total_items_size = 500;

    void Read(JsonReadTransfer& reader);
};

// What the service keeps between runs.
struct AnalyticsPersistentState
{
    String config_etag;
    uint32_t app_info_hash = 0;
    bool app_installed = false;
    String engine_ver;
    String app_ver;
    uint64_t custom_event_time = 0;
    uint32_t custom_event_count = 0;

    void Reset() { *this = AnalyticsPersistentState(); }
    String ToText() const;
    // Members present are read; a text that is not a JSON object changes nothing.
    void FromText(const String& text);
};
