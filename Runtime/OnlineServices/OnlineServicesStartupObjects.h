#pragma once

#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// Analytics singletons of the deferred start-up rows; null before they are
// built. The application identity and the advertising-identifier queue have
// rows of their own (ApplicationIdentity.h, AdvertisingIdentifierQueue.h).

// An analytics event queue (label Manager).
// STAND-IN: AnalyticsEventQueue: no analytics events are made or sent; only the empty queue
struct AnalyticsEventQueue
{
    std::vector<String> events;
};

// The analytics queue with its three arrays: waiting, being sent, failed.
// STAND-IN: AnalyticsDispatchQueue: no analytics dispatch; only the three empty arrays
struct AnalyticsDispatchQueue
{
    std::vector<String> waiting;
    std::vector<String> sending;
    std::vector<String> failed;
};
AnalyticsDispatchQueue* GetAnalyticsDispatchQueue();

// The analytics session service's exit row: deletes the service.
struct AnalyticsSessionServiceRow
{
    ~AnalyticsSessionServiceRow();
};
