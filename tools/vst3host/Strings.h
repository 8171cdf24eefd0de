#pragma once
// Text helpers for the interface's fixed fields.

#include <string>

#include "platform/vst3/base.h"

namespace vst3host {

// A UTF-16 field of at most maxUnits units (stops at the first zero) as UTF-8.
std::string toUtf8(const Steinberg::char16* text, std::size_t maxUnits);
// An 8-bit field of at most maxBytes bytes (stops at the first zero).
std::string fieldString(const char* text, std::size_t maxBytes);
// UTF-8 as UTF-16.
std::u16string toUtf16(const std::string& text);
// The 16 bytes as 32 upper-case hex digits.
std::string tuidHex(const Steinberg::TUID id);
// Parses 32 hex digits (case-insensitive) into a TUID; false when malformed.
bool parseTuid(const std::string& hex, Steinberg::TUID out);

}  // namespace vst3host
