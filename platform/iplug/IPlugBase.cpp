/*
 * Moves parameter values between the editor, the presets, the saved bytes and the plug-in, and
 * runs host audio through the plug-in's own processing. Loading a set of values has two phases:
 * UnserializeParams stores them, then NotifyParamsChanged announces them, so an OnParamChange that
 * reads several parameters sees one complete set. Functions that lock mMutex call each other while
 * holding it, which works only because the mutex is recursive. Both ProcessBlock overloads share
 * ForEachPiece and the scratch buffers, which SetBlockSize allocates outside the audio path.
 */
#include "platform/iplug/IPlugBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/igraphics/IGraphics.h"
#include "platform/vst3/base.h"

namespace {

using Steinberg::copyField;

// "1-1 2-2" -> {1,1}, {2,2}. Malformed pairs are skipped.
std::vector<IChannelIO> ParseChannelIO(const char* text)
{
  // Scans for a digit, reads a number, and needs '-' and another digit directly after it. For "1-x
  // 2-2" the 1 is dropped at 'x', the scan goes on from the '-', and only {2,2} is listed.
  std::vector<IChannelIO> list;
  if (text == nullptr)
    return list;
  const char* p = text;
  while (*p)
  {
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
      ++p;
    if (!*p)
      break;
    char* end = nullptr;
    const long in = std::strtol(p, &end, 10);
    p = end;
    if (*p != '-' || !std::isdigit(static_cast<unsigned char>(p[1])))
      continue;
    const long out = std::strtol(p + 1, &end, 10);
    p = end;
    // strtol saturates on overflow, so an absurdly long number also fails the upper limit here
    // instead of wrapping in the cast to int.
    if (in >= 0 && out >= 0 && in <= 64 && out <= 64)
      list.push_back(IChannelIO{static_cast<int>(in), static_cast<int>(out)});
  }
  return list;
}

}  // namespace

IPlugBase::IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
                     const char* productName, const char* mfrName, int vendorVersion, int uniqueID,
                     int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks,
                     bool plugIsInst, int plugScChans)
  : mChannelIO(ParseChannelIO(channelIOStr)), mVersion(vendorVersion), mUniqueID(uniqueID),
    mMfrID(mfrID), mLatency(latency), mDoesMIDI(plugDoesMidi), mDoesChunks(plugDoesChunks),
    mIsInst(plugIsInst), mScChans(plugScChans)
{
  copyField(mEffectName, kMaxNameLen, effectName);
  copyField(mProductName, kMaxNameLen, productName);
  copyField(mMfrName, kMaxNameLen, mfrName);
  for (int i = 0; i < nParams; ++i)
    mParams.emplace_back(new IParam());
  if (nPresets > 0)
    mPresets.resize(static_cast<std::size_t>(nPresets));
  // mScratchFrames is still 0 here, so this call does allocate the scratch, and ProcessBlock can
  // work before a host has set any block size.
  SetBlockSize(kDefaultBlockSize);
}

IPlugBase::~IPlugBase()
{
  // The destructor body runs before the members are destroyed, so the parameters still exist while
  // the editor is being deleted.
  delete mGraphics;
  mGraphics = nullptr;
}

void IPlugBase::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  // Equal pointers mean in-place processing with nothing to copy; memmove also copes with buffers
  // that overlap only partly.
  for (int c = 0; c < 2; ++c)
    if (inputs[c] != outputs[c])
      std::memmove(outputs[c], inputs[c], sizeof(double) * static_cast<std::size_t>(nFrames));
}

// ---- Editor ----

void IPlugBase::AttachGraphics(IGraphics* pGraphics)
{
  // The new editor receives the current values before it becomes reachable through mGraphics.
  // Attaching the same editor again refreshes its controls and does not delete it; attaching null
  // removes the present one.
  WDL_MutexLock lock(&mMutex);
  if (pGraphics)
    for (int i = 0; i < NParams(); ++i)
      pGraphics->SetParameterFromPlug(i, mParams[i]->GetNormalized(), true);
  if (mGraphics && mGraphics != pGraphics)
    delete mGraphics;
  mGraphics = pGraphics;
}

void IPlugBase::RedrawParamControls()
{
  if (!mGraphics)
    return;
  for (int i = 0; i < NParams(); ++i)
    mGraphics->SetParameterFromPlug(i, mParams[i]->GetNormalized(), true);
}

void IPlugBase::SetParameterFromGUI(int idx, double normalizedValue)
{
  WDL_MutexLock lock(&mMutex);
  IParam* param = GetParam(idx);
  if (!param || std::isnan(normalizedValue))
    return;
  normalizedValue = Steinberg::clampNormalized(normalizedValue);
  // The value is stored before the host and the plug-in hear of it, so either of them reads the
  // new value if it asks for the parameter during its call.
  param->SetNormalized(normalizedValue);
  InformHostOfParamChange(idx, normalizedValue);
  OnParamChange(idx);
}

