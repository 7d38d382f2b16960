#pragma once

#include <cstdint>

// The one place where the memory code writes diagnostics: console text and
// log entries. Allocator code calls only these.

// Formats into a stack buffer and prints to the console.
void MemoryPrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints preformatted text to the console as it stands.
void MemoryPrintConsoleText(const char* text);
// Logs a message with the given mode bits.
void MemoryLogMessage(const char* message, uint32_t mode, const char* file, int line);

#define MEMORY_LOG(message, mode) MemoryLogMessage((message), (mode), __FILE__, __LINE__)

// Mode values of the memory code's log entries.
constexpr uint32_t kMemoryLogError = 1;
constexpr uint32_t kMemoryLogCoreError = 17;
constexpr uint32_t kMemoryLogWarning = 512;
constexpr uint32_t kMemoryLogOutOfMemory = 32785;
