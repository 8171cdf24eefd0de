#pragma once
// Who the plug-in is: its names, version, channel pairs, four-character ids and class id.
// Read by the plug-in class (Dremolin.cpp) and by the module glue (DremolinModule.cpp).
// Plain constants.

#include <cstdint>

namespace DremolinIdentity {

// A four-character code as a 32-bit integer, its first character in the most significant byte.
constexpr std::uint32_t FourCharCode(const char (&code)[5])
{
  return (std::uint32_t(std::uint8_t(code[0])) << 24) |
         (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

// ---- Identity ----
constexpr const char* kEffectName = "Dremolin";
constexpr const char* kProductName = "";
constexpr const char* kMakerName = "Tarnwheel";
constexpr const char* kChannelIO = "1-1 2-2";
constexpr int kNumPresets = 1;
constexpr int kEffectVersion = 0x30000;  // 3.0.0: major << 16 | minor << 8 | fix
constexpr const char* kEffectVersionText = "3.0.0";
constexpr std::uint32_t kUniqueId = FourCharCode("DMR1");
constexpr std::uint32_t kMakerId = FourCharCode("Tarn");
constexpr int kLatency = 0;

// ---- The class identifier: four words, each written most significant byte first ----
constexpr std::uint32_t GUID_DATA1 = 0xF2AEE70D;
constexpr std::uint32_t GUID_DATA2 = 0x00DE4F4E;
constexpr std::uint32_t GUID_DATA3 = kMakerId;
constexpr std::uint32_t GUID_DATA4 = kUniqueId;

}  // namespace DremolinIdentity
