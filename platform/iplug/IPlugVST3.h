#pragma once
// The plug-in framework behind the VST 3 interfaces: one object is component, audio
// processor, edit controller and unit information (one program list of the presets).
//
// What the host sees:
//  - buses: one main audio input and one main output, with the channel pairs of the
//    plug-in's channel-I/O list (e.g. mono or stereo, equal on both sides);
//  - parameters, in this order: "Preset" (program change over the presets), "Bypass" (the
//    host-side bypass: input copied to output), then one per IParam with id = index;
//  - state: the edit controller's getState/setState carry the parameters' real values
//    (8 bytes each, little-endian IEEE, index order) and the host-side bypass flag
//    (4 bytes, little-endian); the component's own getState/setState carry nothing.
//
// Threads (as hosts call them): everything on the host's main thread except process (audio
// thread, mMutex held for the whole call) and setProcessing. getParamNormalized and
// setParamNormalized take no lock and touch only atomics, except that setParamNormalized of
// "Preset" restores the preset under mMutex, as a state restore does.
//
// Values the plug-in changes on its own (a preset chosen by the host, a state restored) are
// told to the host with restartComponent(kParamValuesChanged), only ever on the main thread
// and never from inside setParamNormalized: a restore of the state tells it before
// setEditorState returns; anything else raises a flag that the next tick on the host's run
// loop answers (the framework's timer while initialised, when the host offers a run loop
// through its context, and the editor's timer while the editor is open). A preset restored
// by the processing call also reports every plug-in parameter's new value in that block's
// output parameter changes, for hosts that offer no run loop.

#include <atomic>

#include "platform/iplug/IPlugBase.h"
#include "platform/vst3/RunLoopTimer.h"
#include "platform/vst3/SingleComponentEffect.h"

class IPlugVST3 : public IPlugBase,
                  public Steinberg::Vst::SingleComponentEffect,
                  public Steinberg::Vst::IUnitInfo
{
public:
  // Identifiers of the framework's own host parameters: 'prst' and 'bpas'.
  static constexpr Steinberg::Vst::ParamID kPresetParamId = 0x70727374;
  static constexpr Steinberg::Vst::ParamID kBypassParamId = 0x62706173;
  // The one program list (the presets) and the unit that holds it.
  static constexpr Steinberg::Vst::ProgramListID kPresetListId = 1;
  // Bytes of the state after the parameters' values: the host-side bypass flag.
  static constexpr int kBypassFlagBytes = 4;
  // Period of the framework's timer on the host's run loop.
  static constexpr Steinberg::Linux::TimerInterval kIdleIntervalMs = 50;
  // Sample rates setupProcessing accepts, in hertz. Hosts run from 8 kHz to 768 kHz and test
  // tools go past 1.2 MHz; the range reaches eight times below the lowest of these and more
  // than three times above the highest, and refuses the rates no one uses (down to the
  // smallest and up to the largest double).
  static constexpr double kMinSampleRate = 1000.0;
  static constexpr double kMaxSampleRate = 4000000.0;

  IPlugVST3(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
            const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
            int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks,
            bool plugIsInst, int plugScChans);
  ~IPlugVST3() override;

  // ---- IPlugBase: edits by the user reach the host through the component handler (main)
  void BeginInformHostOfParamChange(int idx) override;
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  void EndInformHostOfParamChange(int idx) override;
  // Main thread: tells the host of values the plug-in changed on its own, if any.
  void OnIdle() override;

  // ---- FUnknown: adds IUnitInfo to the base's interfaces
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // ---- IPluginBase (main)
  // Buses, the host parameters, then preset 0 restored (OnParamChange for every parameter);
  // the framework's timer starts on the run loop of context (or else of the factory's host
  // context) when it offers one. kResultFalse when already initialised; kOutOfMemory (and
  // not initialised) when memory runs out.
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  // Stops the framework's timer, then as the base.
  Steinberg::tresult PLUGIN_API terminate() override;

  // ---- IComponent (main)
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type,
                                          Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type,
                                           Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                           Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type,
                                            Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index,
                                            Steinberg::TBool state) override;
  // Off: OnProcessingStopped under mMutex first. Then as the base.
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;

  // ---- IAudioProcessor
  // Main, while inactive: one input and one output arrangement whose channel counts are an
  // accepted pair; anything else answers kResultFalse and keeps the current arrangements.
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir,
                                                  Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  // Main: 32- and 64-bit samples.
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  // Main: the plug-in's latency.
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  // Main, while inactive, no lock: sample sizes other than 32 and 64 bits answer kResultFalse
  // and a sample rate outside [kMinSampleRate, kMaxSampleRate] (or not a number)
  // kInvalidArgument; either way the previous set-up stays as it was. Else stores the rate
  // and block size (resizing the scratch buffers) and calls Reset. The host-side bypass stays
  // as the host set it.
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  // Audio thread, mMutex held throughout: applies the last point of every changed
  // parameter's queue, then runs the block (see IPlugBase::ProcessBlock). A block without
  // samples, buses or buffers only applies the parameter changes. When "Preset" restored a
  // preset, every plug-in parameter's value goes to the output parameter changes (offset 0).
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  // Main or audio thread. Off: OnProcessingStopped under mMutex first. Then as the base.
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;

  // ---- IEditController (main)
  // Under mMutex: the state (see the top of this file). A null stream answers
  // kInvalidArgument; a stream that does not take every byte answers kResultFalse.
  Steinberg::tresult PLUGIN_API getEditorState(Steinberg::IBStream* state) override;
  // Under mMutex. Values wholly delivered are applied (limited to their ranges; one that is
  // not a number becomes the parameter's default), then OnParamChange for every parameter.
  // When anything was applied, the host is told (restartComponent) after the lock is released.
  // The flag: 4 bytes set the host-side bypass; a stream that ends right after the values
  // (success, no flag bytes) turns it off. A stream that ends before all values or inside the
  // flag, or whose flag read fails, answers kResultFalse and leaves the bypass as it was.
  // A null stream answers kInvalidArgument and changes nothing.
  Steinberg::tresult PLUGIN_API setEditorState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  // Reads at most the 128 units of a String128 from string, terminated or not.
  Steinberg::tresult PLUGIN_API
  getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                        Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(
      Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(
      Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue plainValue) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  // Nothing is sent to the host from here. A plug-in parameter (any thread, no lock):
  // IParam::SetNormalized only (no OnParamChange). The host-side bypass (any thread, no
  // lock): on above 0.5, at once (what getParamNormalized and the state report; process takes
  // it for the next block). "Preset" (main thread): the preset it selects is restored as the
  // processing call restores it, and the host is told at the next tick. A value that is not a
  // number changes nothing. kResultOk for these, kResultFalse for any other id (and for
  // "Preset" without presets).
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  // "editor": a new view of the editor, or null without one (also when memory runs out).
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // ---- IUnitInfo (main): the root unit with the program list of the presets
  Steinberg::int32 PLUGIN_API getUnitCount() override;
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex,
                                            Steinberg::Vst::UnitInfo& info) override;
  Steinberg::int32 PLUGIN_API getProgramListCount() override;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                   Steinberg::Vst::ProgramListInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId,
                                               Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId,
                                               Steinberg::int32 programIndex,
                                               Steinberg::Vst::CString attributeId,
                                               Steinberg::Vst::String128 attributeValue) override;
  Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                     Steinberg::int32 programIndex) override;
  Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId,
                                                    Steinberg::int32 programIndex,
                                                    Steinberg::int16 midiPitch,
                                                    Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
  Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type,
                                             Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 busIndex, Steinberg::int32 channel,
                                             Steinberg::Vst::UnitID& unitId) override;
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId,
                                                   Steinberg::int32 programIndex,
                                                   Steinberg::IBStream* data) override;

