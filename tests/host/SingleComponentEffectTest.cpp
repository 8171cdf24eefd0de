// SingleComponentEffect: interfaces, reference count, the two state slots, the host context
// and the handler.

#include <gtest/gtest.h>

#include "platform/vst3/SingleComponentEffect.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/MemoryStream.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Each state override notes its own name and returns its own number, so a test can tell from both
// which one a call reached. The destructor reports through a flag outside the object, which can
// still be read once the effect is gone.
class Effect : public SingleComponentEffect
{
public:
  explicit Effect(bool* destroyed = nullptr) : mDestroyed(destroyed) {}
  ~Effect() override
  {
    if (mDestroyed)
      *mDestroyed = true;
  }
  tresult PLUGIN_API setProcessorState(IBStream*) override
  {
    last = "setProcessorState";
    // The results 11 to 14 only have to differ from each other; seeing one at the caller shows
    // that the override's answer was passed on unchanged.
    return 11;
  }
  tresult PLUGIN_API getProcessorState(IBStream*) override
  {
    last = "getProcessorState";
    return 12;
  }
  tresult PLUGIN_API setEditorState(IBStream*) override
  {
    last = "setEditorState";
    return 13;
  }
  tresult PLUGIN_API getEditorState(IBStream*) override
  {
    last = "getEditorState";
    return 14;
  }
  std::string last;

private:
  // Not owned, and it must outlive the effect. Null means that nobody wants to know.
  bool* mDestroyed;
};

TEST(SingleComponentEffect, AnswersEveryInterfaceItOffersAndNothingElse)
{
  bool destroyed = false;
  auto* e = new Effect(&destroyed);
  struct Case
  {
    const char* name;
    const char* iid;
    // The address the cast gives for that interface. With several base classes these addresses can
    // differ within one object, so a query that returned a plain this pointer would fail some
    // rows.
    void* expected;
  };
  // The FUnknown row goes by way of IComponent, which settles which of the effect's FUnknown bases
  // stands for the object as a whole.
  const Case cases[] = {
      {"FUnknown", FUnknown::iid, static_cast<FUnknown*>(static_cast<IComponent*>(e))},
      {"IPluginBase", IPluginBase::iid, static_cast<IPluginBase*>(static_cast<IComponent*>(e))},
      {"IComponent", IComponent::iid, static_cast<IComponent*>(e)},
      {"IAudioProcessor", IAudioProcessor::iid, static_cast<IAudioProcessor*>(e)},
      {"IEditController", IEditController::iid, static_cast<IEditController*>(e)},
      {"IEditController2", IEditController2::iid, static_cast<IEditController2*>(e)},
      {"IProcessContextRequirements", IProcessContextRequirements::iid,
       static_cast<IProcessContextRequirements*>(e)},
  };
  for (const Case& c : cases)
  {
    void* obj = nullptr;
    ASSERT_EQ(kResultOk, e->queryInterface(c.iid, &obj)) << c.name;
    EXPECT_EQ(c.expected, obj) << c.name;
    // Through the interface just obtained, the same question gives the same answer.
    void* again = nullptr;
    ASSERT_EQ(kResultOk, static_cast<FUnknown*>(obj)->queryInterface(FUnknown::iid, &again));
    // Identity rule of COM-style interfaces: asking for FUnknown gives the same pointer whichever
    // interface is asked, so two pointers can be tested for belonging to one object.
    EXPECT_EQ(cases[0].expected, again) << c.name;
    // Each successful query added one reference; the creation reference remains.
    EXPECT_EQ(2u, e->release()) << c.name;
    // The two queries raised the count from 1 to 3, and the two releases bring it back to 1 for
    // the next row.
    EXPECT_EQ(1u, e->release()) << c.name;
  }
  for (const char* iid : {IUnitInfo::iid, IConnectionPoint::iid, IPlugView::iid, IBStream::iid})
  {
    // Starts non-null, so the check below proves that a refused query clears the caller's pointer.
    void* obj = e;
    EXPECT_EQ(kNoInterface, e->queryInterface(iid, &obj));
    EXPECT_EQ(nullptr, obj);
  }
  EXPECT_EQ(kInvalidArgument, e->queryInterface(IComponent::iid, nullptr));
  EXPECT_FALSE(destroyed);
  // Released through a different interface than the one that stands for the object: the count is
  // shared, and the destructor of Effect must still run.
  EXPECT_EQ(0u, static_cast<IEditController*>(e)->release());
  EXPECT_TRUE(destroyed);
}

TEST(SingleComponentEffect, ComponentAndControllerStateGoToTheirOwnOverrides)
{
  auto* e = new Effect();
  vst3host::MemoryStream s;
  // IComponent and IEditController declare setState and getState with the same signatures, so the
  // type of the pointer decides which of the two slots a call uses.
  IComponent* comp = e;
  IEditController* ctrl = e;
  EXPECT_EQ(11, comp->setState(&s));
  EXPECT_EQ("setProcessorState", e->last);
  EXPECT_EQ(12, comp->getState(&s));
  EXPECT_EQ("getProcessorState", e->last);
  EXPECT_EQ(13, ctrl->setState(&s));
  EXPECT_EQ("setEditorState", e->last);
  EXPECT_EQ(14, ctrl->getState(&s));
  EXPECT_EQ("getEditorState", e->last);
  e->release();
}

