// UTF-8 <-> UTF-16 conversion into the fixed text fields of the interface records.

#include "platform/vst3/base.h"

#include <limits>

namespace Steinberg {

namespace {

// Stands in for malformed input in both directions, so bad text shortens or garbles a name but
// never fails the conversion.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s (not at its end); advances s past what it consumed.
char32_t decodeUtf8(const unsigned char*& s)
{
  const unsigned char c = *s++;
  if (c < 0x80)
    return c;
  int extra;
  char32_t cp;
  // The smallest code point that needs this sequence length. It rejects overlong forms: C0 80
  // decodes to 0, which is below 0x80.
  char32_t minimum;
  if ((c & 0xE0) == 0xC0)
  {
    extra = 1;
    cp = c & 0x1F;
    minimum = 0x80;
  }
  else if ((c & 0xF0) == 0xE0)
  {
    extra = 2;
    cp = c & 0x0F;
    minimum = 0x800;
  }
  else if ((c & 0xF8) == 0xF0)
  {
    extra = 3;
    cp = c & 0x07;
    minimum = 0x10000;
  }
  else
    return kReplacement;
  for (int i = 0; i < extra; ++i)
  {
    // The offending byte is not consumed, so the next call starts on it: C3 41 gives the
    // replacement character and then "A".
    if ((*s & 0xC0) != 0x80)  // also stops at the terminating zero
      return kReplacement;
    cp = (cp << 6) | (*s++ & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return kReplacement;
  return cp;
}

}  // namespace

void utf8ToField(char16* dst, std::size_t dstCount, const char8* src)
{
  // Clearing the whole field first supplies the terminator and leaves no stale data behind a short
  // name.
  for (std::size_t i = 0; i < dstCount; ++i)
    dst[i] = 0;
  if (src == nullptr || dstCount == 0)
    return;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  std::size_t n = 0;
  while (*s != 0)
  {
    const char32_t cp = decodeUtf8(s);
    if (cp < 0x10000)
    {
      if (n + 1 >= dstCount)
        break;
      dst[n++] = char16(cp);
    }
    else
    {
      // A surrogate pair goes in whole or not at all; otherwise a full field could end in half a
      // character.
      if (n + 2 >= dstCount)
        break;
      // For U+1F600, v is 0xF600, which gives the pair D83D DE00.
      const char32_t v = cp - 0x10000;
      dst[n++] = char16(0xD800 + (v >> 10));
      dst[n++] = char16(0xDC00 + (v & 0x3FF));
    }
  }
}

void utf16ToField(char8* dst, std::size_t dstSize, const char16* src)
{
  // Without a count, src must end in a zero unit.
  utf16ToField(dst, dstSize, src, std::numeric_limits<std::size_t>::max());
}

void utf16ToField(char8* dst, std::size_t dstSize, const char16* src, std::size_t srcCount)
{
  std::memset(dst, 0, dstSize);
  if (src == nullptr || dstSize == 0)
    return;
  std::size_t n = 0;
  for (std::size_t i = 0; i < srcCount && src[i] != 0;)
  {
    char32_t cp = src[i++];
    // i already points past the first unit, so it is checked against srcCount before the second is
    // read. A surrogate without its partner becomes the replacement character.
    if (cp >= 0xD800 && cp <= 0xDBFF && i < srcCount && src[i] >= 0xDC00 && src[i] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(src[i++]) - 0xDC00);
    else if (cp >= 0xD800 && cp <= 0xDFFF)
      cp = kReplacement;
    char buf[4];
    std::size_t len;
    if (cp < 0x80)
    {
      buf[0] = char(cp);
      len = 1;
    }
    else if (cp < 0x800)
    {
      buf[0] = char(0xC0 | (cp >> 6));
      buf[1] = char(0x80 | (cp & 0x3F));
      len = 2;
    }
    else if (cp < 0x10000)
    {
      buf[0] = char(0xE0 | (cp >> 12));
      buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = char(0x80 | (cp & 0x3F));
      len = 3;
    }
    else
    {
      buf[0] = char(0xF0 | (cp >> 18));
      buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
      buf[2] = char(0x80 | ((cp >> 6) & 0x3F));
      buf[3] = char(0x80 | (cp & 0x3F));
      len = 4;
    }
    // The extra byte keeps the terminator. With dstSize 4, a three-byte character fits at n = 0
    // but not at n = 1, and copying stops there.
    if (n + len + 1 > dstSize)
      break;
    std::memcpy(dst + n, buf, len);
    n += len;
  }
}

}  // namespace Steinberg
