/*
 * Keeps a plug-in's state in a growable byte vector with one position shared by reading and
 * writing. Call counters, a read budget, a chosen short-read result and a write refusal let the
 * owner imitate and observe awkward streams.
 */
#include "tools/vst3host/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace vst3host {

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj)
{
  IBStream* self = this;
  return queryInterfaceIn({{FUnknown::iid, self},
                           {IBStream::iid, self},
                           {ISizeableStream::iid, static_cast<ISizeableStream*>(this)}},
                          iid, obj);
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  // Counted before the checks, so rejected calls are included.
  ++mReadCalls;
  if (numBytesRead)
    *numBytesRead = 0;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
    return kInvalidArgument;
  const int64 size = static_cast<int64>(mData.size());
  // The position may lie past the end: with size 10 and position 12, the -2 left is raised to 0.
  int64 n = std::max<int64>(0, std::min<int64>(numBytes, size - mPos));
  if (mReadLimit >= 0)
  {
    // The limit is a budget across calls, negative meaning none: with 5 left, a read of 8 gets at
    // most 5.
    n = std::min(n, mReadLimit);
    mReadLimit -= n;
  }
  if (n > 0)
    std::memcpy(buffer, mData.data() + mPos, static_cast<std::size_t>(n));
  mPos += n;
  if (numBytesRead)
    *numBytesRead = static_cast<int32>(n);
  return n < numBytes ? mShortReadResult : kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  ++mWriteCalls;
  if (numBytesWritten)
    *numBytesWritten = 0;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
    return kInvalidArgument;
  if (mRefuseWrites)
    return kResultFalse;
  // A state larger than this is a runaway seek, not a state.
  constexpr int64 kMaxSize = int64(1) << 30;
  // Subtracting from the limit avoids overflow in the sum, whatever position seek has set.
  if (mPos > kMaxSize - numBytes)
    return kOutOfMemory;
  const std::size_t end = static_cast<std::size_t>(mPos) + static_cast<std::size_t>(numBytes);
  // Writing past the end fills the gap with zeros; writing inside overwrites without shrinking.
  if (end > mData.size())
    mData.resize(end, 0);
  if (numBytes > 0)
    std::memcpy(mData.data() + mPos, buffer, static_cast<std::size_t>(numBytes));
  mPos = static_cast<int64>(end);
  if (numBytesWritten)
    *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  int64 base;
  switch (mode)
  {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = mPos; break;
    case kIBSeekEnd: base = static_cast<int64>(mData.size()); break;
    default: return kInvalidArgument;
  }
  // Stay clear of overflow: streams here never approach these sizes.
  if ((pos > 0 && base > INT64_MAX / 2) || pos > INT64_MAX / 2 || pos < INT64_MIN / 2)
    return kInvalidArgument;
  const int64 target = base + pos;
  if (target < 0)
    return kInvalidArgument;
  // A target beyond the end is allowed and does not grow the data; only a later write does.
  mPos = target;
  if (result)
    *result = mPos;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
  if (pos == nullptr)
    return kInvalidArgument;
  *pos = mPos;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize(int64& size)
{
  size = static_cast<int64>(mData.size());
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize(int64 size)
{
  if (size < 0 || size > (int64(1) << 30) || mRefuseWrites)
    return kResultFalse;
  // Growth is zero-filled. The position is untouched, so after shrinking below it reads yield 0
  // bytes.
  mData.resize(static_cast<std::size_t>(size), 0);
  return kResultOk;
}

}  // namespace vst3host