// ---- Parameters ----

IParam* IPlugBase::GetParam(int idx) const
{
  if (idx < 0 || idx >= NParams())
    return nullptr;
  return mParams[static_cast<std::size_t>(idx)].get();
}

// ---- Presets ----

bool IPlugBase::MakeDefaultPreset(const char* name, int nPresets)
{
  for (int n = 0; n < nPresets; ++n)
  {
    auto it = std::find_if(mPresets.begin(), mPresets.end(),
                           [](const IPreset& p) { return !p.mInitialized; });
    // Presets filled before the list ran out stay filled: asking for 3 with 2 free initialises
    // both and then answers false.
    if (it == mPresets.end())
      return false;
    copyField(it->mName, IPreset::kMaxNameLen, name ? name : "Empty");
    it->mChunk.Clear();
    // The values are those the parameters hold at this moment, so set them before calling.
    // RestorePreset reads the same layout back with UnserializeParams.
    SerializeParams(&it->mChunk);
    it->mInitialized = true;
  }
  return true;
}

bool IPlugBase::RestorePreset(int idx)
{
  WDL_MutexLock lock(&mMutex);
  if (idx < 0 || idx >= NPresets())
    return false;
  const IPreset& preset = mPresets[static_cast<std::size_t>(idx)];
  if (!preset.mInitialized)
    return false;
  // Locks mMutex a second time on this thread, as does NotifyParamsChanged below.
  UnserializeParams(&preset.mChunk, 0);
  NotifyParamsChanged();
  mCurrentPresetIdx.store(idx, std::memory_order_release);
  RedrawParamControls();
  return true;
}

const char* IPlugBase::GetPresetName(int idx) const
{
  if (idx < 0 || idx >= NPresets())
    return nullptr;
  return mPresets[static_cast<std::size_t>(idx)].mName;
}

// ---- Parameter state ----

bool IPlugBase::SerializeParams(ByteChunk* chunk) const
{
  if (!chunk)
    return false;
  for (const auto& param : mParams)
    chunk->PutDouble(param->Value());
  return true;
}

int IPlugBase::UnserializeParams(const ByteChunk* chunk, int startPos)
{
  // A start exactly at the end is accepted: nothing is read and startPos comes back, which callers
  // can tell from the -1 of a bad argument.
  if (!chunk || startPos < 0 || startPos > chunk->Size())
    return -1;
  WDL_MutexLock lock(&mMutex);
  int pos = startPos;
  for (const auto& param : mParams)
  {
    double value = 0.0;
    const int next = chunk->GetDouble(&value, pos);
    // With three parameters and 20 bytes from position 0, two values are stored, the third keeps
    // its old value and the answer is 16.
    if (next < 0)
      break;  // this value and the ones after it were not delivered
    if (std::isnan(value))
      param->SetToDefault();
    else
      param->Set(value);
    pos = next;
  }
  return pos;
}

void IPlugBase::NotifyParamsChanged()
{
  WDL_MutexLock lock(&mMutex);
  for (int i = 0; i < NParams(); ++i)
    OnParamChange(i);
}

// ---- Identity and configuration ----

bool IPlugBase::LegalIO(int nIn, int nOut) const
{
  return std::any_of(mChannelIO.begin(), mChannelIO.end(),
                     [&](const IChannelIO& io) { return io.mIn == nIn && io.mOut == nOut; });
}

int IPlugBase::MaxNInChannels() const
{
  int n = 0;
  for (const auto& io : mChannelIO)
    n = std::max(n, io.mIn);
  return n;
}

int IPlugBase::MaxNOutChannels() const
{
  int n = 0;
  for (const auto& io : mChannelIO)
    n = std::max(n, io.mOut);
  return n;
}

void IPlugBase::SetSampleRate(double sampleRate)
{
  mSampleRate.store(sampleRate, std::memory_order_release);
}

void IPlugBase::SetBlockSize(int blockSize)
{
  mBlockSize.store(blockSize, std::memory_order_release);
  // The host's size is reported unchanged by GetBlockSize; only the scratch is bounded, so 16
  // gives 64 frames and 20000 gives 8192.
  const int frames = std::min(std::max(blockSize, kMinScratchFrames), kMaxScratchFrames);
  WDL_MutexLock lock(&mMutex);
  if (frames == mScratchFrames)
    return;
  for (int c = 0; c < 2; ++c)
  {
    mScratchIn[c].assign(static_cast<std::size_t>(frames), 0.0);
    mScratchOut[c].assign(static_cast<std::size_t>(frames), 0.0);
  }
  // Updated after the buffers, so if an allocation throws, the old count remains and a later call
  // with the same size tries again instead of returning early.
  mScratchFrames = frames;
}

