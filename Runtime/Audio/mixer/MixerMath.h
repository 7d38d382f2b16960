// The mixer's fast power and logarithm, and the decibel conversions built on
// them.
#pragma once

// log2(m x 2^e) = e + 1.4379071 (m - 1) + (0.19438113 (m - 1) - 0.6322882) (m - 1)^2.
float FastLog2(float value);
// 2^x = 2^n (1 + 0.6822701 f + 0.31772992 f^2), n = floor(x), f = x - n, x
// clamped below at -127.
float FastExp2(float exponent);
// base^exponent = 2^(exponent log2(base)).
float FastPow(float base, float exponent);
// 10^exponent, with the constant 3.322996 for log2(10).
float FastPow10(float exponent);

// A level in decibels as a linear gain: 0 at or below -80 dB, else
// 10^(dB / 20).
float MixerDecibelToLinear(float decibels);
// The suspend threshold of a level in decibels as a power ratio, 10^(dB / 10).
float MixerSuspendThreshold(float decibels);
