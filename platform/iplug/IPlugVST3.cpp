/*
 * Translates between VST 3 calls and IPlugBase: host parameter ids, normalised values, buses,
 * streams and audio buffers on one side, the plug-in's parameters, presets and processing on the
 * other. The host sees the preset choice and the bypass as two extra parameters ahead of the
 * plug-in's own, whose ids equal their indices. During process, queued changes are applied first
 * and audio runs afterwards, all under mMutex. When a preset or a state replaces values, a flag is
 * raised, and TellHostOfChangedValues later passes it to the host from a main-thread call.
 * initialize must run before the parameter list is available.
 */
#include "platform/iplug/IPlugVST3.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/igraphics/IGraphics.h"
#include "platform/vst3/CPluginFactory.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The usual arrangement for a channel count: mono, stereo, else the first n speakers.
SpeakerArrangement ArrangementFor(int nChannels)
{
  if (nChannels == 1)
    return SpeakerArr::kMono;
  if (nChannels == 2)
    return SpeakerArr::kStereo;
  return nChannels <= 0 ? SpeakerArr::kEmpty : ((SpeakerArrangement(1) << nChannels) - 1);
}

// Keeps the two outcomes apart: reaching the end of the stream early leaves ok true with fewer
// bytes, while a failed call clears ok but still counts what arrived before it.
struct StreamResult
{
  bool ok;    // no call reported failure
  int bytes;  // bytes moved
};

// Reads up to count bytes, calling the stream again after a short read, until it has them
// all, delivers nothing more or reports failure. A stream that succeeds without saying how
// much it read is taken to have read everything asked for.
StreamResult ReadUpTo(IBStream* stream, std::uint8_t* buffer, int count)
{
  StreamResult r{true, 0};
  while (r.bytes < count)
  {
    // The -1 marks "not filled in"; a stream that leaves it untouched is recognised below.
    int32 got = -1;
    if (stream->read(buffer + r.bytes, count - r.bytes, &got) != kResultOk)
    {
      r.ok = false;
      break;
    }
    if (got < 0)
      got = count - r.bytes;
    if (got == 0)
      break;
    // Capped so that a stream claiming more than was asked for cannot push the count past the
    // buffer.
    r.bytes += std::min<int>(got, count - r.bytes);
  }
  return r;
}

// Writes all count bytes; false when the stream refuses any of them.
bool WriteAll(IBStream* stream, const std::uint8_t* buffer, int count)
{
  int done = 0;
  while (done < count)
  {
    int32 put = -1;
    if (stream->write(const_cast<std::uint8_t*>(buffer + done), count - done, &put) != kResultOk)
      return false;
    if (put < 0)
      put = count - done;
    // Success with nothing written counts as refusal; otherwise the loop would repeat forever.
    if (put == 0)
      return false;
    done += std::min<int>(put, count - done);
  }
  return true;
}

void ToString128(String128 dst, const char* src)
{
  // 128 is the capacity of a String128 in UTF-16 units.
  utf8ToField(dst, 128, src);
}

// Trims blanks at both ends of a zero-terminated text in place.
char* Trim(char* s)
{
  // The result points into the same buffer, moved past the leading blanks, so it lives only as
  // long as that buffer.
  while (std::isspace(static_cast<unsigned char>(*s)))
    ++s;
  char* end = s + std::strlen(s);
  while (end > s && std::isspace(static_cast<unsigned char>(end[-1])))
    *--end = 0;
  return s;
}

// A whole decimal number, e.g. "1" or "0.0"; false for anything else.
bool ParseNumber(const char* s, double* value)
{
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // The number must reach the end of the text, so "1 on" is refused and callers trim first. The
  // finite check turns away "inf", "nan" and overflowing text such as "1e999".
  if (end == s || *end != 0 || !std::isfinite(v))
    return false;
  *value = v;
  return true;
}

}  // namespace

