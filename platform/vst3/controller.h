/*
 * Fixes the binary contract over which a host and an edit controller exchange plain records and
 * virtual calls; nothing here has a body or keeps state. The host walks parameters by index with
 * getParameterCount and getParameterInfo, then addresses each one by the ParamID found in its
 * record. Edits made in the plug-in's own editor go the other way, through the IComponentHandler
 * passed to setComponentHandler. Optional abilities sit in interfaces of their own, reached
 * through queryInterface. Records cross the boundary as raw memory, so the assertions at the end
 * stop the build if a layout shifts.
 */
#pragma once
// The edit-controller side: parameters, the host's component handler, units and programs,
// and the messages between a separate component and controller.

#include "platform/vst3/processor.h"

namespace Steinberg {

// Declared in Steinberg, not in Vst, so that createView names the right type. A forward
// declaration is enough because only a pointer is passed.
class IPlugView;

namespace Vst {

using KnobMode = int32;
using AttrID = const char8*;

enum KnobModes : int32
{
  kCircularMode = 0,
  kRelativCircularMode,
  kLinearMode
};

namespace ViewType {
static constexpr const char8* kEditor = "editor";
}

// The host passes the record by reference and the controller fills it. Field order and types are
// part of the binary interface: a field added or widened moves every later one.
struct ParameterInfo
{
  enum ParameterFlags : int32
  {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    // The values jump from bit 4 (16) to bit 15 (32768) and bit 16 (65536), so flags needs its
    // full 32 bits; narrowing it to 16 would lose kIsBypass.
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16
  };

  // Identifies the parameter in every later call, whereas paramIndex only serves to list them. The
  // two need not be equal.
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // Counts the steps between values, not the values: 1 is a two-state switch, and 3 gives four
  // values at 0, 1/3, 2/3 and 1 normalised.
  int32 stepCount;  // 0: continuous
  // Normalised to 0..1 like the values given to setParamNormalized, not in the units shown to the
  // user.
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

// Flags of IComponentHandler::restartComponent.
enum RestartFlags : int32
{
  // Each value is one bit, so several changes can be reported in a single call: kIoChanged |
  // kLatencyChanged is 2 | 8 = 10.
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
  kMidiCCAssignmentChanged = 1 << 5,
  kNoteExpressionChanged = 1 << 6,
  kIoTitlesChanged = 1 << 7,
  kPrefetchableSupportChanged = 1 << 8,
  kRoutingInfoChanged = 1 << 9,
  kKeyswitchChanged = 1 << 10,
  kParamIDMappingChanged = 1 << 11
};

// The host's side of an edit controller. Called by the plug-in on the main thread.
class IComponentHandler : public FUnknown
{
public:
  // One user gesture is beginEdit, any number of performEdit calls, then endEdit, all with the
  // same id. The host relies on the bracket to group the gesture when recording automation, so
  // each beginEdit needs its endEdit.
  virtual tresult PLUGIN_API beginEdit(ParamID id) = 0;
  virtual tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult PLUGIN_API endEdit(ParamID id) = 0;
  virtual tresult PLUGIN_API restartComponent(int32 flags) = 0;

  VST3_DECLARE_IID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

// Derives from FUnknown and not from IComponentHandler, so a handler pointer must not be cast to
// it. Use queryInterfaceOf, expect null from hosts without it, and release the reference it
// returns.
class IComponentHandler2 : public FUnknown
{
public:
  virtual tresult PLUGIN_API setDirty(TBool state) = 0;
  // The default argument is filled in by the compiler at the call and is no part of the table; the
  // host just receives a pointer to "editor".
  virtual tresult PLUGIN_API requestOpenEditor(FIDString name = ViewType::kEditor) = 0;
  virtual tresult PLUGIN_API startGroupEdit() = 0;
  virtual tresult PLUGIN_API finishGroupEdit() = 0;

  VST3_DECLARE_IID(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
};

// Inherits IPluginBase, as the component interface does, so an object offering both contains more
// than one FUnknown. A conversion to FUnknown must then name the path it takes.
class IEditController : public IPluginBase
{
public:
  // Receives the state written by the component, so that the controller can bring its parameters
  // into line with it. The setState and getState pair below carries the controller's own data
  // instead.
  virtual tresult PLUGIN_API setComponentState(IBStream* state) = 0;
  virtual tresult PLUGIN_API setState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getState(IBStream* state) = 0;
  virtual int32 PLUGIN_API getParameterCount() = 0;
  virtual tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  virtual tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                   String128 string) = 0;
  // The text comes in through a non-const pointer, yet it is input; the result goes to
  // valueNormalized.
  virtual tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                                   ParamValue& valueNormalized) = 0;
  virtual ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue PLUGIN_API getParamNormalized(ParamID id) = 0;
  virtual tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* PLUGIN_API createView(FIDString name) = 0;

