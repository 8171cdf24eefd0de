/*
 * Creates one plug-in instance from a loaded module and drives it as a host does. init builds the
 * component, its processor and, where there is one, the controller; start then settles the
 * channels before setup and activation, and stop ends processing and deactivates. Parameter edits
 * wait in mPending until a process or flush call without its own list delivers them, and values
 * the plug-in puts out go to mHandler. setupProcessing must succeed before process, since it sets
 * the buffers and the block limit that processBlock relies on.
 */
#include "tools/vst3host/Plugin.h"

#include <algorithm>

#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Strings.h"

namespace vst3host {

namespace {

std::string resultText(tresult r)
{
  switch (r)
  {
    case kNoInterface: return "kNoInterface";
    case kResultOk: return "kResultOk";
    case kResultFalse: return "kResultFalse";
    case kInvalidArgument: return "kInvalidArgument";
    case kNotImplemented: return "kNotImplemented";
    case kInternalError: return "kInternalError";
    case kNotInitialized: return "kNotInitialized";
    case kOutOfMemory: return "kOutOfMemory";
    default: return std::to_string(r);
  }
}

// Maps a channel count to a speaker mask: 3 channels set bits 0 to 2, which is 7. The limit of 64
// keeps the shift inside the 64-bit mask, and a negative count gives 0.
Vst::SpeakerArrangement arrangementFor(int32 channels)
{
  switch (channels)
  {
    case 0: return Vst::SpeakerArr::kEmpty;
    case 1: return Vst::SpeakerArr::kMono;
    case 2: return Vst::SpeakerArr::kStereo;
    default:
    {
      // Beyond stereo: the first speakers in bit order.
      Vst::SpeakerArrangement a = 0;
      for (int32 i = 0; i < channels && i < 64; ++i)
        a |= Vst::SpeakerArrangement(1) << i;
      return a;
    }
  }
}

}  // namespace

std::unique_ptr<Plugin> Plugin::create(std::shared_ptr<Module> module, int classIndex,
                                       std::string& error)
{
  std::unique_ptr<Plugin> p(new Plugin());
  if (!p->init(std::move(module), classIndex, error))
    return nullptr;
  return p;
}

std::unique_ptr<Plugin> Plugin::createEffect(std::shared_ptr<Module> module, std::string& error)
{
  if (!module)
  {
    error = "no module";
    return nullptr;
  }
  const int index = module->findClassByCategory(Vst::kVstAudioEffectClass);
  if (index < 0)
  {
    error = "the factory has no class of category \"Audio Module Class\"";
    return nullptr;
  }
  return create(std::move(module), index, error);
}

bool Plugin::init(std::shared_ptr<Module> module, int classIndex, std::string& error)
{
  // Stored first, so the library stays loaded for as long as this object holds pointers into it.
  mModule = std::move(module);
  if (!mModule)
  {
    error = "no module";
    return false;
  }
  const auto& classes = mModule->classes();
  // Matched on the record's own index, not its position: the module leaves out classes it could
  // not read, so the two can differ.
  auto it = std::find_if(classes.begin(), classes.end(),
                         [classIndex](const ClassRecord& c) { return c.index == classIndex; });
  if (it == classes.end())
  {
    error = "no class with index " + std::to_string(classIndex);
    return false;
  }
  mClass = *it;
  FUnknown* hostContext = static_cast<Vst::IHostApplication*>(&mModule->hostApplication());

  void* obj = nullptr;
  tresult r = mModule->factory()->createInstance(mClass.info.cid, Vst::IComponent::iid, &obj);
  if (r != kResultOk || obj == nullptr)
  {
    error = "createInstance(IComponent) answered " + resultText(r);
    return false;
  }
  mComponent = static_cast<Vst::IComponent*>(obj);
  r = mComponent->initialize(hostContext);
  if (r != kResultOk)
  {
    error = "IComponent::initialize answered " + resultText(r);
    // Released and cleared here because the destructor calls terminate on any component it finds,
    // and this one did not initialize.
    mComponent->release();
    mComponent = nullptr;
    return false;
  }
  mProcessor = queryInterfaceOf<Vst::IAudioProcessor>(mComponent);
  if (mProcessor == nullptr)
  {
    error = "the component offers no IAudioProcessor";
    return false;
  }

  // A component that also offers IEditController is one object behind two interfaces. mSingle
  // records this, so that it is initialized and terminated once, and is neither connected to
  // itself nor handed its own state below.
  mController = queryInterfaceOf<Vst::IEditController>(mComponent);
  mSingle = mController != nullptr;
  if (!mSingle)
  {
    TUID controllerId;
    std::memset(controllerId, 0, sizeof(controllerId));
    // Having no controller class, or one that cannot be created, is not an error: mController
    // stays null and the parameter methods have fallbacks for that. A controller that fails to
    // initialize does end init, and the destructor then releases it without terminate.
    if (mComponent->getControllerClassId(controllerId) == kResultOk)
    {
      obj = nullptr;
      r = mModule->factory()->createInstance(controllerId, Vst::IEditController::iid, &obj);
      if (r == kResultOk && obj != nullptr)
      {
        mController = static_cast<Vst::IEditController*>(obj);
        r = mController->initialize(hostContext);
        if (r != kResultOk)
        {
          error = "IEditController::initialize answered " + resultText(r);
          return false;
        }
        mControllerInitialized = true;
      }
    }
  }

  if (mController && !mSingle)
  {
    mComponentPoint = queryInterfaceOf<Vst::IConnectionPoint>(mComponent);
    mControllerPoint = queryInterfaceOf<Vst::IConnectionPoint>(mController);
    // Each side is told of the other, since connect works in one direction only. mConnected makes
    // the destructor undo both calls.
    if (mComponentPoint && mControllerPoint)
    {
      mComponentPoint->connect(mControllerPoint);
      mControllerPoint->connect(mComponentPoint);
      mConnected = true;
    }
    // The controller starts from the component's state.
    MemoryStream s;
    if (mComponent->getState(&s) == kResultOk)
    {
      // getState leaves the position behind the bytes it wrote; without the rewind the controller
      // would start reading at the end.
      s.rewind();
      mController->setComponentState(&s);
    }
  }
  if (mController)
  {
    mController->setComponentHandler(&mHandler);
    mHandler.watch(mController);
  }
  return true;
}

// Takes the instance down while each part it needs still exists: processing stops first, the
// connection is undone while both points are held, and the handler is detached before the
// controller terminates. References go only after both terminate calls. The null and flag tests
// let this also run on an object that init left half built.
Plugin::~Plugin()
{
  stop();
  if (mConnected)
  {
    mComponentPoint->disconnect(mControllerPoint);
    mControllerPoint->disconnect(mComponentPoint);
  }
  if (mComponentPoint)
    mComponentPoint->release();
  if (mControllerPoint)
    mControllerPoint->release();
  mHandler.watch(nullptr);
  if (mController)
    mController->setComponentHandler(nullptr);
  if (!mSingle && mController && mControllerInitialized)
    mController->terminate();
  if (mComponent)
    mComponent->terminate();
  if (mController)
    mController->release();
  if (mProcessor)
    mProcessor->release();
  if (mComponent)
    mComponent->release();
}

// ---- buses

std::vector<BusDescription> Plugin::buses(Vst::MediaType type, Vst::BusDirection dir) const
{
  std::vector<BusDescription> out;
  const int32 n = mComponent->getBusCount(type, dir);
  for (int32 i = 0; i < n; ++i)
  {
    BusDescription b;
    if (mComponent->getBusInfo(type, dir, i, b.info) != kResultOk)
      continue;
    b.name = toUtf8(b.info.name, 128);
    b.channels = b.info.channelCount;
    // The channel count follows the current arrangement when the processor gives one; otherwise
    // the count in the bus info stands.
    if (type == Vst::kAudio && mProcessor->getBusArrangement(dir, i, b.arrangement) == kResultOk)
      b.channels = Vst::SpeakerArr::getChannelCount(b.arrangement);
    out.push_back(b);
  }
  return out;
}

tresult Plugin::setMainChannels(int32 inChannels, int32 outChannels)
{
  // setBusArrangements takes the whole layout at once, so the other buses are sent with the
  // arrangement they have now. Only the first main bus of each direction changes: with a stereo
  // main and a mono auxiliary input, asking for 1 in sends {mono, mono}.
  std::vector<Vst::SpeakerArrangement> ins, outs;
  bool mainInSeen = false, mainOutSeen = false;
  for (const BusDescription& b : buses(Vst::kAudio, Vst::kInput))
  {
    const bool main = b.info.busType == Vst::kMain && !mainInSeen;
    mainInSeen = mainInSeen || main;
    ins.push_back(main ? arrangementFor(inChannels) : b.arrangement);
  }
  for (const BusDescription& b : buses(Vst::kAudio, Vst::kOutput))
  {
    const bool main = b.info.busType == Vst::kMain && !mainOutSeen;
    mainOutSeen = mainOutSeen || main;
    outs.push_back(main ? arrangementFor(outChannels) : b.arrangement);
  }
  return mProcessor->setBusArrangements(
      ins.empty() ? nullptr : ins.data(), static_cast<int32>(ins.size()),
      outs.empty() ? nullptr : outs.data(), static_cast<int32>(outs.size()));
}

int32 Plugin::mainInputChannels() const
{
  for (const BusDescription& b : buses(Vst::kAudio, Vst::kInput))
    if (b.info.busType == Vst::kMain)
      return b.channels;
  return 0;
}

int32 Plugin::mainOutputChannels() const
{
  for (const BusDescription& b : buses(Vst::kAudio, Vst::kOutput))
    if (b.info.busType == Vst::kMain)
      return b.channels;
  return 0;
}

tresult Plugin::activateMainBuses(bool on)
{
  // The first refusal becomes the answer, but the other direction is still tried. A direction
  // without a main bus counts as success.
  tresult first = kResultOk;
  for (Vst::BusDirection dir : {Vst::kInput, Vst::kOutput})
  {
    const auto list = buses(Vst::kAudio, dir);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
      if (list[i].info.busType != Vst::kMain)
        continue;
      const tresult r = mComponent->activateBus(Vst::kAudio, dir, static_cast<int32>(i), on);
      if (r != kResultOk && first == kResultOk)
        first = r;
      break;
    }
  }
  return first;
}

