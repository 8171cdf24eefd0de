/*
 * Implements the processor and the controller of an effect in one object, as a base with neutral
 * answers: no buses, no parameters, no latency, no view and no audio processing. The state it
 * manages is the host context, the component handler, the processing setup and the initialized
 * flag. initialize takes the context and terminate gives back both context and handler, after
 * which the object can be initialized again. A derived class replaces the answers for what it
 * supports, and some belong together, such as bus count and bus info.
 */
#include "platform/vst3/SingleComponentEffect.h"

namespace Steinberg {
namespace Vst {

SingleComponentEffect::SingleComponentEffect() = default;

SingleComponentEffect::~SingleComponentEffect()
{
  // After terminate both pointers are null; these releases matter when the object is destroyed
  // without it.
  if (mComponentHandler)
    mComponentHandler->release();
  if (mHostContext)
    mHostContext->release();
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
  // FUnknown and IPluginBase are reached through the component, so that every query for
  // them answers the same pointer.
  IComponent* component = this;
  // Each cast selects the base whose address is answered, since one object has several interface
  // bases. All of them share one reference count.
  return queryInterfaceIn(
      {{FUnknown::iid, component},
       {IPluginBase::iid, component},
       {IComponent::iid, component},
       {IAudioProcessor::iid, static_cast<IAudioProcessor*>(this)},
       {IEditController::iid, static_cast<IEditController*>(this)},
       {IEditController2::iid, static_cast<IEditController2*>(this)},
       {IProcessContextRequirements::iid, static_cast<IProcessContextRequirements*>(this)}},
      iid, obj);
}

uint32 PLUGIN_API SingleComponentEffect::addRef()
{
  return mRefCount.add();
}

uint32 PLUGIN_API SingleComponentEffect::release()
{
  return mRefCount.release(this);
}

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  // A second initialize is refused before the context is touched, so its count is not raised twice
  // for one release in terminate.
  if (mInitialized)
    return kResultFalse;
  mInitialized = true;
  if (context)
    context->addRef();
  mHostContext = context;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  // Passing null releases the handler through the same path as a host call. The context pointer is
  // cleared below so that the destructor does not release it again.
  setComponentHandler(nullptr);
  if (mHostContext)
    mHostContext->release();
  mHostContext = nullptr;
  mInitialized = false;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode)
{
  return kResultOk;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType, BusDirection)
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType, BusDirection, int32, BusInfo&)
{
  return kInvalidArgument;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType, BusDirection, int32, TBool)
{
  return kInvalidArgument;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool)
{
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessorState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getProcessorState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement*, int32 numIns,
                                                             SpeakerArrangement*, int32 numOuts)
{
  // Matches the bus count of zero: 0 inputs and 0 outputs are accepted, 1 input and 0 outputs are
  // not.
  return (numIns == 0 && numOuts == 0) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection, int32,
                                                            SpeakerArrangement&)
{
  return kInvalidArgument;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples()
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
  // Asks canProcessSampleSize, so a class that overrides it to accept another sample size gets
  // that size accepted here too. A refused setup leaves the stored one unchanged.
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    return kResultFalse;
  mProcessSetup = setup;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool)
{
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::process(ProcessData&)
{
  return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getTailSamples()
{
  return kNoTail;
}

uint32 PLUGIN_API SingleComponentEffect::getProcessContextRequirements()
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::setComponentState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setEditorState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getEditorState(IBStream*)
{
  return kNotImplemented;
}

int32 PLUGIN_API SingleComponentEffect::getParameterCount()
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::getParameterInfo(int32, ParameterInfo&)
{
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getParamStringByValue(ParamID, ParamValue, String128)
{
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getParamValueByString(ParamID, TChar*, ParamValue&)
{
  return kResultFalse;
}

ParamValue PLUGIN_API SingleComponentEffect::normalizedParamToPlain(ParamID, ParamValue value)
{
  // Plain and normalized values are the same here, so 0.25 stays 0.25 both ways; override this
  // together with plainParamToNormalized to keep them inverse.
  return value;
}

ParamValue PLUGIN_API SingleComponentEffect::plainParamToNormalized(ParamID, ParamValue value)
{
  return value;
}

ParamValue PLUGIN_API SingleComponentEffect::getParamNormalized(ParamID)
{
  return 0.0;
}

tresult PLUGIN_API SingleComponentEffect::setParamNormalized(ParamID, ParamValue)
{
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setComponentHandler(IComponentHandler* handler)
{
  // The same handler again changes no count. Otherwise the new one gains a reference before the
  // old one loses its own, and null only drops the old one.
  if (handler == mComponentHandler)
    return kResultOk;
  if (handler)
    handler->addRef();
  if (mComponentHandler)
    mComponentHandler->release();
  mComponentHandler = handler;
  return kResultOk;
}

IPlugView* PLUGIN_API SingleComponentEffect::createView(FIDString)
{
  return nullptr;
}

tresult PLUGIN_API SingleComponentEffect::setKnobMode(KnobMode)
{
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::openHelp(TBool)
{
  return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::openAboutBox(TBool)
{
  return kResultFalse;
}

}  // namespace Vst
}  // namespace Steinberg