IPlugVST3::IPlugVST3(IPlugInstanceInfo /*instanceInfo*/, int nParams, const char* channelIOStr,
                     int nPresets, const char* effectName, const char* productName,
                     const char* mfrName, int vendorVersion, int uniqueID, int mfrID, int latency,
                     bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int plugScChans)
  : IPlugBase(nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion,
              uniqueID, mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst, plugScChans)
{
  // Start with the widest accepted pairing (stereo for "1-1 2-2").
  int bestIn = 0, bestOut = 0;
  for (int i = 0; i < NChannelIO(); ++i)
  {
    const IChannelIO& io = GetChannelIO(i);
    // Width is the sum of both counts: for "1-1 2-2" the sums are 2 and then 4, so 2-2 wins. On a
    // tie the earlier pair stays; without any pair both counts remain 0.
    if (io.mIn + io.mOut > bestIn + bestOut)
    {
      bestIn = io.mIn;
      bestOut = io.mOut;
    }
  }
  mInputArrangement = ArrangementFor(bestIn);
  mOutputArrangement = ArrangementFor(bestOut);
}

IPlugVST3::~IPlugVST3() = default;

// ---- Edits by the user ----

void IPlugVST3::BeginInformHostOfParamChange(int idx)
{
  // Before the host has supplied a handler, edits still change the plug-in but are not reported.
  // The three edit calls share this pattern, and the index doubles as the host's parameter id.
  if (IComponentHandler* handler = getComponentHandler())
    if (GetParam(idx))
      handler->beginEdit(static_cast<ParamID>(idx));
}