// ---- lifecycle

tresult Plugin::setupProcessing(double sampleRate, int32 maxBlock, bool use64, int32 processMode)
{
  Vst::ProcessSetup setup{};
  setup.processMode = processMode;
  setup.symbolicSampleSize = use64 ? Vst::kSample64 : Vst::kSample32;
  setup.maxSamplesPerBlock = maxBlock;
  setup.sampleRate = sampleRate;
  const tresult r = mProcessor->setupProcessing(setup);
  // A refusal leaves the former setup, buffers and time position in place. mSetup is stored before
  // prepareBuffers, which takes the block size from it.
  if (r == kResultOk)
  {
    mSetup = setup;
    prepareBuffers();
    mContext = Vst::ProcessContext{};
    mContext.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                     Vst::ProcessContext::kTimeSigValid |
                     Vst::ProcessContext::kProjectTimeMusicValid |
                     Vst::ProcessContext::kBarPositionValid | Vst::ProcessContext::kContTimeValid;
    mContext.sampleRate = sampleRate;
    mContext.tempo = 120.0;
    mContext.timeSigNumerator = 4;
    mContext.timeSigDenominator = 4;
  }
  return r;
}

tresult Plugin::setActive(bool on)
{
  const tresult r = mComponent->setActive(on);
  if (r == kResultOk)
    mActive = on;
  else if (!on)
    mActive = false;  // the host goes on as if it were inactive
  return r;
}

