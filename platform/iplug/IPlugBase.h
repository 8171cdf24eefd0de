#pragma once
// The plug-in framework's base: parameters, presets, the parameter state, the editor hand-off,
// the recursive mutex, and the glue between host buffers and ProcessDoubleReplacing. It knows
// no plug-in format; IPlugVST3 puts it behind the VST 3 interfaces.
//
// Threads, as a host uses them:
//  - main thread: construction, presets, state save and restore, editor edits
//    (SetParameterFromGUI and the Begin/End calls), AttachGraphics;
//  - audio thread: ProcessBlock (under mMutex, taken by the caller) with the parameter changes
//    of the block.
// Every caller of OnParamChange holds mMutex. Parameter values are atomic; the sample rate,
// the block size, the host-side bypass flag and the current preset index are too, so the few
// calls made without the mutex (setParamNormalized, setupProcessing) race with nothing.

#include <atomic>
#include <memory>
#include <vector>

#include "platform/iplug/ByteChunk.h"
#include "platform/iplug/IParam.h"
#include "platform/iplug/IPlugStructs.h"
#include "platform/iplug/WDL_Mutex.h"

class IGraphics;

class IPlugBase
{
public:
  static constexpr double kDefaultSampleRate = 44100.0;
  static constexpr int kDefaultBlockSize = 512;
  // Scratch buffers hold at most this many frames per channel; longer host blocks are run
  // through ProcessDoubleReplacing in pieces of this size.
  static constexpr int kMaxScratchFrames = 8192;
  static constexpr int kMinScratchFrames = 64;
  static constexpr int kMaxNameLen = 128;

  // channelIOStr: accepted "in-out" channel pairs separated by blanks, e.g. "1-1 2-2".
  // vendorVersion: major << 16 | minor << 8 | fix. uniqueID, mfrID: four-character codes.
  IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
            const char* productName, const char* mfrName, int vendorVersion, int uniqueID,
            int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
            int plugScChans);
  // Deletes the editor, then the parameters and presets.
  virtual ~IPlugBase();

  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- What a plug-in overrides (in this order) ----

  // Processing is about to start (after the sample rate and block size are set). No lock
  // is held by the caller.
  virtual void Reset() {}
  // The real value of parameter paramIdx has just changed. The caller holds mMutex.
  virtual void OnParamChange(int paramIdx) { (void)paramIdx; }
  // Audio thread, mMutex held: two input and two output channel pointers, nFrames each.
  // Inputs and outputs may be the same memory. The default passes the input through.
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);
  // The host stopped processing (deactivated the plug-in or ended processing); main or audio
  // thread, mMutex held by the caller, no block running. Processing may go on later as if
  // nothing happened, so this only puts at rest what processing shows (a meter, say).
  virtual void OnProcessingStopped() {}

  // ---- Editor ----

  // Main thread. Pushes every parameter's normalised value to the editor's controls and keeps
  // the editor; the plug-in deletes it when it goes.
  virtual void AttachGraphics(IGraphics* pGraphics);
  IGraphics* GetGUI() const { return mGraphics; }
  // Sets the editor's controls of every parameter from its current value (no-op without one).
  void RedrawParamControls();
  // Main thread, from an editor control: under mMutex stores the normalised value (limited to
  // 0..1; not a number: nothing happens), reports it to the host and calls OnParamChange.
  void SetParameterFromGUI(int idx, double normalizedValue);
  // Main thread: an edit of parameter idx by the user starts / ends (mouse down / up).
  virtual void BeginInformHostOfParamChange(int idx) { (void)idx; }
  virtual void EndInformHostOfParamChange(int idx) { (void)idx; }
  // Main thread: tells the host the parameter's new normalised value.
  virtual void InformHostOfParamChange(int idx, double normalizedValue)
  {
    (void)idx;
    (void)normalizedValue;
  }
  // Main thread, at every tick of the editor's timer (no lock held): work of the plug-in
  // format that must be done on the main thread.
  virtual void OnIdle() {}

  // ---- Parameters ----

  int NParams() const { return static_cast<int>(mParams.size()); }
  // Null for an index outside 0 .. NParams() - 1.
  IParam* GetParam(int idx) const;

  // ---- Presets ----

  int NPresets() const { return static_cast<int>(mPresets.size()); }
  // Initialises the next nPresets uninitialised presets with the current values and the name
  // (null: "Empty"). False when there were not that many left.
  bool MakeDefaultPreset(const char* name = nullptr, int nPresets = 1);
  // Under mMutex: applies an initialised preset's values (each limited to its range), calls
  // OnParamChange for every parameter in index order, makes it the current preset and sets
  // the editor's controls. False (nothing changes) for an index outside the presets or an
  // uninitialised preset. Allocates nothing, so the audio thread may call it.
  bool RestorePreset(int idx);
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx.load(std::memory_order_acquire); }
  // The preset's name, or null for an index outside the presets.
  const char* GetPresetName(int idx) const;

  // ---- Parameter state ----

  // Appends every parameter's real value in index order, 8 bytes each (little-endian IEEE).
  virtual bool SerializeState(ByteChunk* chunk) const { return SerializeParams(chunk); }
  // Reads the values back from startPos; see UnserializeParams.
  virtual int UnserializeState(const ByteChunk* chunk, int startPos)
  {
    return UnserializeParams(chunk, startPos);
  }
  bool SerializeParams(ByteChunk* chunk) const;
  // Under mMutex, for every parameter in index order: a value whose 8 bytes lie in the chunk
  // is limited to the parameter's range and stored (not a number: the default is stored); a
  // value whose bytes are missing, wholly or in part, is left as it is. Calls no
  // OnParamChange (see NotifyParamsChanged). Answers the position after the last value read,
  // or -1 for a null chunk or a start outside it.
  int UnserializeParams(const ByteChunk* chunk, int startPos);
  // Under mMutex: OnParamChange for every parameter in index order.
  void NotifyParamsChanged();

  // ---- Identity and configuration ----

  const char* GetEffectName() const { return mEffectName; }
  const char* GetProductName() const { return mProductName; }
  const char* GetMfrName() const { return mMfrName; }
  int GetEffectVersion() const { return mVersion; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  int GetLatency() const { return mLatency; }
  bool DoesMIDI() const { return mDoesMIDI; }
  bool DoesStateChunks() const { return mDoesChunks; }
  bool IsInst() const { return mIsInst; }
  int NSideChainChannels() const { return mScChans; }
  int NChannelIO() const { return static_cast<int>(mChannelIO.size()); }
  const IChannelIO& GetChannelIO(int idx) const { return mChannelIO[idx]; }
  // True when nIn inputs to nOut outputs is one of the accepted pairs.
  bool LegalIO(int nIn, int nOut) const;
  // The largest channel counts among the accepted pairs.
  int MaxNInChannels() const;
  int MaxNOutChannels() const;

  double GetSampleRate() const { return mSampleRate.load(std::memory_order_acquire); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_acquire); }
  // The framework's own bypass (the host's bypass parameter): input copied to output.
  bool IsBypassed() const { return mIsBypassed.load(std::memory_order_acquire); }

  // The recursive mutex of this instance (see the top of this file).
  WDL_Mutex mMutex;

