/*
 * Stores fields byte by byte through shifts, so the layout is little-endian whatever the machine's
 * own order. The Put methods encode into a small local array and append it through PutBytes; the
 * Get methods check the range, then decode straight from the chunk. A caller reads consecutive
 * fields by passing each answer as the next startPos; a -1 passed on fails the next range check
 * too.
 */
#include "platform/iplug/ByteChunk.h"

#include <cstring>

int ByteChunk::PutBytes(const void* bytes, int count)
{
  if (bytes != nullptr && count > 0)
  {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(bytes);
    mBytes.insert(mBytes.end(), p, p + count);
  }
  return Size();
}

int ByteChunk::PutDouble(double value)
{
  std::uint8_t b[8];
  EncodeDouble(value, b);
  return PutBytes(b, 8);
}

int ByteChunk::PutInt32(std::int32_t value)
{
  std::uint8_t b[4];
  EncodeInt32(value, b);
  return PutBytes(b, 4);
}

int ByteChunk::GetDouble(double* value, int startPos) const
{
  if (value == nullptr || !Fits(startPos, 8))
    return -1;
  *value = DecodeDouble(mBytes.data() + startPos);
  return startPos + 8;
}

int ByteChunk::GetInt32(std::int32_t* value, int startPos) const
{
  if (value == nullptr || !Fits(startPos, 4))
    return -1;
  *value = DecodeInt32(mBytes.data() + startPos);
  return startPos + 4;
}

void ByteChunk::EncodeDouble(double value, std::uint8_t out[8])
{
  std::uint64_t bits;
  // Copies the bit pattern, where a cast would convert the number: 1.0 becomes 0x3FF0000000000000
  // and ends in the bytes F0 3F.
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i)
    out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double ByteChunk::DecodeDouble(const std::uint8_t in[8])
{
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

void ByteChunk::EncodeInt32(std::int32_t value, std::uint8_t out[4])
{
  // Two's complement bits: -2 is written as FE FF FF FF.
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t ByteChunk::DecodeInt32(const std::uint8_t in[4])
{
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return static_cast<std::int32_t>(bits);
}