// ---- Block glue ----

template <typename T>
void IPlugBase::PassThrough(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames)
{
  const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(nFrames);
  for (int c = 0; c < nOutputs; ++c)
  {
    T* out = outputs[c];
    if (!out)
      continue;
    // A mono input with a stereo output copies channel 0 and silences channel 1; the mono signal
    // is not duplicated.
    const T* in = (inputs && c < nInputs) ? inputs[c] : nullptr;
    if (!in)
      std::memset(out, 0, bytes);
    else if (in != out)
      std::memmove(out, in, bytes);
  }
}

// The early outs, the bypass, the pieces of at most mScratchFrames frames and the silence on
// outputs past the second. piece(pos, n) runs frames [pos, pos + n) through
// ProcessDoubleReplacing; it is a template parameter, so it inlines (no call per piece).
template <typename T, typename Piece>
bool IPlugBase::ForEachPiece(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames,
                             Piece&& piece)
{
  // An empty scratch must be refused here: n below would be 0 and the loop would never advance.
  if (nFrames <= 0 || !outputs || nOutputs <= 0 || mScratchFrames <= 0)
    return false;
  if (IsBypassed())
  {
    PassThrough(inputs, nInputs, outputs, nOutputs, nFrames);
    return true;
  }
  for (int pos = 0; pos < nFrames;)
  {
    // A block of 20000 frames with 8192 scratch frames runs as pieces of 8192, 8192 and 3616.
    const int n = std::min(nFrames - pos, mScratchFrames);
    piece(pos, n);
    pos += n;
  }
  for (int c = 2; c < nOutputs; ++c)
    if (outputs[c])
      std::memset(outputs[c], 0, sizeof(T) * static_cast<std::size_t>(nFrames));
  return false;
}

bool IPlugBase::ProcessBlock(double** inputs, int nInputs, double** outputs, int nOutputs,
                             int nFrames)
{
  // The host's buffers directly; scratch only for missing channels.
  return ForEachPiece(inputs, nInputs, outputs, nOutputs, nFrames, [&](int pos, int n) {
    double* in[2];
    double* out[2];
    for (int c = 0; c < 2; ++c)
    {
      double* hostIn = (inputs && c < nInputs) ? inputs[c] : nullptr;
      double* hostOut = (c < nOutputs) ? outputs[c] : nullptr;
      if (hostIn)
        in[c] = hostIn + pos;
      else
      {
        in[c] = mScratchIn[c].data();
        // Cleared again for each piece, because ProcessDoubleReplacing may write to its inputs and
        // the float overload leaves host samples in the same scratch.
        std::memset(in[c], 0, sizeof(double) * static_cast<std::size_t>(n));
      }
      // Each channel has its own scratch, so a plug-in that writes both outputs never overwrites
      // one with the other when the host supplies fewer.
      out[c] = hostOut ? hostOut + pos : mScratchOut[c].data();
    }
    ProcessDoubleReplacing(in, out, n);
  });
}

bool IPlugBase::ProcessBlock(float** inputs, int nInputs, float** outputs, int nOutputs,
                             int nFrames)
{
  // Converted into the double scratch and back.
  return ForEachPiece(inputs, nInputs, outputs, nOutputs, nFrames, [&](int pos, int n) {
    // Conversion restarts at the front of the scratch for each piece; only the host side is offset
    // by pos. That is why n must not exceed mScratchFrames.
    double* in[2] = {mScratchIn[0].data(), mScratchIn[1].data()};
    double* out[2] = {mScratchOut[0].data(), mScratchOut[1].data()};
    for (int c = 0; c < 2; ++c)
    {
      const float* hostIn = (inputs && c < nInputs) ? inputs[c] : nullptr;
      if (hostIn)
        for (int k = 0; k < n; ++k)
          in[c][k] = hostIn[pos + k];
      else
        std::memset(in[c], 0, sizeof(double) * static_cast<std::size_t>(n));
    }
    ProcessDoubleReplacing(in, out, n);
    // The plug-in has always computed two channels; with a mono output the second one is dropped
    // here.
    for (int c = 0; c < 2 && c < nOutputs; ++c)
    {
      float* hostOut = outputs[c];
      if (hostOut)
        for (int k = 0; k < n; ++k)
          hostOut[pos + k] = static_cast<float>(out[c][k]);
    }
  });
}
