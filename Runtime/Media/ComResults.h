#pragma once

#include <cstdint>

// The COM-shaped result codes the media layers of our own share (capture and
// the speech runtime): negative is a failure.
using ComResult = int32_t;
constexpr ComResult kComOk = 0;
constexpr ComResult kComFalse = 1;
constexpr ComResult kComFail = int32_t(0x80004005u);
constexpr ComResult kComNoInterface = int32_t(0x80004002u);
constexpr ComResult kComNotImplemented = int32_t(0x80004001u);
constexpr ComResult kComUnexpected = int32_t(0x8000FFFFu);
constexpr ComResult kComBounds = int32_t(0x8000000Bu);
constexpr ComResult kComClassNotRegistered = int32_t(0x80040154u);
