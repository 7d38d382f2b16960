#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"

struct GradientColorKey
{
    ColorRGBA color; // alpha is ignored
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

// Key time in 0..1 as a fraction of 65535: the integer part of clamp01(t) × 65535 + 0.5 (NaN gives 0).
uint16_t NormalizedToWord(float t);

// Up to eight colour keys and eight alpha keys on separate time lines. Colour
// key i lives in r, g, b of m_Keys[i] and alpha key i in its a; the two lists
// are sorted independently.
class Gradient
{
public:
    static constexpr int kMaxKeys = 8;
    enum Mode
    {
        kModeBlend = 0,
        kModeFixed = 1
    };

    // Two white, opaque colour keys and alpha keys at times 0 and 1, blend mode.
    Gradient();

    // At most eight keys are kept, sorted by time; fewer than two are repaired to a constant.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    void SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount);
    // Repairs a gradient with fewer than two keys (as read from a file) into a constant.
    void EnsureTwoColorKeys();
    void EnsureTwoAlphaKeys();

    // Colours at four times in 0..1, interpolated between keys (blend) or
    // stepping to the next key (fixed). Channels without two keys stay 1.
    static void Evaluate4Blend(const Gradient& gradient, const float times[4], ColorRGBA out[4]);
    static void Evaluate4Fixed(const Gradient& gradient, const float times[4], ColorRGBA out[4]);

    const ColorRGBA& GetKey(int index) const { return m_Keys[index]; }
    uint16_t GetColorTime(int index) const { return m_ColorTimes[index]; }
    uint16_t GetAlphaTime(int index) const { return m_AlphaTimes[index]; }
    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }

    static const char* GetTypeString() { return "Gradient"; }
    // Stored as "key0".."key7", "ctime0".."ctime7", "atime0".."atime7", then
    // "m_Mode", "m_NumColorKeys", "m_NumAlphaKeys", aligned after. A gradient
    // read with fewer than two keys of a kind becomes a constant; key counts
    // above eight are cut to eight.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                              "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                              "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i]);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            if (m_NumColorKeys > kMaxKeys)
                m_NumColorKeys = kMaxKeys;
            if (m_NumAlphaKeys > kMaxKeys)
                m_NumAlphaKeys = kMaxKeys;
            EnsureTwoColorKeys();
            EnsureTwoAlphaKeys();
        }
    }

    // Fields in memory order.
    ColorRGBA m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int m_Mode;
};

// Sampled colour table for fast per-particle lookup: at most 16 colours at
// the gradient's key times (and time 1), with the reciprocal time steps.
struct OptimizedGradient
{
    static constexpr int kMaxSamples = 16;

    ColorRGBA32 colors[kMaxSamples];
    float times[kMaxSamples];
    float rcpTimeDeltas[kMaxSamples];
    int count;

    static void Build(const Gradient& gradient, OptimizedGradient& out);
};
