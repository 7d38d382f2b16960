#pragma once

#include <cstdint>

// Float colour; components normally lie in 0..1 but are not clamped by the type.
struct ColorRGBA
{
    float r, g, b, a;

    constexpr ColorRGBA() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBA(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    bool operator==(const ColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorRGBA& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

// Colour of four 8-bit channels in the byte order r, g, b, a (r is the least
// significant byte of the packed value).
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    uint32_t GetPacked() const { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24); }
    void SetPacked(uint32_t packed)
    {
        r = uint8_t(packed);
        g = uint8_t(packed >> 8);
        b = uint8_t(packed >> 16);
        a = uint8_t(packed >> 24);
    }

    bool operator==(const ColorRGBA32& o) const { return GetPacked() == o.GetPacked(); }
    bool operator!=(const ColorRGBA32& o) const { return !(*this == o); }

    // Stored as one "unsigned int" field.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        uint32_t packed = GetPacked();
        transfer.Transfer(packed, "rgba");
        SetPacked(packed);
    }
};
