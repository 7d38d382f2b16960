#pragma once

#include <cstdint>

// The wire of the peer layer, ours alone: what one started peer says to
// another over its private transport host. Only the messages the engine puts
// inside data frames are bound by outside expectations; everything here is
// spoken between our own peers, plug-ins and test services.
//
// Transport channels (kinds of the transport's table): channel 0 kind 10
// (reliable ordered, fragmented) carries every frame sent reliable ordered or
// reliable sequenced and all control frames; channel 1 kind 4 carries
// reliable frames; channel 2 kind 9 carries unreliable and unreliable
// sequenced frames. Ordering channels of the callers are not kept apart.
//
// Every transport message is one frame; its first byte is the frame kind:
//   0 data        [0][message]                   a message for the application
//   1 hello       [1][probe u8][guid u64]        the connecting side, once the
//                                                transport connection stands
//   2 challenge   [2][nonce 16 bytes][guid u64]  the listener's answer to a hello
//   3 answer      [3][HMAC-SHA-256 32 bytes][address seen 6]
//                                                the key is the password; the
//                                                password itself never travels
//   4 accept      [4][address seen 6]            joined: 14 on the connecting side,
//                                                17 on the listener
//   5 refuse      [5][reason u8]                 18 (no free slot) or 23 (password)
//   6 pong        [6][guid u64]                  answer to a probe hello; the
//                                                listener reports 1, the pinger 28
//   7 notice      [7]                            disconnection notice (19)
//   8 plug-in     [8][plug-in id][payload]       below
// Integers are in network byte order; an address is the inverted IPv4 part
// and the port, as the bit stream writes it. A transport connection that
// ends before accept gives 15 on the connecting side; one that ends without
// a notice gives 20.
enum PeerFrameKind : uint8_t
{
    kPeerFrameData = 0,
    kPeerFrameHello = 1,
    kPeerFrameChallenge = 2,
    kPeerFrameAnswer = 3,
    kPeerFrameAccept = 4,
    kPeerFrameRefuse = 5,
    kPeerFramePong = 6,
    kPeerFrameNotice = 7,
    kPeerFramePlugin = 8,
};

constexpr int kPeerNonceSize = 16;
constexpr int kPeerProofSize = 32;

// Plug-in payloads (after [8][plug-in id]); the services of tests and fuzzing
// speak the same.
enum PeerPluginId : uint8_t
{
    // NAT punch-through, client <-> facilitator:
    //   1 open     client -> facilitator  [1][target guid u64]
    //   2 missing  facilitator -> client  [2][target guid u64]  -> 69
    //   3 lost     facilitator -> client  [3][target guid u64]  -> 71
    //   4 failed   facilitator -> either  [4][we initiated bit][peer address 6][peer guid u64]
    //                                                           -> 73, sender the peer
    //   5 reached  facilitator -> either  [5][we initiated u8][peer address 6][peer guid u64]
    //                                                           -> 74, sender the peer
    // On one host the punched path is the plain address; the facilitator only
    // introduces the two sides.
    kPluginNatPunchthrough = 1,
    // NAT type detection, client <-> tester:
    //   1 detect   client -> tester  [1]
    //   2 result   tester -> client  [2][type u8]               -> [108][type]
    kPluginNatTypeDetection = 2,
    // The lightweight table database, client -> server (replies are data
    // frames with the ids 78, 79, 80 and the server's own):
    //   1 query    [1][table text][password text][column count u16][column texts]
    //              [row id count u16][row ids u32]
    //   2 update   [2][table text][password text][mode u8][has row id bit][row id u32]
    //              [cell count u16][cells]
    //   3 remove   [3][table text][password text][row id u32]
    // A cell: [column name text][type u8: 0 numeric, 1 text, 2 binary][value]:
    // numeric a 64-bit IEEE double, text a text, binary [length u32][bytes].
    // A text is the string compressor's form.
    kPluginLightweightDatabase = 3,
};

// The table of a query reply (after the id 78):
//   [column count u16] per column [name text][type u8]
//   [row count u32] per row [row id u32] per column [present bit][value as a cell's]
// At most 256 columns and 65536 rows; a binary value holds at most 1 MiB.
constexpr uint32_t kTableMaxColumns = 256;
constexpr uint32_t kTableMaxRows = 65536;
constexpr uint32_t kTableMaxBinary = 1u << 20;
