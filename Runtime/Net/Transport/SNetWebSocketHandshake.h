#pragma once

// The check of a client's opening handshake before the WebSocket library
// sees it: libwebsockets upgrades requests that RFC 6455 (section 4.2.1)
// and HTTP/1.1 (RFC 9112) say a server must refuse, and answers others with
// a frame instead of a status. Reactor thread only.

#include <cstddef>
#include <cstdint>

// The longest handshake head taken, its closing empty line included.
constexpr size_t kMaxWebSocketHandshakeHead = 16384;

// 0 when the head (the request line and header lines, up to and including
// the empty line) asks for a WebSocket upgrade the host can answer; else the
// HTTP status to answer with: 426 for a well-formed upgrade of another
// protocol version than 13, 400 for anything else (a request that is not a
// GET of HTTP/1.1, a target with a control byte or blank, a malformed or
// folded header line, a missing or repeated Host, a missing upgrade to
// "websocket" or "Connection: Upgrade", a key that is not 16 bytes in
// base64, a body announced by Transfer-Encoding or a Content-Length).
uint16_t CheckWebSocketUpgrade(const char* head, size_t length);

// The whole response for a refusal status (400 or 426) and its length.
const char* WebSocketRefusalResponse(uint16_t status, size_t* length);
