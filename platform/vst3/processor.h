/*
 * Declares the binary contract for audio processing: plain structs that both sides read in place,
 * and pure virtual interfaces whose declaration order is their vtable order. IComponent describes
 * and activates the buses. IAudioProcessor then agrees on speaker arrangements and a ProcessSetup
 * before process() is called once per block. Each call gets a ProcessData that points to the bus
 * buffers, parameter queues, event lists and transport context of that block. Host and plug-in are
 * built separately, so moving a field or a method breaks the other side even when the code still
 * compiles; the assertions at the end pin the struct layouts.
 */
#pragma once
// The processing side: IComponent with its buses, IAudioProcessor with the structures that
// carry a block of audio, parameter changes and events.

#include "platform/vst3/base.h"

namespace Steinberg {
namespace Vst {

using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using Sample32 = float;
using Sample64 = double;
using Speaker = uint64;
using SpeakerArrangement = uint64;

enum MediaTypes : int32
{
  kAudio = 0,
  kEvent,
  kNumMediaTypes
};
enum BusDirections : int32
{
  kInput = 0,
  kOutput
};
enum BusTypes : int32
{
  kMain = 0,
  kAux
};
enum IoModes : int32
{
  kSimple = 0,
  kAdvanced,
  kOfflineProcessing
};
enum ProcessModes : int32
{
  kRealtime = 0,
  kPrefetch,
  kOffline
};
enum SymbolicSampleSizes : int32
{
  kSample32 = 0,
  kSample64
};

static constexpr uint32 kNoTail = 0;
// A sentinel for getTailSamples, not a length: test for it before adding the tail to a sample
// count, or the sum can wrap.
static constexpr uint32 kInfiniteTail = kMaxInt32u;

// Speakers: one bit each.
static constexpr Speaker kSpeakerL = 1ull << 0;
static constexpr Speaker kSpeakerR = 1ull << 1;
static constexpr Speaker kSpeakerC = 1ull << 2;
static constexpr Speaker kSpeakerLfe = 1ull << 3;
static constexpr Speaker kSpeakerLs = 1ull << 4;
static constexpr Speaker kSpeakerRs = 1ull << 5;
// Mono has a bit of its own, so a mono arrangement is not equal to a left-only or centre-only one,
// although each has one channel.
static constexpr Speaker kSpeakerM = 1ull << 19;

namespace SpeakerArr {
static constexpr SpeakerArrangement kEmpty = 0;
static constexpr SpeakerArrangement kMono = kSpeakerM;
static constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// Each pass clears the lowest set bit, so the loop runs once per speaker. kStereo is binary 11: 3
// & 2 leaves 2, 2 & 1 leaves 0, and the result is 2. kEmpty skips the loop and gives 0. Bits
// without a named constant above are counted too.
inline int32 getChannelCount(SpeakerArrangement arr)
{
  int32 n = 0;
  for (; arr != 0; arr &= arr - 1)
    ++n;
  return n;
}
}  // namespace SpeakerArr

struct BusInfo
{
  enum BusFlags : uint32
  {
    kDefaultActive = 1 << 0,
    kIsControlVoltage = 1 << 1
  };

  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  // Holds 128 UTF-16 units including the terminating zero, so 127 are usable. It takes 256 bytes
  // inline, which puts busType at offset 268.
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo
{
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

class IComponent : public IPluginBase
{
public:
  virtual tresult PLUGIN_API getControllerClassId(TUID classId) = 0;
  virtual tresult PLUGIN_API setIoMode(IoMode mode) = 0;
  virtual int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) = 0;
  // The index counts from 0 within one pair of media type and direction, so audio input 0 and
  // event input 0 are different buses.
  virtual tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                        BusInfo& bus) = 0;
  // The caller fills inInfo with an input bus and channel; the answer comes back in outInfo.
  virtual tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index,
                                         TBool state) = 0;
  virtual tresult PLUGIN_API setActive(TBool state) = 0;
  // Must read exactly what getState writes, since hosts keep that stream in projects and presets.
  virtual tresult PLUGIN_API setState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getState(IBStream* state) = 0;

