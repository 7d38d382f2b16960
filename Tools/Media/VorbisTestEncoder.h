#pragma once

#include <cstdint>
#include <vector>

// A Vorbis stream of a sine tone made with libvorbisenc: its three headers
// and its audio packets with their granule positions.
struct VorbisTestStream
{
    std::vector<uint8_t> headers[3];
    struct Packet
    {
        std::vector<uint8_t> bytes;
        int64_t granulePosition = 0;
    };
    std::vector<Packet> packets;
    int channels = 0;
    int sampleRate = 0;
};

VorbisTestStream EncodeVorbisTone(int channels, int sampleRate, double seconds, float frequency);
// The headers Xiph-laced as Matroska's codec private data (byte 2, two sizes, the bytes).
std::vector<uint8_t> XiphLaceVorbisHeaders(const VorbisTestStream& stream);
