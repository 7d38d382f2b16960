#pragma once

#include <cstdarg>

class Object;

// The legacy networking's leveled logging. Kinds: an error always logged,
// a net error logged from level 0, info from level 1, full from level 2,
// and a plain line always logged.
enum NetworkLogKind
{
    kNetworkLogError,
    kNetworkLogNetError,
    kNetworkLogInfo,
    kNetworkLogFull,
    kNetworkLogPlain,
};

// Tests the level first; only a passing line is formatted and logged.
void NetworkLogAtLevel(int debugLevel, NetworkLogKind kind, const Object* context, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void NetworkLogAtLevelV(int debugLevel, NetworkLogKind kind, const Object* context, const char* format,
                        va_list arguments);

// The helpers by the level of the manager in slot 13 (0 without one).
void NetworkError(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkInfo(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkLogFull(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