tresult Plugin::setProcessing(bool on)
{
  const tresult r = mProcessor->setProcessing(on);
  mProcessing = on;  // hosts go on whatever the answer (kNotImplemented is common)
  return r;
}

bool Plugin::start(const StartOptions& o, std::string& error)
{
  // The layout comes first because setupProcessing sizes the buffers from it, and activation
  // follows setup as VST 3 requires. The counts are read back and decide alone: a plug-in that
  // refuses the call but already has the wanted channels passes.
  tresult r = setMainChannels(o.channels, o.channels);
  if (mainInputChannels() != o.channels || mainOutputChannels() != o.channels)
  {
    error = "the plug-in did not take " + std::to_string(o.channels) +
            " channels (setBusArrangements answered " + resultText(r) + ", it has " +
            std::to_string(mainInputChannels()) + " in, " + std::to_string(mainOutputChannels()) +
            " out)";
    return false;
  }
  r = activateMainBuses(true);
  if (r != kResultOk)
  {
    error = "activateBus answered " + resultText(r);
    return false;
  }
  if (o.use64 && mProcessor->canProcessSampleSize(Vst::kSample64) != kResultTrue)
  {
    error = "the plug-in cannot process 64-bit samples";
    return false;
  }
  r = setupProcessing(o.sampleRate, o.maxBlock, o.use64, o.processMode);
  if (r != kResultOk)
  {
    error = "setupProcessing answered " + resultText(r);
    return false;
  }
  r = setActive(true);
  if (r != kResultOk)
  {
    error = "setActive(true) answered " + resultText(r);
    return false;
  }
  r = setProcessing(true);
  // Not fatal: start still answers true with the message left in error, so callers must go by the
  // return value and not by whether error is empty.
  if (r != kResultOk && r != kNotImplemented)
    error = "setProcessing(true) answered " + resultText(r);
  return true;
}

