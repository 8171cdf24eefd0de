// A processing block allocates nothing: every allocation function is counted while the
// test host is inside the plug-in's process call (the bundle resolves operator new and, in
// builds without a sanitizer, malloc to the counting versions of this executable).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/chain/ChainHost.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

inline void Count()
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t size)
{
  Count();
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
  Count();
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
    return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size)
{
  return Allocate(size);
}
void* operator new[](std::size_t size)
{
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  try
  {
    return Allocate(size);
  }
  catch (...)
  {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  try
  {
    return Allocate(size);
  }
  catch (...)
  {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t a)
{
  return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
  return AllocateAligned(size, a);
}
void operator delete(void* p) noexcept
{
  std::free(p);
}
void operator delete[](void* p) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
  std::free(p);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The C allocation functions too (sanitizers bring their own and must keep them).
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size)
{
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size)
{
  Count();
  return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t align, std::size_t size)
{
  Count();
  return __libc_memalign(align, size);
}
}
#define DREMOLIN_COUNTS_MALLOC 1
#endif

namespace {

using chaintest::HostedChain;

TEST(ChainAllocation, CountingSeesTheBundlesAllocations)
{
  // A processing set-up with a new block size makes the framework inside the bundle resize
  // its scratch buffers: the counters must see that.
  HostedChain host(44100.0, true, 2, 512);
  ASSERT_TRUE(host.ok()) << host.error();
  host.plugin().setProcessing(false);
  host.plugin().setActive(false);
  Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample64, 4096,
                                     44100.0};
  gAllocations = 0;
  gCounting = true;
  const auto result = host.plugin().processor()->setupProcessing(setup);
  gCounting = false;
  EXPECT_EQ(result, Steinberg::kResultOk);
  EXPECT_GE(gAllocations.load(), 1);
}

TEST(ChainAllocation, ProcessingAllocatesNothing)
{
  for (bool use64 : {true, false})
    for (double factor : {0.0, 1.0})
    {
      HostedChain host(44100.0, use64, 2, 512);
      ASSERT_TRUE(host.ok()) << host.error();
      const auto voice = chaintest::Voice(512 * 40, 44100.0, 0.6, 31);
      std::vector<double> outL(512), outR(512);
      long allocations = 0;
      for (int b = 0; b < 40; ++b)
      {
        // Parameter changes in some blocks (queued by the host before the call), the
        // plug-in's own bypass on for a while.
        if (b % 10 == 0)
          host.Set({b % 20 ? 1.0 : 0.5, 0.5, 0.75, b == 20 ? 1.0 : 0.0, factor});
        std::vector<double> inL(voice.begin() + b * 512, voice.begin() + (b + 1) * 512);
        double* in[2] = {inL.data(), inL.data()};
        double* out[2] = {outL.data(), outR.data()};
        gAllocations = 0;
        gCounting = true;
        const bool ok = host.Block(in, out, 512);
        gCounting = false;
        ASSERT_TRUE(ok);
        allocations += gAllocations.load();
      }
      EXPECT_EQ(allocations, 0) << (use64 ? "64-bit" : "32-bit") << ", factor "
                                << (factor ? 16 : 4);
    }
#ifndef DREMOLIN_COUNTS_MALLOC
  std::printf("[ note ] malloc is not counted in this build (sanitizer)\n");
#endif
}

}  // namespace
