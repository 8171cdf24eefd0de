// The plug-in's named host calls when memory runs out: initialize and createView answer as
// the other entry points do (a result code, a null view) and no exception reaches the host;
// the same calls work once memory is there again. Every operator new of the process (the
// bundle's too: this executable exports its own) fails while gFail is set. Runs against a
// private Xvfb, so that createView gets as far as making the view.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tools/vst3host/Module.h"
#include "tools/vst3host/Plugin.h"

namespace {

std::atomic<bool> gFail{false};

void* Allocate(std::size_t size)
{
  if (gFail.load(std::memory_order_relaxed))
    throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1))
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

namespace {

using namespace Steinberg;

// Runs call with every allocation failing.
template <typename Call>
auto WithoutMemory(Call call)
{
  gFail = true;
  auto result = call();
  gFail = false;
  return result;
}

TEST(HostCallsOutOfMemory, InitializeAnswersOutOfMemoryAndCanBeMadeAgain)
{
  std::string error;
  auto module = vst3host::Module::load(DREMOLIN_BUNDLE, error);
  ASSERT_TRUE(module) << error;
  ASSERT_FALSE(module->classes().empty());
  Vst::IComponent* component = nullptr;
  ASSERT_EQ(module->factory()->createInstance(module->classes()[0].info.cid, Vst::IComponent::iid,
                                              reinterpret_cast<void**>(&component)),
            kResultOk);
  FUnknown* context = static_cast<Vst::IHostApplication*>(&module->hostApplication());
  EXPECT_EQ(WithoutMemory([&] { return component->initialize(context); }), kOutOfMemory);
  EXPECT_EQ(component->initialize(context), kResultOk) << "the failed call left it uninitialised";
  Vst::IEditController* controller = queryInterfaceOf<Vst::IEditController>(component);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->getParameterCount(), 7);
  controller->release();
  EXPECT_EQ(component->terminate(), kResultOk);
  component->release();
}

TEST(HostCallsOutOfMemory, CreateViewAnswersNoViewAndMakesOneLater)
{
  std::string error;
  auto module = vst3host::Module::load(DREMOLIN_BUNDLE, error);
  ASSERT_TRUE(module) << error;
  auto plugin = vst3host::Plugin::createEffect(module, error);
  ASSERT_TRUE(plugin) << error;
  EXPECT_EQ(WithoutMemory([&] { return plugin->controller()->createView("editor"); }), nullptr);
  IPlugView* view = plugin->controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  view->release();
}

}  // namespace