void IPlugVST3::InformHostOfParamChange(int idx, double normalizedValue)
{
  if (IComponentHandler* handler = getComponentHandler())
    if (GetParam(idx))
      handler->performEdit(static_cast<ParamID>(idx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChange(int idx)
{
  if (IComponentHandler* handler = getComponentHandler())
    if (GetParam(idx))
      handler->endEdit(static_cast<ParamID>(idx));
}

// ---- Values changed on the plug-in's own ----

void IPlugVST3::OnIdle()
{
  TellHostOfChangedValues();
}

void IPlugVST3::TellHostOfChangedValues()
{
  IComponentHandler* handler = getComponentHandler();
  // The handler is tested first so that the flag is not consumed without one; the news then waits
  // for a later tick. The exchange reads and clears in one step, so a change noted on the audio
  // thread at the same time is either covered by this call or left for the next.
  if (handler && mValuesChanged.exchange(false, std::memory_order_acq_rel))
    handler->restartComponent(kParamValuesChanged);
}

bool IPlugVST3::RestorePresetFromHost(double value)
{
  // Not a number must be stopped before PresetIndexFromNormalized, where converting it to int
  // would be undefined.
  if (NPresets() <= 0 || std::isnan(value))
    return false;
  if (!RestorePreset(PresetIndexFromNormalized(value)))
    return false;
  // Only noted, not reported, because this can run on the audio thread inside process, and
  // restartComponent belongs on the main thread.
  NoteValuesChanged();
  return true;
}

void IPlugVST3::ReportParamValues(IParameterChanges* out)
{
  if (!out)
    return;
  for (int i = 0; i < NParams(); ++i)
  {
    int32 index = 0;
    // One point at offset 0 for each of the plug-in's own parameters; the preset and bypass
    // parameters are not included. A host may decline a queue by answering null, and that
    // parameter is then skipped.
    if (IParamValueQueue* queue = out->addParameterData(static_cast<ParamID>(i), index))
      queue->addPoint(0, GetParam(i)->GetNormalized(), index);
  }
}

// ---- FUnknown ----

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj)
{
  // Adds IUnitInfo to what the base already answers. An id found here is handled here; the rest
  // goes to the base.
  const InterfaceList own = {{IUnitInfo::iid, static_cast<IUnitInfo*>(this)}};
  if (findInterface(own, iid))
    return queryInterfaceIn(own, iid, obj);
  return SingleComponentEffect::queryInterface(iid, obj);
}

uint32 PLUGIN_API IPlugVST3::addRef()
{
  // IUnitInfo and the base both bring in addRef and release; forwarding the two to the base keeps
  // a single reference count for the object whichever interface is used.
  return SingleComponentEffect::addRef();
}

uint32 PLUGIN_API IPlugVST3::release()
{
  return SingleComponentEffect::release();
}

// ---- IPluginBase ----

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  const tresult result = SingleComponentEffect::initialize(context);
  if (result != kResultOk)
    return result;

  mInputBusActive = true;
  mOutputBusActive = true;

  // Emptied because a host may initialise again after terminate; without it the entries would pile
  // up.
  mHostParams.clear();
  try
  {
    // Room for the two extra entries plus the plug-in's own. With the memory reserved, the
    // push_back calls below cannot allocate and so cannot throw outside the try block.
    mHostParams.reserve(static_cast<std::size_t>(NParams()) + 2);
  }
  catch (const std::bad_alloc&)
  {
    SingleComponentEffect::terminate();  // not initialised: the host may try again
    return kOutOfMemory;
  }
  mHostParams.push_back({kPresetParamId, HostParamKind::kPreset});
  mHostParams.push_back({kBypassParamId, HostParamKind::kBypass});
  for (int i = 0; i < NParams(); ++i)
    mHostParams.push_back({static_cast<ParamID>(i), HostParamKind::kPlug});

  // Starts from the first preset. If there is none, or it is uninitialised, the call changes
  // nothing and the parameters keep the values they were constructed with.
  RestorePreset(0);
  // The context given here is tried first; the one held by the plug-in factory is the fallback. If
  // neither can run a timer, initialisation still succeeds.
  if (!mIdleTimer.Start(context, kIdleIntervalMs) && gPluginFactory)
    mIdleTimer.Start(gPluginFactory->getHostContext(), kIdleIntervalMs);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  // Undoes initialize in reverse: the timer was started last and stops first.
  mIdleTimer.Stop();
  return SingleComponentEffect::terminate();
}

// ---- IComponent ----

int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir)
{
  // Only audio buses exist, one in and one out; event buses count as 0.
  if (type != kAudio)
    return 0;
  return (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                         BusInfo& bus)
{
  if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput))
    return kInvalidArgument;
  std::memset(&bus, 0, sizeof(bus));
  bus.mediaType = kAudio;
  bus.direction = dir;
  // Follows the arrangement currently in force, so the answer changes after a successful
  // setBusArrangements.
  bus.channelCount =
      SpeakerArr::getChannelCount(dir == kInput ? mInputArrangement : mOutputArrangement);
  ToString128(bus.name, dir == kInput ? "Input" : "Output");
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index,
                                          TBool state)
{
  if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput))
    return kInvalidArgument;
  (dir == kInput ? mInputBusActive : mOutputBusActive) = state != 0;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
{
  // setProcessing(false) does the same, so a host that stops processing and then deactivates
  // causes OnProcessingStopped twice; overrides must tolerate that.
  if (!state)
    StopProcessing();
  return SingleComponentEffect::setActive(state);
}

void IPlugVST3::StopProcessing()
{
  // Taking the mutex waits for a running process call to finish, which gives OnProcessingStopped
  // its promise that no block is running.
  WDL_MutexLock lock(&mMutex);
  OnProcessingStopped();
}