TEST(SingleComponentEffect, DefaultsAnswerAsAnEffectWithoutBusesOrParameters)
{
  auto* e = new SingleComponentEffect();
  IComponent* comp = e;
  IEditController* ctrl = e;
  IAudioProcessor* proc = e;
  vst3host::MemoryStream s;
  TUID cid = {};
  BusInfo bus{};
  ParameterInfo info{};
  ProcessSetup setup64{kRealtime, kSample64, 512, 48000.0};
  ProcessSetup setup32{kRealtime, kSample32, 512, 48000.0};
  struct Case
  {
    const char* name;
    tresult got, expected;
  };
  // The calls run while this table is being filled, from the top row to the bottom. The 64-bit
  // setup is therefore refused before the 32-bit one is accepted, and the loop below only compares
  // stored results.
  const Case cases[] = {
      {"getControllerClassId", comp->getControllerClassId(cid), kNotImplemented},
      {"component setState", comp->setState(&s), kNotImplemented},
      {"component getState", comp->getState(&s), kNotImplemented},
      {"controller setState", ctrl->setState(&s), kNotImplemented},
      {"controller getState", ctrl->getState(&s), kNotImplemented},
      {"setComponentState", ctrl->setComponentState(&s), kNotImplemented},
      {"getBusInfo", comp->getBusInfo(kAudio, kInput, 0, bus), kInvalidArgument},
      {"activateBus", comp->activateBus(kAudio, kInput, 0, true), kInvalidArgument},
      {"setIoMode", comp->setIoMode(kSimple), kResultOk},
      {"canProcessSampleSize 32", proc->canProcessSampleSize(kSample32), kResultTrue},
      {"canProcessSampleSize 64", proc->canProcessSampleSize(kSample64), kResultFalse},
      {"setupProcessing 64", proc->setupProcessing(setup64), kResultFalse},
      {"setupProcessing 32", proc->setupProcessing(setup32), kResultOk},
      {"getParameterInfo", ctrl->getParameterInfo(0, info), kResultFalse},
      {"setParamNormalized", ctrl->setParamNormalized(0, 0.5), kResultFalse},
      {"setKnobMode", e->setKnobMode(kLinearMode), kResultFalse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.got) << c.name;
  EXPECT_EQ(0, comp->getBusCount(kAudio, kInput));
  EXPECT_EQ(0, ctrl->getParameterCount());
  EXPECT_EQ(nullptr, ctrl->createView("editor"));
  EXPECT_EQ(0u, proc->getLatencySamples());
  // The setup kept is the 32-bit one that setupProcessing accepted in the table.
  EXPECT_EQ(kSample32, e->getProcessSetup().symbolicSampleSize);
  EXPECT_EQ(48000.0, e->getProcessSetup().sampleRate);
  e->release();
}

TEST(SingleComponentEffect, HoldsTheHostContextAndHandlerWithReferences)
{
  vst3host::HostApplication host;
  vst3host::ComponentHandler h1, h2;
  auto* e = new SingleComponentEffect();
  // Converted once by way of IHostApplication, so that the comparison with getHostContext uses the
  // same base of the host object.
  FUnknown* ctx = static_cast<IHostApplication*>(&host);
  ASSERT_EQ(kResultOk, e->initialize(ctx));
  EXPECT_EQ(ctx, e->getHostContext());
  EXPECT_EQ(1u, host.refCount());
  EXPECT_EQ(kResultFalse, e->initialize(ctx));  // only once
  // The refused second call must not take another reference, or terminate would leave one behind.
  EXPECT_EQ(1u, host.refCount());

  EXPECT_EQ(kResultOk, e->setComponentHandler(&h1));
  EXPECT_EQ(1u, h1.refCount());
  // Setting the handler it already holds must leave the count at 1; adding a reference without
  // dropping the old one would show 2.
  EXPECT_EQ(kResultOk, e->setComponentHandler(&h1));
  EXPECT_EQ(1u, h1.refCount());
  EXPECT_EQ(kResultOk, e->setComponentHandler(&h2));
  // Replacing the handler releases the old one and takes a reference on the new one.
  EXPECT_EQ(0u, h1.refCount());
  EXPECT_EQ(1u, h2.refCount());

  // Ends the hold on the handler as well as on the context, and leaves the effect ready for
  // another initialize, which is used below.
  ASSERT_EQ(kResultOk, e->terminate());
  EXPECT_EQ(0u, host.refCount());
  EXPECT_EQ(0u, h2.refCount());
  EXPECT_EQ(nullptr, e->getHostContext());
  EXPECT_EQ(nullptr, e->getComponentHandler());

  // A host that never terminates: the destructor lets go.
  ASSERT_EQ(kResultOk, e->initialize(ctx));
  e->setComponentHandler(&h1);
  // Without a terminate call the effect still holds the context and h1, so both counts below can
  // reach 0 only through its destruction.
  EXPECT_EQ(0u, e->release());
  EXPECT_EQ(0u, host.refCount());
  EXPECT_EQ(0u, h1.refCount());
}

}  // namespace
