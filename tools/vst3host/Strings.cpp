/*
 * Converts between the plug-in interface's fixed-size text fields and 16-byte ids and the host's
 * standard strings. The text functions stop at a terminator or the given limit, and tuidHex and
 * parseTuid are inverses, except that parsing also takes lower-case digits.
 */
#include "tools/vst3host/Strings.h"

#include <vector>

namespace vst3host {

std::string toUtf8(const Steinberg::char16* text, std::size_t maxUnits)
{
  if (text == nullptr || maxUnits == 0)
    return std::string();
  std::u16string copy;
  // The copy supplies a terminator that a completely filled field may lack.
  for (std::size_t i = 0; i < maxUnits && text[i] != 0; ++i)
    copy.push_back(text[i]);
  // One UTF-16 unit needs at most 3 UTF-8 bytes, plus the terminator: 10 units get 31 bytes.
  std::vector<char> out(copy.size() * 3 + 1);
  Steinberg::utf16ToField(out.data(), out.size(), copy.c_str());
  return std::string(out.data());
}

std::string fieldString(const char* text, std::size_t maxBytes)
{
  if (text == nullptr)
    return std::string();
  std::size_t n = 0;
  while (n < maxBytes && text[n] != 0)
    ++n;
  return std::string(text, n);
}

std::u16string toUtf16(const std::string& text)
{
  std::vector<Steinberg::char16> out(text.size() + 1);
  Steinberg::utf8ToField(out.data(), out.size(), text.c_str());
  return std::u16string(out.data());
}

std::string tuidHex(const Steinberg::TUID id)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 16; ++i)
  {
    // char may be signed; a negative value would index outside digits.
    const unsigned char b = static_cast<unsigned char>(id[i]);
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

bool parseTuid(const std::string& hex, Steinberg::TUID out)
{
  if (hex.size() != 32)
    return false;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  };
  for (int i = 0; i < 16; ++i)
  {
    const int hi = value(hex[2 * i]);
    const int lo = value(hex[2 * i + 1]);
    // On a bad digit, out already holds the bytes parsed before it.
    if (hi < 0 || lo < 0)
      return false;
    out[i] = static_cast<char>(hi * 16 + lo);
  }
  return true;
}

}  // namespace vst3host
