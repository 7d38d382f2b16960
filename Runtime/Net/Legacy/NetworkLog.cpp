/*
 * Filters, formats and forwards the networking log lines. The variadic entry points wrap their
 * arguments in a va_list and meet in NetworkLogAtLevelV, which tests the level before it does any
 * formatting. The manager passes its own level, while the macro-made helpers look it up through
 * SlotLevel on each call.
 */
#include "Runtime/Net/Legacy/NetworkLog.h"

#include <cstdio>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Net/Legacy/NetworkManager.h"

namespace
{
bool Passes(int debugLevel, NetworkLogKind kind)
{
    switch (kind)
    {
    case kNetworkLogNetError:
        return debugLevel >= 0;
    case kNetworkLogInfo:
        return debugLevel >= 1;
    case kNetworkLogFull:
        return debugLevel >= 2;
    // Errors and plain lines land here and pass at any level, even a negative one that silences
    // net errors.
    default:
        return true;
    }
}

int SlotLevel()
{
    const NetworkManager* manager = GetNetworkManagerPointer();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}
} // namespace

void NetworkLogAtLevelV(int debugLevel, NetworkLogKind kind, const Object* context, const char* format,
                        va_list arguments)
{
    if (!Passes(debugLevel, kind))
        return;
    // The measuring pass uses up its argument list, so it runs on a copy and leaves the original
    // for the real formatting.
    va_list copy;
    va_copy(copy, arguments);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // One extra byte holds the terminator: a 5-character line needs 6. A failed measurement gives
    // a negative length and so a one-byte buffer, which logs as an empty line.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
    vsnprintf(text.data(), text.size(), format, arguments);
    const bool error = kind == kNetworkLogError || kind == kNetworkLogNetError;
    LogMessage(text.data(), 0, __FILE__, __LINE__, error ? kLogModeErrorEntry : kLogModeLogEntry, context,
               context != nullptr ? context->GetInstanceID() : 0);
}

void NetworkLogAtLevel(int debugLevel, NetworkLogKind kind, const Object* context, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    NetworkLogAtLevelV(debugLevel, kind, context, format, arguments);
    va_end(arguments);
}

// Generates the three helpers, each tied to one kind, so they differ only in the level they need.
#define SORVI_NETWORK_LOG_HELPER(Name, Kind)                                                                           \
    void Name(const Object* context, const char* format, ...)                                                          \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, format);                                                                                   \
        NetworkLogAtLevelV(SlotLevel(), Kind, context, format, arguments);                                             \
        va_end(arguments);                                                                                             \
    }
SORVI_NETWORK_LOG_HELPER(NetworkError, kNetworkLogNetError)
SORVI_NETWORK_LOG_HELPER(NetworkInfo, kNetworkLogInfo)
SORVI_NETWORK_LOG_HELPER(NetworkLogFull, kNetworkLogFull)
#undef SORVI_NETWORK_LOG_HELPER
