/*
 * Decides from the raw bytes of a request head whether a WebSocket upgrade may go on, and supplies
 * the fixed HTTP answer when it may not. The check validates the line structure of the whole head
 * first, then the request line, then gathers the header lines one by one into a small struct and
 * judges their combination last. Text is handled as views into the caller's buffer, so the buffer
 * must stay valid and unchanged during the call.
 */
#include "Runtime/Net/Transport/SNetWebSocketHandshake.h"

#include <cstring>
#include <string_view>

namespace
{
using Text = std::string_view;

constexpr char kBadRequest[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr char kUpgradeRequired[] = "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\n"
                                    "Upgrade: websocket\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

// ASCII only and independent of the locale; other bytes pass unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(Text a, Text b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

Text Trim(Text text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A character of an HTTP token (RFC 9110, section 5.6.2).
bool IsTokenChar(char c)
{
    // strchr also matches the terminating zero of its list, so a zero byte is ruled out first.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// Whether a comma-separated list names the token, in any letter case.
bool ListHolds(Text list, Text token)
{
    while (!list.empty())
    {
        const size_t comma = list.find(',');
        // Without a comma, substr takes the rest of the list. In "keep-alive, Upgrade" the second
        // round compares "Upgrade", its leading blank trimmed.
        if (EqualsNoCase(Trim(list.substr(0, comma)), token))
            return true;
        list = comma == Text::npos ? Text() : list.substr(comma + 1);
    }
    return false;
}

// 16 bytes in base64: 22 characters, the last of which carries two bits
// only (so it is "A", "Q", "g" or "w"), then "==".
bool IsBase64Key(Text key)
{
    if (key.size() != 24 || key.substr(22) != "==")
        return false;
    for (size_t i = 0; i < 22; ++i)
    {
        const char c = key[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '/'))
            return false;
    }
    // The loop has shown this character to be a base64 one, so it cannot be the zero that strchr
    // would also match.
    return strchr("AQgw", key[21]) != nullptr;
}

// Every line ends in CR LF, and no byte is a control other than a tab.
bool HasCleanLines(Text head)
{
    for (size_t i = 0; i < head.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(head[i]);
        if (c == '\r' && (i + 1 == head.size() || head[i + 1] != '\n'))
            return false;
        if (c == '\n' && (i == 0 || head[i - 1] != '\r'))
            return false;
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
            return false;
    }
    return true;
}

// "GET <target> HTTP/1.1", the target in origin form of visible ASCII.
bool IsUpgradeRequestLine(Text line)
{
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    if (first == Text::npos || first == last)
        return false;
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6, which leaves the two characters "/a". A
    // further blank would fall inside the target and is refused by the loop below.
    const Text target = line.substr(first + 1, last - first - 1);
    if (line.substr(0, first) != "GET" || line.substr(last + 1) != "HTTP/1.1" || target.empty() || target[0] != '/')
        return false;
    for (const char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    return true;
}

struct UpgradeFields
{
    // Counted rather than flagged, so that a repeated line can be told from a single one.
    int hosts = 0, keys = 0, versions = 0;
    bool websocket = false, connectionUpgrade = false, body = false;
    Text key, version;
};

// One header line into the fields; false when it is malformed.
bool ReadField(Text line, UpgradeFields& fields)
{
    // A line that starts with a blank folds onto the one before: refused.
    const size_t colon = line.find(':');
    if (colon == 0 || colon == Text::npos)
        return false;
    const Text name = line.substr(0, colon);
    // A blank is no token character, which refuses a blank between name and colon as well.
    for (const char c : name)
        if (!IsTokenChar(c))
            return false;
    const Text value = Trim(line.substr(colon + 1));
    if (EqualsNoCase(name, "Host"))
        ++fields.hosts;
    else if (EqualsNoCase(name, "Upgrade"))
        fields.websocket = fields.websocket || ListHolds(value, "websocket");
    else if (EqualsNoCase(name, "Connection"))
        fields.connectionUpgrade = fields.connectionUpgrade || ListHolds(value, "upgrade");
    else if (EqualsNoCase(name, "Sec-WebSocket-Key"))
    {
        ++fields.keys;
        fields.key = value;
    }
    else if (EqualsNoCase(name, "Sec-WebSocket-Version"))
    {
        ++fields.versions;
        fields.version = value;
    }
    else if (EqualsNoCase(name, "Transfer-Encoding") || (EqualsNoCase(name, "Content-Length") && value != "0"))
        fields.body = true;
    return true;
}
} // namespace

uint16_t CheckWebSocketUpgrade(const char* head, size_t length)
{
    Text text(head, length);
    // The size test must come before substr, which throws when its start lies past the end.
    if (length > kMaxWebSocketHandshakeHead || text.size() < 4 || text.substr(text.size() - 4) != "\r\n\r\n" ||
        !HasCleanLines(text))
        return 400;
    text.remove_suffix(2); // every line now ends in CR LF
    size_t end = text.find("\r\n");
    if (!IsUpgradeRequestLine(text.substr(0, end)))
        return 400;
    UpgradeFields fields;
    // Each round starts just past the previous CR LF. With the lines "GET / HTTP/1.1" and "Host:
    // a", end is 14 and at 16, then end is 23 and at 25, the size of the text, which ends the
    // loop. An empty line in the middle has no colon and is refused.
    for (size_t at = end + 2; at < text.size(); at = end + 2)
    {
        end = text.find("\r\n", at);
        if (!ReadField(text.substr(at, end - at), fields))
            return 400;
    }
    if (fields.hosts != 1 || !fields.websocket || !fields.connectionUpgrade || fields.keys != 1 ||
        !IsBase64Key(fields.key) || fields.body || fields.versions > 1)
        return 400;
    // A head without a version line passes the count test above and is answered with 426 too.
    return fields.version == "13" ? 0 : 426;
}

const char* WebSocketRefusalResponse(uint16_t status, size_t* length)
{
    // A status other than 426 gets the 400 response. Both are static strings the caller must not
    // free; the length leaves out the terminating zero.
    const char* response = status == 426 ? kUpgradeRequired : kBadRequest;
    *length = strlen(response);
    return response;
}
