#pragma once
// The FUnknown side of every object that implements interfaces, written once: a reference
// count shared by threads, and queryInterface answered from a list of interfaces.
//
//   uint32 PLUGIN_API X::addRef() { return mRefCount.add(); }
//   uint32 PLUGIN_API X::release() { return mRefCount.release(this); }
//   tresult PLUGIN_API X::queryInterface(const TUID iid, void** obj)
//   {
//     return queryInterfaceIn({{FUnknown::iid, static_cast<IA*>(this)},
//                              {IA::iid, static_cast<IA*>(this)},
//                              {IB::iid, static_cast<IB*>(this)}},
//                             iid, obj);
//   }
//
// Threads: any thread; the count is atomic. The list is read only during the call.
// Ownership: release(self) deletes self when the count reaches zero; an object whose life is
// its C++ owner's counts with add and sub and is never deleted by its count.

#include <atomic>
#include <initializer_list>

#include "platform/vst3/base.h"

namespace Steinberg {

class RefCount
{
public:
  explicit RefCount(uint32 initial) : mCount(initial) {}

  // Both answer the new count.
  uint32 add() { return mCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32 sub() { return mCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  // sub, and deletes self (through its own destructor) when no reference is left.
  template <typename T>
  uint32 release(T* self)
  {
    const uint32 left = sub();
    if (left == 0)
      delete self;
    return left;
  }
  uint32 count() const { return mCount.load(std::memory_order_relaxed); }

  RefCount(const RefCount&) = delete;
  RefCount& operator=(const RefCount&) = delete;

private:
  std::atomic<uint32> mCount;
};

// One interface an object answers: its identifier and the pointer answered for it (the
// object seen as that interface). A null object stands for an interface not offered now.
struct InterfaceEntry
{
  const char* iid;
  FUnknown* object;
};
using InterfaceList = std::initializer_list<InterfaceEntry>;

// The object of the first entry whose identifier equals iid and whose object is not null;
// null when there is none.
inline FUnknown* findInterface(InterfaceList list, const TUID iid)
{
  for (const InterfaceEntry& e : list)
    if (e.object != nullptr && iidEqual(iid, e.iid))
      return e.object;
  return nullptr;
}

// queryInterface answered from list: kInvalidArgument for a null obj; for an entry that
// matches (see findInterface), one reference added through its object, the object in *obj
// and kResultOk; otherwise null in *obj and kNoInterface.
inline tresult queryInterfaceIn(InterfaceList list, const TUID iid, void** obj)
{
  if (obj == nullptr)
    return kInvalidArgument;
  FUnknown* found = findInterface(list, iid);
  if (found == nullptr)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  found->addRef();
  *obj = found;
  return kResultOk;
}

}  // namespace Steinberg