  VST3_DECLARE_IID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

class IEditController2 : public FUnknown
{
public:
  virtual tresult PLUGIN_API setKnobMode(KnobMode mode) = 0;
  virtual tresult PLUGIN_API openHelp(TBool onlyCheck) = 0;
  virtual tresult PLUGIN_API openAboutBox(TBool onlyCheck) = 0;

  VST3_DECLARE_IID(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
};

static constexpr UnitID kRootUnitId = 0;
// The parent of the root unit. Zero cannot mean "no parent" because it is the root's own id, so a
// walk up the tree ends at -1.
static constexpr UnitID kNoParentUnitId = -1;
static constexpr ProgramListID kNoProgramListId = -1;
static constexpr int32 kAllProgramInvalid = -1;

struct UnitInfo
{
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};

struct ProgramListInfo
{
  ProgramListID id;
  String128 name;
  int32 programCount;
};

class IUnitInfo : public FUnknown
{
public:
  virtual int32 PLUGIN_API getUnitCount() = 0;
  virtual tresult PLUGIN_API getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 PLUGIN_API getProgramListCount() = 0;
  virtual tresult PLUGIN_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  virtual tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex,
                                            String128 name) = 0;
  virtual tresult PLUGIN_API getProgramInfo(ProgramListID listId, int32 programIndex,
                                            CString attributeId, String128 attributeValue) = 0;
  virtual tresult PLUGIN_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult PLUGIN_API getProgramPitchName(ProgramListID listId, int32 programIndex,
                                                 int16 midiPitch, String128 name) = 0;
  virtual UnitID PLUGIN_API getSelectedUnit() = 0;
  virtual tresult PLUGIN_API selectUnit(UnitID unitId) = 0;
  virtual tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex,
                                          int32 channel, UnitID& unitId) = 0;
  // The first argument is a program list id when programIndex names a program, and a unit id when
  // the index is negative, so look at programIndex before using the id.
  virtual tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex,
                                                IBStream* data) = 0;

  VST3_DECLARE_IID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

class IProgramListData : public FUnknown
{
public:
  virtual tresult PLUGIN_API programDataSupported(ProgramListID listId) = 0;
  virtual tresult PLUGIN_API getProgramData(ProgramListID listId, int32 programIndex,
                                            IBStream* data) = 0;
  virtual tresult PLUGIN_API setProgramData(ProgramListID listId, int32 programIndex,
                                            IBStream* data) = 0;

  VST3_DECLARE_IID(0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF);
};

class IAttributeList : public FUnknown
{
public:
  virtual tresult PLUGIN_API setInt(AttrID id, int64 value) = 0;
  virtual tresult PLUGIN_API getInt(AttrID id, int64& value) = 0;
  virtual tresult PLUGIN_API setFloat(AttrID id, double value) = 0;
  virtual tresult PLUGIN_API getFloat(AttrID id, double& value) = 0;
  virtual tresult PLUGIN_API setString(AttrID id, const TChar* string) = 0;
  // The size is in bytes although the text is 16-bit: a 128-unit buffer is passed as 256.
  virtual tresult PLUGIN_API getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
  virtual tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
  // Hands out a pointer and a size through its reference arguments, where getString fills a buffer
  // supplied by the caller.
  virtual tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;

  VST3_DECLARE_IID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

// An identifier with an attribute list. The plug-in gets one from
// IHostApplication::createInstance, sets the id, fills the attributes and passes it to
// IConnectionPoint::notify.
class IMessage : public FUnknown
{
public:
  virtual FIDString PLUGIN_API getMessageID() = 0;
  virtual void PLUGIN_API setMessageID(FIDString id) = 0;
  virtual IAttributeList* PLUGIN_API getAttributes() = 0;

  VST3_DECLARE_IID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
};

// Joins a separate component and controller (main thread).
class IConnectionPoint : public FUnknown
{
public:
  virtual tresult PLUGIN_API connect(IConnectionPoint* other) = 0;
  virtual tresult PLUGIN_API disconnect(IConnectionPoint* other) = 0;
  virtual tresult PLUGIN_API notify(IMessage* message) = 0;

  VST3_DECLARE_IID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

// 4 bytes of id, three texts of 256 and 4 of stepCount make 776, a multiple of 8, so the double
// follows without padding; 8 + 4 + 4 more give 792.
static_assert(sizeof(ParameterInfo) == 792, "ParameterInfo layout");
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
                  offsetof(ParameterInfo, units) == 516 &&
                  offsetof(ParameterInfo, stepCount) == 772 &&
                  offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
                  offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788,
              "ParameterInfo layout");
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 &&
                  offsetof(UnitInfo, programListId) == 264,
              "UnitInfo layout");
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260,
              "ProgramListInfo layout");

}  // namespace Vst
}  // namespace Steinberg
