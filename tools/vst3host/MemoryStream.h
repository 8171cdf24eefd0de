#pragma once
// An in-memory IBStream (with ISizeableStream) for state, which a test can also make
// misbehave: refuse writes, deliver only so many bytes, report short reads as failures.
//
// Owned by its C++ owner: release never deletes it. One thread at a time.

#include <cstdint>
#include <vector>

#include "platform/vst3/vst3.h"
#include "tools/vst3host/HostObjects.h"

namespace vst3host {

class MemoryStream : public IBStream, public ISizeableStream
{
public:
  MemoryStream() = default;
  // A stream holding bytes, positioned at the start.
  explicit MemoryStream(std::vector<uint8_t> bytes) : mData(std::move(bytes)) {}

  const std::vector<uint8_t>& data() const { return mData; }
  int64 position() const { return mPos; }
  void rewind() { mPos = 0; }

  // Writes answer kResultFalse and store nothing (numBytesWritten 0).
  void setRefuseWrites(bool refuse) { mRefuseWrites = refuse; }
  // Reads deliver at most limit bytes in all, counted from now (negative: no limit).
  void setReadLimit(int64 limit) { mReadLimit = limit; }
  // The answer of a read that delivers fewer bytes than asked for (default kResultOk, as a
  // host's memory stream answers; kResultFalse models a stream that reports the shortfall).
  void setShortReadResult(tresult result) { mShortReadResult = result; }

  int readCalls() const { return mReadCalls; }
  int writeCalls() const { return mWriteCalls; }
  uint32 refCount() const { return mRefs.count(); }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }

  // kInvalidArgument for a negative count or a null buffer with a positive count.
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  // Positions past the end are allowed (a later write fills the gap with zeros); before the
  // start answers kInvalidArgument.
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override;
  tresult PLUGIN_API tell(int64* pos) override;

  tresult PLUGIN_API getStreamSize(int64& size) override;
  tresult PLUGIN_API setStreamSize(int64 size) override;

private:
  std::vector<uint8_t> mData;
  int64 mPos = 0;
  bool mRefuseWrites = false;
  int64 mReadLimit = -1;
  tresult mShortReadResult = kResultOk;
  int mReadCalls = 0;
  int mWriteCalls = 0;
  RefCount mRefs{0};
};

}  // namespace vst3host