private:
  // One host parameter, in the order the host lists them.
  enum class HostParamKind
  {
    kPreset,
    kBypass,
    kPlug
  };
  struct HostParam
  {
    Steinberg::Vst::ParamID id;
    HostParamKind kind;
  };

  // Audio thread, mMutex held: one parameter change from the host (normalised value). True
  // when it restored a preset.
  bool ApplyHostParamChange(Steinberg::Vst::ParamID id, double value);
  // The host-side bypass from its normalised value: on above 0.5; not a number: unchanged.
  void SetHostBypass(double value);
  // The preset that a normalised "Preset" value selects, restored (under mMutex) and noted
  // for the host. False when nothing was restored (no presets, not a number).
  bool RestorePresetFromHost(double value);
  // Audio thread: every plug-in parameter's normalised value at offset 0 of out (may be null).
  void ReportParamValues(Steinberg::Vst::IParameterChanges* out);
  // OnProcessingStopped under mMutex (so that no block runs meanwhile).
  void StopProcessing();
  // The body of setEditorState.
  Steinberg::tresult RestoreEditorState(Steinberg::IBStream* state);
  // Any thread: values changed without the host asking for each one; the host is told later.
  void NoteValuesChanged() { mValuesChanged.store(true, std::memory_order_release); }
  // Main thread: restartComponent(kParamValuesChanged) when values were noted (and there is a
  // component handler to tell).
  void TellHostOfChangedValues();
  static void IdleTimerTick(void* self) { static_cast<IPlugVST3*>(self)->OnIdle(); }
  // The plug-in parameter with this host id, or null.
  IParam* PlugParam(Steinberg::Vst::ParamID id) const;
  // The preset that a normalised Preset value selects, and back.
  int PresetIndexFromNormalized(double value) const;
  double PresetNormalizedFromIndex(int idx) const;

  std::vector<HostParam> mHostParams;
  Steinberg::Vst::SpeakerArrangement mInputArrangement;
  Steinberg::Vst::SpeakerArrangement mOutputArrangement;
  bool mInputBusActive = true;
  bool mOutputBusActive = true;
  std::atomic<bool> mValuesChanged{false};
  Steinberg::RunLoopTimer mIdleTimer{&IPlugVST3::IdleTimerTick, this};
};
