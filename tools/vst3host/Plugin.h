#pragma once
// One plug-in instance, driven as a host drives it.
//
//   auto module = vst3host::Module::load(bundle, error);
//   auto plugin = vst3host::Plugin::createEffect(module, error);   // first "Audio Module Class"
//   vst3host::StartOptions opt;  opt.sampleRate = 48000; opt.maxBlock = 512; opt.channels = 2;
//   plugin->start(opt, error);   // arrangements, buses, setupProcessing, setActive, setProcessing
//   plugin->setParameter(id, 0.5);                  // a host edit, sent with the next block
//   plugin->process(inPtrs, outPtrs, frames);       // float** or double**; in == out: in place
//   auto state = plugin->saveState();  plugin->loadState(state);
//   plugin.reset();                                 // stops, terminates, releases
//
// Creation: the class's IComponent is created and initialised with the module's host
// context; IAudioProcessor is asked of it. The edit controller is the component itself when
// it offers IEditController (a single-component effect), else an instance of the class named
// by getControllerClassId, initialised the same way, connected through IConnectionPoint when
// both sides offer it, and given the component's state (setComponentState). The controller
// gets our ComponentHandler.
//
// Teardown (destructor, in this order): setProcessing(false) and setActive(false) when they
// are on, disconnect, setComponentHandler(null), terminate the separate controller and
// release it, terminate the component, release every interface; the Module (shared) calls
// ModuleExit and dlcloses when its last owner goes.
//
// Every raw interface is public so a test can call anything directly. Methods answer the
// plug-in's own result code unless said otherwise.
//
// Threads: all calls on one thread, except process / flush / processData, which a test may
// call on a second ("audio") thread while the first keeps to main-thread calls. The
// host-side queue behind setParameter / pendingChanges, outputChanges and processContext
// belong to the processing side: while another thread processes, edit through
// controller()->setParamNormalized and hand process a ParameterChanges of the audio thread's
// own.

#include <memory>
#include <string>
#include <vector>

#include "platform/vst3/vst3.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/ParameterChanges.h"

namespace vst3host {

struct StartOptions
{
  double sampleRate = 48000.0;
  int32 maxBlock = 512;
  int32 channels = 2;  // main input and output: 1 mono, 2 stereo
  bool use64 = false;  // kSample64 instead of kSample32
  int32 processMode = Vst::kRealtime;
};

struct BusDescription
{
  Vst::BusInfo info{};
  std::string name;
  Vst::SpeakerArrangement arrangement = 0;  // from getBusArrangement (audio buses)
  int32 channels = 0;                       // of the arrangement (else the info's count)
};

struct Parameter
{
  Vst::ParameterInfo info{};
  std::string title, shortTitle, units;
};

struct State
{
  tresult componentResult = kResultFalse;   // IComponent::getState
  tresult controllerResult = kResultFalse;  // IEditController::getState
  std::vector<uint8_t> component;
  std::vector<uint8_t> controller;
};

struct LoadStateResult
{
  tresult component = kResultFalse;              // IComponent::setState
  tresult componentToController = kResultFalse;  // IEditController::setComponentState
  tresult controller = kResultFalse;             // IEditController::setState
};

class Plugin
{
public:
  static std::unique_ptr<Plugin> create(std::shared_ptr<Module> module, int classIndex,
                                        std::string& error);
  // The first class of category "Audio Module Class".
  static std::unique_ptr<Plugin> createEffect(std::shared_ptr<Module> module, std::string& error);
  ~Plugin();

  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // ---- raw interfaces (no reference for the caller)
  Vst::IComponent* component() const { return mComponent; }
  Vst::IAudioProcessor* processor() const { return mProcessor; }
  Vst::IEditController* controller() const { return mController; }  // may be null
  bool isSingleComponent() const { return mSingle; }
  bool isConnected() const { return mConnected; }
  Module& module() const { return *mModule; }
  const ClassRecord& classRecord() const { return mClass; }
  ComponentHandler& handler() { return mHandler; }

  // ---- buses
  std::vector<BusDescription> buses(Vst::MediaType type, Vst::BusDirection dir) const;
  // setBusArrangements for every audio bus: the main input and output with these channel
  // counts (1 kMono, 2 kStereo, 0 kEmpty), every other bus with its current arrangement.
  tresult setMainChannels(int32 inChannels, int32 outChannels);
  // Channels of the main input / output bus now (0 when there is none).
  int32 mainInputChannels() const;
  int32 mainOutputChannels() const;
  // activateBus for the main audio input and output buses; answers the first failure.
  tresult activateMainBuses(bool on);

