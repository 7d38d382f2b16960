#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An independent block encoder and decoder for tests: Mesa's software
// OpenGL driver, reached through a headless EGL context. It compresses
// uncompressed pixels into BC1-BC7 blocks on upload and decodes blocks on
// read-back, with its own implementation of the published formats.
class MesaReference
{
public:
    // The process-wide context; null when no headless OpenGL is available.
    static MesaReference* Get(std::string* whyNot = nullptr);

    // Decodes width x height pixels of blocks of a compressed GL format into
    // pixels of (format, type).
    bool Decode(uint32_t compressedFormat, const void* blocks, size_t blockBytes, int width, int height,
                uint32_t format, uint32_t type, void* pixels);
    // Compresses pixels of (format, type) into blocks of a compressed GL format.
    bool Encode(uint32_t compressedFormat, int width, int height, uint32_t format, uint32_t type, const void* pixels,
                std::vector<uint8_t>& blocks);

private:
    MesaReference() = default;
    bool Open(std::string& whyNot);
    unsigned m_Texture = 0;
};