// Processing ends before deactivation, the reverse of start. The flags make a second call, or one
// on an instance that was not started, do nothing.
void Plugin::stop()
{
  if (mProcessing)
    setProcessing(false);
  if (mActive)
    setActive(false);
}

// ---- processing

void Plugin::prepareBuffers()
{
  // Scratch is counted in doubles for the largest block, so the same memory also has room for
  // float samples. Main buses get it too, for the zero-frame flush. The layout is read once here,
  // so a changed arrangement reaches the buffers only through another setupProcessing.
  auto build = [this](Vst::BusDirection dir, std::vector<BusBuffers>& out,
                      std::vector<Vst::AudioBusBuffers>& raw) {
    out.clear();
    bool mainSeen = false;
    for (const BusDescription& b : buses(Vst::kAudio, dir))
    {
      BusBuffers bb;
      bb.channels = b.channels;
      bb.main = b.info.busType == Vst::kMain && !mainSeen;
      mainSeen = mainSeen || bb.main;
      bb.scratch.assign(
          static_cast<std::size_t>(std::max(0, b.channels)),
          std::vector<double>(static_cast<std::size_t>(std::max(1, mSetup.maxSamplesPerBlock))));
      bb.ptr32.assign(bb.scratch.size(), nullptr);
      bb.ptr64.assign(bb.scratch.size(), nullptr);
      out.push_back(std::move(bb));
    }
    raw.assign(out.size(), Vst::AudioBusBuffers{});
  };
  build(Vst::kInput, mIn, mInBuses);
  build(Vst::kOutput, mOut, mOutBuses);
}

void Plugin::fillData(Vst::ProcessData& data, int32 frames, Vst::IParameterChanges* changes)
{
  data.processMode = mSetup.processMode;
  data.symbolicSampleSize = mSetup.symbolicSampleSize;
  data.numSamples = frames;
  data.numInputs = static_cast<int32>(mInBuses.size());
  data.numOutputs = static_cast<int32>(mOutBuses.size());
  data.inputs = mInBuses.empty() ? nullptr : mInBuses.data();
  data.outputs = mOutBuses.empty() ? nullptr : mOutBuses.data();
  data.inputParameterChanges = changes ? changes : &mPending;
  data.outputParameterChanges = &mOutputChanges;
  data.inputEvents = &mInputEvents;
  data.outputEvents = &mOutputEvents;
  data.processContext = &mContext;
}

void Plugin::advanceContext(int32 frames)
{
  mContext.projectTimeSamples += frames;
  mContext.continousTimeSamples += frames;
  if (mContext.sampleRate > 0)
  {
    // At 48000 Hz and tempo 120, 120000 samples are 2.5 s and so 2.5 * 120 / 60 = 5.0 quarter
    // notes; the bar starts at the multiple of 4 below, 4.0. Working from the running total keeps
    // rounding errors from adding up over blocks.
    mContext.projectTimeMusic =
        double(mContext.projectTimeSamples) / mContext.sampleRate * mContext.tempo / 60.0;
    mContext.barPositionMusic = 4.0 * double(static_cast<int64>(mContext.projectTimeMusic / 4.0));
  }
}