  VST3_DECLARE_IID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

struct ProcessSetup
{
  int32 processMode;
  int32 symbolicSampleSize;
  // An upper bound for ProcessData::numSamples, to size buffers by. Single blocks may be shorter.
  // Four bytes of padding follow, because sampleRate is aligned to offset 16.
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

struct AudioBusBuffers
{
  int32 numChannels;
  uint64 silenceFlags;  // bit n set: channel n is silent
  // Both members share one pointer at offset 16. Which one may be read depends on
  // symbolicSampleSize in the ProcessData; reading the other treats floats as doubles or the
  // reverse.
  union
  {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct Chord
{
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate
{
  enum FrameRateFlags : uint32
  {
    kPullDownRate = 1 << 0,
    kDropRate = 1 << 1
  };
  uint32 framesPerSecond;
  uint32 flags;
};

struct ProcessContext
{
  // One word mixes transport states (bits 1 to 3) with validity bits (8 and up). A field that has
  // a validity bit holds meaningful data only while that bit is set, so test kTempoValid before
  // reading tempo. sampleRate and projectTimeSamples have no such bit.
  enum StatesAndFlags : uint32
  {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18
  };

  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

// The automation points of one parameter within one block. Sample offsets count from the start of
// that block, not from the project start.
class IParamValueQueue : public FUnknown
{
public:
  virtual ParamID PLUGIN_API getParameterId() = 0;
  virtual int32 PLUGIN_API getPointCount() = 0;
  virtual tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

  VST3_DECLARE_IID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown
{
public:
  virtual int32 PLUGIN_API getParameterCount() = 0;
  // The index is a position in the list of changed parameters, not a ParamID; ask the returned
  // queue for its getParameterId.
  virtual IParamValueQueue* PLUGIN_API getParameterData(int32 index) = 0;
  virtual IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) = 0;

  VST3_DECLARE_IID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

// Note and data events. An effect without event buses never looks inside one.
struct Event;

class IEventList : public FUnknown
{
public:
  virtual int32 PLUGIN_API getEventCount() = 0;
  virtual tresult PLUGIN_API getEvent(int32 index, Event& e) = 0;
  virtual tresult PLUGIN_API addEvent(Event& e) = 0;

  VST3_DECLARE_IID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

// Five int32 values take 20 bytes and four of padding follow, then seven pointers from offset 24
// make 80 bytes. inputs and outputs are arrays of numInputs and numOutputs entries. The parameter,
// event and context pointers are optional, so check them for null before use.
struct ProcessData
{
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown
{
public:
  // Each array holds one arrangement per bus, with numIns and numOuts entries.
  virtual tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index,
                                               SpeakerArrangement& arr) = 0;
  virtual tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 PLUGIN_API getLatencySamples() = 0;
  // Comes while the component is inactive, before setActive(true), so memory for
  // maxSamplesPerBlock can be allocated here rather than in process().
  virtual tresult PLUGIN_API setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult PLUGIN_API setProcessing(TBool state) = 0;
  virtual tresult PLUGIN_API process(ProcessData& data) = 0;
  virtual uint32 PLUGIN_API getTailSamples() = 0;

  VST3_DECLARE_IID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

class IProcessContextRequirements : public FUnknown
{
public:
  // These bits are numbered differently from ProcessContext::StatesAndFlags: kNeedTempo is bit 6
  // while kTempoValid is bit 10. The two sets must not be mixed.
  enum Flags : uint32
  {
    kNeedSystemTime = 1 << 0,
    kNeedContinousTimeSamples = 1 << 1,
    kNeedProjectTimeMusic = 1 << 2,
    kNeedBarPositionMusic = 1 << 3,
    kNeedCycleMusic = 1 << 4,
    kNeedSamplesToNextClock = 1 << 5,
    kNeedTempo = 1 << 6,
    kNeedTimeSignature = 1 << 7,
    kNeedChord = 1 << 8,
    kNeedFrameRate = 1 << 9,
    kNeedTransportState = 1 << 10
  };
  virtual uint32 PLUGIN_API getProcessContextRequirements() = 0;

  VST3_DECLARE_IID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

class IAudioPresentationLatency : public FUnknown
{
public:
  virtual tresult PLUGIN_API setAudioPresentationLatencySamples(BusDirection dir, int32 busIndex,
                                                                uint32 latencyInSamples) = 0;

  VST3_DECLARE_IID(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);
};

// No padding here: 12 bytes of integers, 256 of name and 8 more integers make 276.
static_assert(sizeof(BusInfo) == 276, "BusInfo layout");
static_assert(offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12 &&
                  offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272,
              "BusInfo layout");
static_assert(sizeof(RoutingInfo) == 12, "RoutingInfo layout");
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, maxSamplesPerBlock) == 8 &&
                  offsetof(ProcessSetup, sampleRate) == 16,
              "ProcessSetup layout");
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
                  offsetof(AudioBusBuffers, channelBuffers32) == 16 &&
                  offsetof(AudioBusBuffers, channelBuffers64) == 16,
              "AudioBusBuffers layout");
static_assert(sizeof(Chord) == 4 && sizeof(FrameRate) == 8, "Chord / FrameRate layout");
// The layout has two gaps: four bytes after state, to align sampleRate at 8, and four after
// samplesToNextClock, to round 108 up to 112.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
                  offsetof(ProcessContext, tempo) == 72 &&
                  offsetof(ProcessContext, timeSigNumerator) == 80 &&
                  offsetof(ProcessContext, chord) == 88 &&
                  offsetof(ProcessContext, smpteOffsetSubframes) == 92 &&
                  offsetof(ProcessContext, frameRate) == 96 &&
                  offsetof(ProcessContext, samplesToNextClock) == 104,
              "ProcessContext layout");
// Holds only with 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, numOutputs) == 16 &&
                  offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
                  offsetof(ProcessData, inputParameterChanges) == 40 &&
                  offsetof(ProcessData, outputParameterChanges) == 48 &&
                  offsetof(ProcessData, inputEvents) == 56 &&
                  offsetof(ProcessData, outputEvents) == 64 &&
                  offsetof(ProcessData, processContext) == 72,
              "ProcessData layout");

}  // namespace Vst
}  // namespace Steinberg
