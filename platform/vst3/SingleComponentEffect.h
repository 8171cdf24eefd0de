#pragma once
// The base of an effect that is component, audio processor and edit controller in one
// object. Every VST 3 method is virtual with a plain default answer; the plug-in framework
// overrides what it implements. The object offers FUnknown, IPluginBase, IComponent,
// IAudioProcessor, IEditController, IEditController2 and IProcessContextRequirements.
//
// IComponent and IEditController both have setState(IBStream*) and getState(IBStream*), with
// the same signatures, and they mean different things: the component's state and the edit
// controller's state. One C++ override would serve both table slots, so neither name is
// overridden here: the component's slots call setProcessorState / getProcessorState and the
// controller's call setEditorState / getEditorState. Override those.
//
// A derived class that offers more interfaces overrides queryInterface, answers its own and
// passes every other identifier to SingleComponentEffect::queryInterface.
//
// Reference count: starts at 1 (the creator's); queryInterface adds one only on success; the
// last release deletes the object through the virtual destructor.
//
// Threads, as the host calls them: "main" is the host's main (UI) thread; "audio" is its
// audio thread. Calls on the main thread come one at a time.

#include <atomic>

#include "platform/vst3/FUnknownImpl.h"
#include "platform/vst3/controller.h"
#include "platform/vst3/processor.h"

namespace Steinberg {
namespace Vst {

namespace detail {

// IComponent with its state calls under names of their own.
class ComponentStateSlots : public IComponent
{
public:
  virtual tresult PLUGIN_API setProcessorState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getProcessorState(IBStream* state) = 0;
  tresult PLUGIN_API setState(IBStream* state) final { return setProcessorState(state); }
  tresult PLUGIN_API getState(IBStream* state) final { return getProcessorState(state); }
};

// IEditController with its state calls under names of their own.
class ControllerStateSlots : public IEditController
{
public:
  virtual tresult PLUGIN_API setEditorState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getEditorState(IBStream* state) = 0;
  tresult PLUGIN_API setState(IBStream* state) final { return setEditorState(state); }
  tresult PLUGIN_API getState(IBStream* state) final { return getEditorState(state); }
};

}  // namespace detail

class SingleComponentEffect : public detail::ComponentStateSlots,
                              public IAudioProcessor,
                              public detail::ControllerStateSlots,
                              public IEditController2,
                              public IProcessContextRequirements
{
public:
  SingleComponentEffect();
  // Releases the host context and the component handler if the host never terminated.
  virtual ~SingleComponentEffect();

  // The context given to initialize (no reference for the caller), or null. Main thread.
  FUnknown* getHostContext() const { return mHostContext; }
  // The handler given to setComponentHandler (no reference for the caller), or null. Main.
  IComponentHandler* getComponentHandler() const { return mComponentHandler; }
  // The set-up last accepted by setupProcessing (all zero before).
  const ProcessSetup& getProcessSetup() const { return mProcessSetup; }

  // ---- FUnknown (any thread)
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // ---- IPluginBase
  // Main, once after creation: keeps context with a reference; a second call answers
  // kResultFalse.
  tresult PLUGIN_API initialize(FUnknown* context) override;
  // Main, once before the last release: releases the host context and the component
  // handler.
  tresult PLUGIN_API terminate() override;

  // ---- IComponent
  // Main: kNotImplemented, there is no separate controller class.
  tresult PLUGIN_API getControllerClassId(TUID classId) override;
  // Main, before setActive: kResultOk.
  tresult PLUGIN_API setIoMode(IoMode mode) override;
  // Main: 0 buses.
  int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
  // Main: kInvalidArgument (no such bus).
  tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                BusInfo& bus) override;
  // Main: kNotImplemented.
  tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
  // Main, while inactive: kInvalidArgument (no such bus).
  tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index,
                                 TBool state) override;
  // Main, after setupProcessing: kResultOk.
  tresult PLUGIN_API setActive(TBool state) override;
  // IComponent::setState / getState. Main: kNotImplemented.
  tresult PLUGIN_API setProcessorState(IBStream* state) override;
  tresult PLUGIN_API getProcessorState(IBStream* state) override;

  // ---- IAudioProcessor
  // Main, while inactive: kResultOk only for no buses at all, else kResultFalse.
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                        SpeakerArrangement* outputs, int32 numOuts) override;
  // Main: kInvalidArgument (no such bus).
  tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index,
                                       SpeakerArrangement& arr) override;
  // Main: kResultTrue for kSample32, kResultFalse otherwise.
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  // Main: 0.
  uint32 PLUGIN_API getLatencySamples() override;
  // Main, while inactive: keeps the set-up and answers kResultOk when canProcessSampleSize
  // accepts its sample size, else kResultFalse.
  tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override;
  // Audio or main, while active: kResultOk.
  tresult PLUGIN_API setProcessing(TBool state) override;
  // Audio, while processing: kNotImplemented.
  tresult PLUGIN_API process(ProcessData& data) override;
  // Main: kNoTail.
  uint32 PLUGIN_API getTailSamples() override;

  // ---- IProcessContextRequirements
  // Main, before setActive: 0 (no transport information needed).
  uint32 PLUGIN_API getProcessContextRequirements() override;

  // ---- IEditController
  // Main: kNotImplemented.
  tresult PLUGIN_API setComponentState(IBStream* state) override;
  // IEditController::setState / getState. Main: kNotImplemented.
  tresult PLUGIN_API setEditorState(IBStream* state) override;
  tresult PLUGIN_API getEditorState(IBStream* state) override;
  // Main: 0 parameters; queries about a parameter answer kResultFalse, conversions give
  // their input back, getParamNormalized gives 0.
  int32 PLUGIN_API getParameterCount() override;
  tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                           String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                           ParamValue& valueNormalized) override;
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  // Main: keeps handler with a reference (null clears it), releasing the previous one.
  tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;
  // Main: null (no editor).
  IPlugView* PLUGIN_API createView(FIDString name) override;

  // ---- IEditController2 (main)
  // kResultFalse: the knob mode is the editor's own.
  tresult PLUGIN_API setKnobMode(KnobMode mode) override;
  // kResultFalse: no help and no about box.
  tresult PLUGIN_API openHelp(TBool onlyCheck) override;
  tresult PLUGIN_API openAboutBox(TBool onlyCheck) override;

  SingleComponentEffect(const SingleComponentEffect&) = delete;
  SingleComponentEffect& operator=(const SingleComponentEffect&) = delete;

private:
  RefCount mRefCount{1};
  bool mInitialized = false;
  FUnknown* mHostContext = nullptr;
  IComponentHandler* mComponentHandler = nullptr;
  ProcessSetup mProcessSetup{};
};

}  // namespace Vst
}  // namespace Steinberg