protected:
  void SetSampleRate(double sampleRate);
  // A new size resizes and zeroes the scratch buffers (under mMutex; allocates, so never on
  // the audio thread). The scratch holds between kMinScratchFrames and kMaxScratchFrames.
  void SetBlockSize(int blockSize);
  void SetBypassed(bool bypassed) { mIsBypassed.store(bypassed, std::memory_order_release); }

  // Audio thread, mMutex held by the caller. Runs one host block through the plug-in:
  // nothing at all for nFrames <= 0 or without output channels; with the host-side bypass on,
  // inputs copied to outputs; else ProcessDoubleReplacing with two input and two output
  // channels, in pieces of at most the scratch size. A missing or null input channel reads
  // as silence, a missing or null output channel goes to scratch; output channels past the
  // second are zeroed. 64-bit buffers are passed directly; 32-bit ones go through double
  // scratch buffers. Allocates nothing. The host-side bypass is read once per block (another
  // thread may switch it meanwhile); true when this block passed its input through.
  bool ProcessBlock(double** inputs, int nInputs, double** outputs, int nOutputs, int nFrames);
  bool ProcessBlock(float** inputs, int nInputs, float** outputs, int nOutputs, int nFrames);

private:
  template <typename T>
  void PassThrough(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames);
  // The part of ProcessBlock both sample sizes share; piece(pos, n) does what differs.
  template <typename T, typename Piece>
  bool ForEachPiece(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames, Piece&& piece);

  std::vector<std::unique_ptr<IParam>> mParams;
  std::vector<IPreset> mPresets;
  std::vector<IChannelIO> mChannelIO;
  IGraphics* mGraphics = nullptr;

  char mEffectName[kMaxNameLen] = {};
  char mProductName[kMaxNameLen] = {};
  char mMfrName[kMaxNameLen] = {};
  int mVersion;
  int mUniqueID;
  int mMfrID;
  int mLatency;
  bool mDoesMIDI;
  bool mDoesChunks;
  bool mIsInst;
  int mScChans;

  std::atomic<double> mSampleRate{kDefaultSampleRate};
  std::atomic<int> mBlockSize{kDefaultBlockSize};
  std::atomic<bool> mIsBypassed{false};
  std::atomic<int> mCurrentPresetIdx{0};

  // Scratch channels for ProcessBlock: two inputs, two outputs, mScratchFrames each.
  std::vector<double> mScratchIn[2];
  std::vector<double> mScratchOut[2];
  int mScratchFrames = 0;
};