template <typename Sample>
tresult Plugin::processBlock(Sample* const* in, Sample* const* out, int32 frames,
                             Vst::IParameterChanges* changes, bool is64)
{
  if ((mSetup.symbolicSampleSize == Vst::kSample64) != is64 || frames < 0 ||
      frames > mSetup.maxSamplesPerBlock)
    return kInvalidArgument;
  auto bind = [&](std::vector<BusBuffers>& list, std::vector<Vst::AudioBusBuffers>& raw,
                  Sample* const* user, bool input) -> bool {
    for (std::size_t b = 0; b < list.size(); ++b)
    {
      BusBuffers& bb = list[b];
      for (int32 c = 0; c < bb.channels; ++c)
      {
        auto& s = bb.scratch[static_cast<std::size_t>(c)];
        Sample* p;
        // The main bus works directly on the caller's memory and the other buses on scratch. Input
        // scratch is cleared for each block, so those inputs are silent whatever was written there
        // before.
        if (bb.main)
        {
          if (user == nullptr || user[c] == nullptr)
            return false;
          p = user[c];
        }
        else
        {
          if (input)
            std::fill(s.begin(), s.end(), 0.0);
          p = reinterpret_cast<Sample*>(s.data());
        }
        if (is64)
          bb.ptr64[static_cast<std::size_t>(c)] = reinterpret_cast<double*>(p);
        else
          bb.ptr32[static_cast<std::size_t>(c)] = reinterpret_cast<float*>(p);
      }
      raw[b].numChannels = bb.channels;
      raw[b].silenceFlags = 0;
      if (is64)
        raw[b].channelBuffers64 = bb.ptr64.empty() ? nullptr : bb.ptr64.data();
      else
        raw[b].channelBuffers32 = bb.ptr32.empty() ? nullptr : bb.ptr32.data();
    }
    return true;
  };
  // A missing channel pointer ends the call before the plug-in runs, so pending edits and the time
  // position stay as they were.
  if (!bind(mIn, mInBuses, in, true) || !bind(mOut, mOutBuses, out, false))
    return kInvalidArgument;
  Vst::ProcessData data{};
  fillData(data, frames, changes);
  // Emptied before the call, so noteOutputChanges sees this block's values only. The context
  // advances after the call, because the plug-in must see the position of the block's first frame.
  mOutputChanges.clear();
  const tresult r = mProcessor->process(data);
  noteOutputChanges();
  advanceContext(frames);
  // Pending edits are dropped whatever process answered. A caller's own list replaces them instead
  // of merging, so in that case they were not delivered and wait for a later call.
  if (changes == nullptr)
    mPending.clear();
  return r;
}

tresult Plugin::process(float* const* in, float* const* out, int32 frames,
                        Vst::IParameterChanges* changes)
{
  return processBlock<float>(in, out, frames, changes, false);
}

tresult Plugin::process(double* const* in, double* const* out, int32 frames,
                        Vst::IParameterChanges* changes)
{
  return processBlock<double>(in, out, frames, changes, true);
}

// Delivers parameter changes without audio, in the form kind selects: real pointers with zero
// frames, no buses at all, or buses without channels. The first form goes through process and its
// checks; the other two fill the data here and repeat the steps around the call, except for
// advancing the time, as no frames pass.
tresult Plugin::flush(Flush kind, Vst::IParameterChanges* changes)
{
  Vst::ProcessData data{};
  tresult r;
  if (kind == Flush::kZeroFrames)
  {
    // Every bus, the main ones included, on silent scratch memory.
    std::vector<double*> in64, out64;
    std::vector<float*> in32, out32;
    auto userPtrs = [](std::vector<BusBuffers>& list, std::vector<double*>& p64,
                       std::vector<float*>& p32) {
      // Collects the main bus's channel pointers in channel order, as a caller would pass them. At
      // most one bus per direction is marked main, so entry c is its channel c.
      for (BusBuffers& bb : list)
        if (bb.main)
          for (auto& s : bb.scratch)
          {
            p64.push_back(s.data());
            p32.push_back(reinterpret_cast<float*>(s.data()));
          }
    };
    userPtrs(mIn, in64, in32);
    userPtrs(mOut, out64, out32);
    if (mSetup.symbolicSampleSize == Vst::kSample64)
      return process(in64.data(), out64.data(), 0, changes);
    return process(in32.data(), out32.data(), 0, changes);
  }
  fillData(data, 0, changes);
  if (kind == Flush::kNullBuffers)
  {
    data.numInputs = data.numOutputs = 0;
    data.inputs = data.outputs = nullptr;
  }
  else
  {
    // These are the shared bus records, not copies; the next processBlock sets their counts, flags
    // and pointers again.
    for (auto& b : mInBuses)
    {
      b.numChannels = 0;
      b.silenceFlags = 0;
      b.channelBuffers32 = nullptr;
    }
    for (auto& b : mOutBuses)
    {
      b.numChannels = 0;
      b.silenceFlags = 0;
      b.channelBuffers32 = nullptr;
    }
  }
  mOutputChanges.clear();
  r = mProcessor->process(data);
  noteOutputChanges();
  if (changes == nullptr)
    mPending.clear();
  return r;
}