  // ---- lifecycle
  tresult setupProcessing(double sampleRate, int32 maxBlock, bool use64,
                          int32 processMode = Vst::kRealtime);
  tresult setActive(bool on);
  tresult setProcessing(bool on);
  bool isActive() const { return mActive; }
  bool isProcessing() const { return mProcessing; }
  const Vst::ProcessSetup& processSetup() const { return mSetup; }
  // setMainChannels(channels, channels) (the plug-in must then report them), main buses on,
  // setupProcessing, setActive(true), setProcessing(true). False with error on the first
  // refusal (a refused setProcessing is reported only in error: many plug-ins answer
  // kNotImplemented there, which hosts accept).
  bool start(const StartOptions& options, std::string& error);
  // setProcessing(false), setActive(false), as far as they are on.
  void stop();

  // ---- processing (after start)
  // One block on the main buses: in and out hold the main buses' channel pointers (in == out,
  // or the same channel memory, processes in place). changes: this block's input parameter
  // changes; null sends the edits queued by setParameter (and clears them). Other buses get
  // silent buffers. Answers kInvalidArgument without calling the plug-in when the sample size
  // differs from the set-up or frames is negative or above the set-up's maximum block.
  tresult process(float* const* in, float* const* out, int32 frames,
                  Vst::IParameterChanges* changes = nullptr);
  tresult process(double* const* in, double* const* out, int32 frames,
                  Vst::IParameterChanges* changes = nullptr);
  enum class Flush
  {
    kNullBuffers,   // numInputs = numOutputs = 0, null bus arrays
    kZeroChannels,  // every bus present with numChannels 0 and null channel arrays
    kZeroFrames     // ordinary buffers, numSamples 0
  };
  // A block without audio (hosts send these to deliver parameter changes).
  tresult flush(Flush kind, Vst::IParameterChanges* changes = nullptr);
  // Hands data to process as it is, with nothing filled in.
  tresult processData(Vst::ProcessData& data);
  // What the plug-in wrote to the output parameter changes in the last block (also noted in
  // the handler's record, as a host takes them).
  ParameterChanges& outputChanges() { return mOutputChanges; }
  // The transport context sent with each block (playing, 120 BPM, 4/4); the position
  // advances by each block's frames.
  Vst::ProcessContext& processContext() { return mContext; }

  // ---- parameters (through the edit controller; empty / false without one)
  std::vector<Parameter> parameters() const;
  // The parameter with this title (exact match), or false.
  bool findParameter(const std::string& title, Parameter& out) const;
  std::string valueText(Vst::ParamID id, double normalized, tresult* result = nullptr) const;
  bool valueFromText(Vst::ParamID id, const std::string& text, double& normalized) const;
  double toPlain(Vst::ParamID id, double normalized) const;
  double toNormalized(Vst::ParamID id, double plain) const;
  double getNormalized(Vst::ParamID id) const;
  // A host-side edit: setParamNormalized on the controller, the value queued at offset 0 for
  // the next process call without changes of its own, and noted in the handler's record.
  // Answers setParamNormalized's result.
  tresult setParameter(Vst::ParamID id, double normalized);
  ParameterChanges& pendingChanges() { return mPending; }

  // ---- state, in the hosts' order
  // IComponent::getState, then IEditController::getState (both also for a single component).
  State saveState();
  // IComponent::setState, then IEditController::setComponentState with the same bytes, then
  // IEditController::setState. Each gets a fresh stream at its start.
  LoadStateResult loadState(const State& state);

private:
  Plugin() = default;
  bool init(std::shared_ptr<Module> module, int classIndex, std::string& error);
  void prepareBuffers();
  template <typename Sample>
  tresult processBlock(Sample* const* in, Sample* const* out, int32 frames,
                       Vst::IParameterChanges* changes, bool is64);
  void fillData(Vst::ProcessData& data, int32 frames, Vst::IParameterChanges* changes);
  // The plug-in's output parameter changes of the last block go into the handler's record.
  void noteOutputChanges();
  void advanceContext(int32 frames);

  std::shared_ptr<Module> mModule;
  ClassRecord mClass;
  Vst::IComponent* mComponent = nullptr;
  Vst::IAudioProcessor* mProcessor = nullptr;
  Vst::IEditController* mController = nullptr;
  Vst::IConnectionPoint* mComponentPoint = nullptr;
  Vst::IConnectionPoint* mControllerPoint = nullptr;
  bool mSingle = false;
  bool mConnected = false;
  bool mControllerInitialized = false;
  bool mActive = false;
  bool mProcessing = false;
  Vst::ProcessSetup mSetup{};

  ComponentHandler mHandler;
  EventList mInputEvents;
  EventList mOutputEvents;
  ParameterChanges mPending;
  ParameterChanges mOutputChanges;
  Vst::ProcessContext mContext{};

  // Per audio bus: the buffers handed to process. Index 0 of each is the main bus when it
  // exists; others point at silent scratch memory.
  struct BusBuffers
  {
    int32 channels = 0;
    bool main = false;
    std::vector<float*> ptr32;
    std::vector<double*> ptr64;
    std::vector<std::vector<double>> scratch;  // big enough for either sample size
  };
  std::vector<BusBuffers> mIn, mOut;
  std::vector<Vst::AudioBusBuffers> mInBuses, mOutBuses;
};

}  // namespace vst3host