// ---- IAudioProcessor ----

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
    return kResultFalse;
  const int nIn = SpeakerArr::getChannelCount(inputs[0]);
  const int nOut = SpeakerArr::getChannelCount(outputs[0]);
  // Only channel counts are compared, so any two-channel arrangement passes for "2-2" and is
  // stored as the host gave it. A refusal leaves both arrangements untouched.
  if (!LegalIO(nIn, nOut))
    return kResultFalse;
  mInputArrangement = inputs[0];
  mOutputArrangement = outputs[0];
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection dir, int32 index,
                                                SpeakerArrangement& arr)
{
  if (index != 0 || (dir != kInput && dir != kOutput))
    return kInvalidArgument;
  arr = dir == kInput ? mInputArrangement : mOutputArrangement;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultTrue
                                                                              : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples()
{
  // A negative latency is raised to 0 first; cast directly, -1 would become 4294967295.
  return static_cast<uint32>(std::max(GetLatency(), 0));
}

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
{
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    return kResultFalse;
  // Written as a negated range so that a rate that is not a number, for which both comparisons are
  // false, is rejected too.
  if (!(setup.sampleRate >= kMinSampleRate && setup.sampleRate <= kMaxSampleRate))
    return kInvalidArgument;
  try
  {
    // Allocation happens here, outside the audio thread, and the exception is turned into a result
    // code because it must not cross the plug-in interface.
    SetBlockSize(setup.maxSamplesPerBlock);
  }
  catch (const std::bad_alloc&)
  {
    return kOutOfMemory;
  }
  const tresult result = SingleComponentEffect::setupProcessing(setup);
  if (result != kResultOk)
    return result;
  // Both rate and block size must be in place before Reset, which is where a plug-in may compute
  // what depends on them.
  SetSampleRate(setup.sampleRate);
  // The host-side bypass is a parameter the host owns and has saved with its project; a new
  // set-up (another block size or rate) keeps it.
  Reset();
  return kResultOk;
}

bool IPlugVST3::ApplyHostParamChange(ParamID id, double value)
{
  if (std::isnan(value))
    return false;
  value = clampNormalized(value);
  if (id == kBypassParamId)
  {
    SetHostBypass(value);
  }
  else if (id == kPresetParamId)
  {
    // The only path that can answer true; process uses it to decide whether the host needs all
    // values back.
    return RestorePresetFromHost(value);
  }
  else if (IParam* param = PlugParam(id))
  {
    const int idx = static_cast<int>(id);
    param->SetNormalized(value);
    // The editor gets the value read back, not the one sent: an integer parameter from 0 to 4
    // given 0.3 stores 1, and the control is set to 0.25.
    if (IGraphics* gui = GetGUI())
      gui->SetParameterFromPlug(idx, param->GetNormalized(), true);
    OnParamChange(idx);
  }
  return false;
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
{
  WDL_MutexLock lock(&mMutex);

  bool presetRestored = false;
  if (IParameterChanges* changes = data.inputParameterChanges)
  {
    const int32 nQueues = changes->getParameterCount();
    for (int32 i = 0; i < nQueues; ++i)
    {
      IParamValueQueue* queue = changes->getParameterData(i);
      if (!queue)
        continue;
      const int32 nPoints = queue->getPointCount();
      if (nPoints <= 0)
        continue;
      int32 offset = 0;
      ParamValue value = 0.0;
      // Only the last point of a queue is used and its offset is ignored, so with points at frames
      // 0, 128 and 256 the third value applies to the whole block.
      if (queue->getPoint(nPoints - 1, offset, value) != kResultOk)
        continue;
      // The |= always evaluates its right side; a short-circuiting || would skip the remaining
      // changes once a preset had been restored.
      presetRestored |= ApplyHostParamChange(queue->getParameterId(), value);
    }
  }
  // Reported after all queues are applied, so the host receives the preset's values together with
  // any parameter changes that followed it in this block.
  if (presetRestored)
    ReportParamValues(data.outputParameterChanges);

  // Checked only after the parameter changes, because hosts may call process without audio just to
  // deliver parameters.
  if (data.numSamples <= 0 || data.numOutputs <= 0 || !data.outputs)
    return kResultOk;
  if (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64)
    return kInvalidArgument;

  AudioBusBuffers& out = data.outputs[0];
  AudioBusBuffers* in = (data.numInputs > 0 && data.inputs) ? &data.inputs[0] : nullptr;
  const int nOut = std::max<int32>(out.numChannels, 0);
  const int nIn = in ? std::max<int32>(in->numChannels, 0) : 0;
  const bool is64 = data.symbolicSampleSize == kSample64;
  // The pointer array is tested for the sample size in use, and only the first bus in each
  // direction takes part.
  const bool hasOutputs =
      nOut > 0 && (is64 ? out.channelBuffers64 != nullptr : out.channelBuffers32 != nullptr);
  if (!hasOutputs)
    return kResultOk;

  const bool bypassed = is64 ? ProcessBlock(in ? in->channelBuffers64 : nullptr, nIn,
                                            out.channelBuffers64, nOut, data.numSamples)
                             : ProcessBlock(in ? in->channelBuffers32 : nullptr, nIn,
                                            out.channelBuffers32, nOut, data.numSamples);

  // Only a copy of the input is known to be silent where the input was.
  const uint64 outMask = nOut >= 64 ? ~uint64(0) : ((uint64(1) << nOut) - 1);
  if (bypassed)
  {
    // Shifting a 64-bit value by 64 is undefined, hence the separate case for 64 or more channels.
    const uint64 inMask = nIn >= 64 ? ~uint64(0) : ((uint64(1) << nIn) - 1);
    const uint64 inSilent = in ? (in->silenceFlags & inMask) : 0;
    // Output channels without an input were zeroed by PassThrough, so they count as silent. One
    // sounding input and two outputs: inMask is 1, ~inMask sets bit 1 and above, outMask is 3, and
    // the flags become 2.
    out.silenceFlags = (inSilent | ~inMask) & outMask;
  }
  else
  {
    out.silenceFlags = 0;
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state)
{
  if (!state)
    StopProcessing();
  return SingleComponentEffect::setProcessing(state);
}

// ---- State ----

tresult PLUGIN_API IPlugVST3::getEditorState(IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  WDL_MutexLock lock(&mMutex);
  try
  {
    // The layout is 8 bytes per parameter followed by the bypass flag; three parameters give 24
    // bytes and then the flag. RestoreEditorState relies on exactly this size, so an override of
    // SerializeState that writes another amount needs a matching change there.
    ByteChunk values;
    SerializeState(&values);
    std::uint8_t flag[kBypassFlagBytes];
    ByteChunk::EncodeInt32(IsBypassed() ? 1 : 0, flag);
    if (!WriteAll(state, values.GetBytes(), values.Size()))
      return kResultFalse;
    if (!WriteAll(state, flag, kBypassFlagBytes))
      return kResultFalse;
  }
  catch (const std::bad_alloc&)
  {
    return kOutOfMemory;
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setEditorState(IBStream* state)
{
  // Values may have been applied even when the result is a failure, so the host is notified
  // whatever the result. Without a handler the flag stays set for OnIdle.
  const tresult result = RestoreEditorState(state);
  TellHostOfChangedValues();  // outside the lock: the host may read every value back now
  return result;
}

tresult IPlugVST3::RestoreEditorState(IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  WDL_MutexLock lock(&mMutex);
  try
  {
    const int valueBytes = 8 * NParams();
    ByteChunk values;
    values.Resize(valueBytes);
    // A short stream is still used as far as it goes: with three parameters and 20 bytes, two
    // values are applied, the third is kept, the bypass is untouched and the result is
    // kResultFalse.
    const StreamResult read = ReadUpTo(state, values.GetBytes(), valueBytes);
    values.Resize(read.bytes);  // only what was delivered; partial values are left out
    // 0 means no complete value was found and -1 a bad argument; in neither case is there news for
    // the host.
    if (UnserializeState(&values, 0) > 0)
      NoteValuesChanged();
    NotifyParamsChanged();

    tresult result = kResultFalse;
    if (read.ok && read.bytes == valueBytes)
    {
      std::uint8_t flag[kBypassFlagBytes] = {0, 0, 0, 0};
      const StreamResult flagRead = ReadUpTo(state, flag, kBypassFlagBytes);
      // A state that ends right after the values is accepted, and the zeroed flag then switches
      // the bypass off. A flag cut off part way fails and leaves the bypass as it was.
      if (flagRead.ok && (flagRead.bytes == 0 || flagRead.bytes == kBypassFlagBytes))
      {
        SetBypassed(ByteChunk::DecodeInt32(flag) != 0);
        NoteValuesChanged();
        result = kResultOk;
      }
    }
    // Runs on failure too, since some values may already have changed.
    RedrawParamControls();
    return result;
  }
  catch (const std::bad_alloc&)
  {
    return kOutOfMemory;
  }
}

// ---- Parameters ----

IParam* IPlugVST3::PlugParam(ParamID id) const
{
  // Compared as unsigned before the cast, so a very large id cannot become a negative index.
  // Callers test the preset and bypass ids first.
  return id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
}

int IPlugVST3::PresetIndexFromNormalized(double value) const
{
  const int n = NPresets();
  if (n <= 0)
    return 0;
  // Splits 0..1 into n equal parts. With four presets 0.25 gives 1 and 0.6 gives 2; 1.0 gives 4,
  // which the next line pulls back to 3.
  const int idx = static_cast<int>(clampNormalized(value) * n);
  return std::min(std::max(idx, 0), n - 1);
}

double IPlugVST3::PresetNormalizedFromIndex(int idx) const
{
  const int n = NPresets();
  if (n <= 1)
    return 0.0;
  // Spreads the indices evenly with the last at 1.0: four presets give 0, 1/3, 2/3 and 1.
  // PresetIndexFromNormalized returns the same index, e.g. 1/3 * 4 = 1.33 gives 1. The early
  // return above avoids dividing by zero for a single preset.
  return static_cast<double>(std::min(std::max(idx, 0), n - 1)) / (n - 1);
}

int32 PLUGIN_API IPlugVST3::getParameterCount()
{
  return static_cast<int32>(mHostParams.size());
}

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  if (paramIndex < 0 || paramIndex >= getParameterCount())
    return kInvalidArgument;
  // The host's index is a position in this list, not an id: 0 is the preset, 1 the bypass, and 2
  // the plug-in's parameter with id 0.
  const HostParam& hp = mHostParams[static_cast<std::size_t>(paramIndex)];
  std::memset(&info, 0, sizeof(info));
  info.id = hp.id;
  info.unitId = kRootUnitId;
  switch (hp.kind)
  {
    case HostParamKind::kPreset:
      ToString128(info.title, "Preset");
      ToString128(info.shortTitle, "Preset");
      // Steps lie between the entries, so four presets make three steps.
      info.stepCount = std::max(NPresets() - 1, 0);
      info.defaultNormalizedValue = 0.0;
      info.flags = ParameterInfo::kIsProgramChange | ParameterInfo::kIsList;
      break;
    case HostParamKind::kBypass:
      ToString128(info.title, "Bypass");
      ToString128(info.shortTitle, "Bypass");
      info.stepCount = 1;
      info.defaultNormalizedValue = 0.0;
      info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass | ParameterInfo::kIsList;
      break;
    case HostParamKind::kPlug:
    {
      const IParam* param = GetParam(static_cast<int>(hp.id));
      ToString128(info.title, param->GetNameForHost());
      ToString128(info.shortTitle, param->GetNameForHost());
      ToString128(info.units, param->GetLabelForHost());
      info.stepCount = param->GetHostStepCount();
      info.defaultNormalizedValue = param->GetDefaultNormalized();
      info.flags = ParameterInfo::kCanAutomate;
      break;
    }
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                    String128 string)
{
  if (!string)
    return kInvalidArgument;
  if (std::isnan(valueNormalized))
    return kResultFalse;
  if (id == kBypassParamId)
  {
    // Uses the same threshold as SetHostBypass, so exactly 0.5 reads "off" in both places.
    ToString128(string, valueNormalized > 0.5 ? "on" : "off");
    return kResultOk;
  }
  if (id == kPresetParamId)
  {
    const char* name = GetPresetName(PresetIndexFromNormalized(valueNormalized));
    if (!name)
      return kResultFalse;
    ToString128(string, name);
    return kResultOk;
  }
  const IParam* param = PlugParam(id);
  if (!param)
    return kResultFalse;
  char text[128];
  if (!param->GetDisplayForHost(valueNormalized, text, sizeof(text)))
    return kResultFalse;
  ToString128(string, text);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, TChar* string,
                                                    ParamValue& valueNormalized)
{
  if (!string)
    return kInvalidArgument;
  // The host's text is a String128: at most that many units are read, zero or not, and the
  // buffer holds all of them in UTF-8 (three bytes a unit at most) and the terminating zero.
  constexpr std::size_t kUnits = sizeof(String128) / sizeof(TChar);
  char buffer[3 * kUnits + 1];
  utf16ToField(buffer, sizeof(buffer), string, kUnits);
  const char* text = Trim(buffer);
  double number = 0.0;

  if (id == kBypassParamId)
  {
    // Accepts the texts getParamStringByValue produces, in lower case only, and numbers equal to 0
    // or 1 in forms such as "0.0". On refusal valueNormalized is not written.
    if (std::strcmp(text, "off") == 0 || (ParseNumber(text, &number) && number == 0.0))
      valueNormalized = 0.0;
    else if (std::strcmp(text, "on") == 0 || (ParseNumber(text, &number) && number == 1.0))
      valueNormalized = 1.0;
    else
      return kResultFalse;
    return kResultOk;
  }
  if (id == kPresetParamId)
  {
    for (int i = 0; i < NPresets(); ++i)
      if (std::strcmp(text, GetPresetName(i)) == 0)
      {
        valueNormalized = PresetNormalizedFromIndex(i);
        return kResultOk;
      }
    // Otherwise a whole number is taken as an index counted from 0: "2" with four presets gives
    // 2/3, while "4" and "1.5" are refused.
    if (ParseNumber(text, &number) && number >= 0.0 && number < NPresets() &&
        number == std::floor(number))
    {
      valueNormalized = PresetNormalizedFromIndex(static_cast<int>(number));
      return kResultOk;
    }
    return kResultFalse;
  }
  const IParam* param = PlugParam(id);
  if (!param)
    return kResultFalse;
  double normalized = 0.0;
  if (!param->GetNormalizedFromDisplay(text, &normalized))
    return kResultFalse;
  valueNormalized = normalized;
  return kResultOk;
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  // FromNormalized uses its argument as given, so the limiting has to happen here.
  const double n = std::isnan(valueNormalized) ? 0.0 : clampNormalized(valueNormalized);
  if (id == kBypassParamId)
    return n > 0.5 ? 1.0 : 0.0;
  if (id == kPresetParamId)
    return PresetIndexFromNormalized(n);
  const IParam* param = PlugParam(id);
  if (!param)
    return valueNormalized;
  return param->FromNormalized(n);
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  if (id == kBypassParamId)
    return plainValue >= 0.5 ? 1.0 : 0.0;
  if (id == kPresetParamId)
  {
    if (std::isnan(plainValue))
      return 0.0;
    // The cap keeps the cast to int in range, and adding 0.5 before floor rounds to the nearest
    // index: 2.4 gives 2 and 2.5 gives 3. Anything past the last preset is then limited to it.
    const double idx = std::floor(std::min(std::max(plainValue, 0.0), 1e9) + 0.5);
    return PresetNormalizedFromIndex(static_cast<int>(idx));
  }
  const IParam* param = PlugParam(id);
  if (!param)
    return plainValue;
  if (std::isnan(plainValue))
    return 0.0;
  return param->ToNormalized(plainValue);
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id)
{
  if (id == kBypassParamId)
    return IsBypassed() ? 1.0 : 0.0;
  if (id == kPresetParamId)
    return PresetNormalizedFromIndex(GetCurrentPresetIdx());
  const IParam* param = PlugParam(id);
  return param ? param->GetNormalized() : 0.0;
}

void IPlugVST3::SetHostBypass(double value)
{
  // Not a number leaves the bypass as it is; setParamNormalized calls this without having checked.
  if (!std::isnan(value))
    SetBypassed(value > 0.5);
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
  if (id == kBypassParamId)
  {
    SetHostBypass(value);
    return kResultOk;
  }
  if (id == kPresetParamId)
  {
    if (NPresets() <= 0)
      return kResultFalse;
    // Unlike a plain parameter below, a preset takes effect at once, with mMutex held and
    // OnParamChange called for the parameters.
    RestorePresetFromHost(value);
    return kResultOk;
  }
  IParam* param = PlugParam(id);
  if (!param)
    return kResultFalse;
  // Stores the value without the mutex and without OnParamChange; the plug-in hears of a change
  // when it arrives in a queue of process.
  param->SetNormalized(value);
  return kResultOk;
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name)
{
  if (!name || std::strcmp(name, ViewType::kEditor) != 0)
    return nullptr;
  IGraphics* gui = GetGUI();
  if (!gui)
    return nullptr;
  try
  {
    // The IGraphics stays with the plug-in, and the view is made from it on request. A plug-in
    // without an attached editor answers null above, as does any view name but the editor's.
    return gui->CreatePlugView();
  }
  catch (const std::bad_alloc&)
  {
    return nullptr;
  }
}

// ---- IUnitInfo ----

int32 PLUGIN_API IPlugVST3::getUnitCount()
{
  return 1;
}

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  if (unitIndex != 0)
    return kInvalidArgument;
  std::memset(&info, 0, sizeof(info));
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  ToString128(info.name, "Root");
  // Ties the root unit to the preset list. The preset parameter carries the program-change flag
  // and the same unit id, which is how a host matches it to these names.
  info.programListId = NPresets() > 0 ? kPresetListId : kNoProgramListId;
  return kResultOk;
}

int32 PLUGIN_API IPlugVST3::getProgramListCount()
{
  return NPresets() > 0 ? 1 : 0;
}

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  if (listIndex != 0 || NPresets() <= 0)
    return kInvalidArgument;
  std::memset(&info, 0, sizeof(info));
  info.id = kPresetListId;
  ToString128(info.name, "Presets");
  info.programCount = NPresets();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex,
                                             String128 name)
{
  if (listId != kPresetListId || !name)
    return kInvalidArgument;
  // Null for an index outside the presets, so this lookup also serves as the range check.
  const char* presetName = GetPresetName(programIndex);
  if (!presetName)
    return kInvalidArgument;
  ToString128(name, presetName);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramInfo(ProgramListID, int32, CString, String128)
{
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::hasProgramPitchNames(ProgramListID, int32)
{
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::getProgramPitchName(ProgramListID, int32, int16, String128)
{
  return kResultFalse;
}

UnitID PLUGIN_API IPlugVST3::getSelectedUnit()
{
  return kRootUnitId;
}

tresult PLUGIN_API IPlugVST3::selectUnit(UnitID unitId)
{
  // There is nothing to switch: the root is the only unit, and selecting it simply succeeds.
  return unitId == kRootUnitId ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::getUnitByBus(MediaType type, BusDirection dir, int32 busIndex,
                                           int32 channel, UnitID& unitId)
{
  if (type != kAudio || busIndex != 0 || (dir != kInput && dir != kOutput) || channel < 0)
    return kInvalidArgument;
  // Both audio buses belong to the root unit, so the answer does not depend on direction or
  // channel.
  unitId = kRootUnitId;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setUnitProgramData(int32, int32, IBStream*)
{
  return kResultFalse;
}
