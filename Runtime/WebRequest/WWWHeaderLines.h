#pragma once

#include <cstddef>

#include "Runtime/Foundation/Strings/String.h"

// What the legacy download reads from the text it is given: response status
// lines and proxy settings.

enum class HttpStatusLine
{
    kNotStatus, // not a status line ("HTTP" and a blank, then a digit)
    kSuccess,   // a status of 399 or below
    kFailure,   // above 399: failure holds the status code and reason phrase
};

// The status line [line, end) (without its LF; a CR before it is left out).
HttpStatusLine ReadHttpStatusLine(const char* line, const char* end, String& failure);

// The proxy a system proxy string names for http: the "http=" entry up to
// its ";", or a bare host (a string without "=") up to its first ";"; empty
// when the string lists other schemes only.
String ProxyFromSystemProxyString(const char* text);

// A proxy setting as it may be printed: credentials before the host
// ("user:password@") become "***@".
String ProxyTextForLog(const char* proxy);
