#pragma once
// A growable byte string for states and presets, with little-endian writers and readers of
// the framework's fixed-size fields (64-bit IEEE doubles, 32-bit signed integers).
//
// Reads never run past the end: a read that does not fit answers -1 and leaves its output as
// it was. Appending allocates; reading never does, so a chunk built beforehand can be read on
// the audio thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteChunk
{
public:
  ByteChunk() = default;

  int Size() const { return static_cast<int>(mBytes.size()); }
  const std::uint8_t* GetBytes() const { return mBytes.data(); }
  std::uint8_t* GetBytes() { return mBytes.data(); }
  void Clear() { mBytes.clear(); }
  void Resize(int size) { mBytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0); }

  // Appends raw bytes; answers the new size.
  int PutBytes(const void* bytes, int count);
  // Appends value as 8 little-endian bytes of its IEEE 754 representation.
  int PutDouble(double value);
  // Appends value as 4 little-endian bytes.
  int PutInt32(std::int32_t value);

  // Reads at startPos; answers the position after the field, or -1 (value untouched) when the
  // field does not lie wholly inside the chunk.
  int GetDouble(double* value, int startPos) const;
  int GetInt32(std::int32_t* value, int startPos) const;

  // Encodings of one field, for streams written outside a chunk.
  static void EncodeDouble(double value, std::uint8_t out[8]);
  static double DecodeDouble(const std::uint8_t in[8]);
  static void EncodeInt32(std::int32_t value, std::uint8_t out[4]);
  static std::int32_t DecodeInt32(const std::uint8_t in[4]);

private:
  bool Fits(int startPos, int count) const
  {
    return startPos >= 0 && count >= 0 && startPos <= Size() && count <= Size() - startPos;
  }

  std::vector<std::uint8_t> mBytes;
};