// Hands the caller's data on as it is: pending edits are neither delivered nor cleared, output
// changes are not noted and the time does not advance.
tresult Plugin::processData(Vst::ProcessData& data)
{
  return mProcessor->process(data);
}

// ---- parameters

std::vector<Parameter> Plugin::parameters() const
{
  std::vector<Parameter> out;
  if (mController == nullptr)
    return out;
  const int32 n = mController->getParameterCount();
  // A parameter whose info cannot be read is skipped, so a position in the result can differ from
  // the controller's index.
  for (int32 i = 0; i < n; ++i)
  {
    Parameter p;
    if (mController->getParameterInfo(i, p.info) != kResultOk)
      continue;
    p.title = toUtf8(p.info.title, 128);
    p.shortTitle = toUtf8(p.info.shortTitle, 128);
    p.units = toUtf8(p.info.units, 128);
    out.push_back(p);
  }
  return out;
}

bool Plugin::findParameter(const std::string& title, Parameter& out) const
{
  for (const Parameter& p : parameters())
    if (p.title == title)
    {
      out = p;
      return true;
    }
  return false;
}

std::string Plugin::valueText(Vst::ParamID id, double normalized, tresult* result) const
{
  Vst::String128 text;
  std::memset(text, 0, sizeof(text));
  const tresult r =
      mController ? mController->getParamStringByValue(id, normalized, text) : kNotImplemented;
  if (result)
    *result = r;
  return r == kResultOk ? toUtf8(text, 128) : std::string();
}

bool Plugin::valueFromText(Vst::ParamID id, const std::string& text, double& normalized) const
{
  if (mController == nullptr)
    return false;
  Vst::String128 buf;
  utf8ToField(buf, 128, text.c_str());
  return mController->getParamValueByString(id, buf, normalized) == kResultOk;
}

double Plugin::toPlain(Vst::ParamID id, double normalized) const
{
  return mController ? mController->normalizedParamToPlain(id, normalized) : normalized;
}

double Plugin::toNormalized(Vst::ParamID id, double plain) const
{
  return mController ? mController->plainParamToNormalized(id, plain) : plain;
}

double Plugin::getNormalized(Vst::ParamID id) const
{
  return mController ? mController->getParamNormalized(id) : 0.0;
}

tresult Plugin::setParameter(Vst::ParamID id, double normalized)
{
  // The edit goes two ways, because telling the controller does not reach the processor, which
  // gets it from mPending at offset 0. It is queued even if the controller refuses. Setting one id
  // to 0.2 and then 0.7 before a block leaves a single point of 0.7, since addPoint replaces a
  // value at the same offset.
  const tresult r = mController ? mController->setParamNormalized(id, normalized) : kNotImplemented;
  mPending.add(id, 0, normalized);
  mHandler.note(id, normalized);
  return r;
}

void Plugin::noteOutputChanges()
{
  for (int32 i = 0; i < mOutputChanges.getParameterCount(); ++i)
  {
    Vst::IParamValueQueue* q = mOutputChanges.getParameterData(i);
    int32 offset = 0;
    Vst::ParamValue value = 0.0;
    // Only the last point counts, as the value the parameter ends the block with; a queue without
    // points is passed over.
    if (q && q->getPointCount() > 0 &&
        q->getPoint(q->getPointCount() - 1, offset, value) == kResultOk)
      mHandler.note(q->getParameterId(), value);
  }
}

// ---- state

State Plugin::saveState()
{
  State st;
  MemoryStream a;
  st.componentResult = mComponent->getState(&a);
  // The bytes are kept even when getState fails, so componentResult must be looked at before they
  // are used; the controller's part works the same way.
  st.component = a.data();
  if (mController)
  {
    MemoryStream b;
    st.controllerResult = mController->getState(&b);
    st.controller = b.data();
  }
  return st;
}

LoadStateResult Plugin::loadState(const State& st)
{
  LoadStateResult r;
  // The component goes first, then the controller takes the component's state and last its own.
  // The second stream over the same bytes is needed because setState moves the position of the
  // first. A failure does not stop the later steps; each answer is kept separately.
  MemoryStream a(st.component);
  r.component = mComponent->setState(&a);
  if (mController)
  {
    MemoryStream a2(st.component);
    r.componentToController = mController->setComponentState(&a2);
    MemoryStream b(st.controller);
    r.controller = mController->setState(&b);
  }
  return r;
}

}  // namespace vst3host
