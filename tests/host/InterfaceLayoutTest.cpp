// The binary shape of our VST 3 declarations: identifiers byte for byte and the position of
// every method in its interface's table. (Struct sizes and offsets are checked by the
// static_asserts next to the structs.)

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst3/vst3.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The table slot of a virtual member function (Itanium C++ ABI: the pointer holds 1 + the
// byte offset into the table).
template <typename F>
long slotOf(F f)
{
  // Mirrors the two words of a member function pointer. The language offers no cast from such a
  // pointer to an integer, so its bytes are copied into this struct with memcpy.
  struct Rep
  {
    std::uintptr_t ptr;
    // Adjusts the object pointer for a call through another base. It has no bearing on the
    // position in the table, so it is not read.
    std::ptrdiff_t adj;
  } rep;
  // Stops the build where member pointers have a different size, instead of letting memcpy read
  // past the argument or leave part of it behind.
  static_assert(sizeof(F) == sizeof(Rep), "member pointer layout");
  std::memcpy(&rep, &f, sizeof(rep));
  // Table offsets are multiples of the pointer size, so the added 1 is the whole remainder for a
  // virtual function. This only records a failure; the number returned afterwards has no meaning.
  EXPECT_EQ(rep.ptr % sizeof(void*), 1u) << "not a virtual function";
  // With 8-byte pointers, a stored 25 gives (25 - 1) / 8 = 3, the first slot after the three
  // methods of FUnknown.
  return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

// Pairs an identifier declared in our headers with the same identifier written out as numbers, so
// that a typing error in the declaration shows up.
struct IidCase
{
  const char* name;
  // Points to 16 raw bytes, not to text: zeros can occur inside and nothing ends it, so it must be
  // compared by length.
  const char* iid;
  uint32 words[4];
};

// The four words of each interface identifier, as every VST 3 host and plug-in uses them.
const IidCase kIids[] = {
    {"FUnknown", FUnknown::iid, {0x00000000, 0x00000000, 0xC0000000, 0x00000046}},
    {"IPluginBase", IPluginBase::iid, {0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625}},
    {"IPluginFactory", IPluginFactory::iid, {0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F}},
    {"IPluginFactory2", IPluginFactory2::iid, {0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB}},
    {"IPluginFactory3", IPluginFactory3::iid, {0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931}},
    {"IComponent", IComponent::iid, {0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802}},
    {"IAudioProcessor", IAudioProcessor::iid, {0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D}},
    {"IProcessContextRequirements",
     IProcessContextRequirements::iid,
     {0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0}},
    {"IAudioPresentationLatency",
     IAudioPresentationLatency::iid,
     {0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6}},
    {"IEditController", IEditController::iid, {0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E}},
    {"IEditController2", IEditController2::iid, {0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038}},
    {"IUnitInfo", IUnitInfo::iid, {0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1}},
    {"IProgramListData", IProgramListData::iid, {0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF}},
    {"IConnectionPoint", IConnectionPoint::iid, {0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1}},
    {"IMessage", IMessage::iid, {0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613}},
    {"IAttributeList", IAttributeList::iid, {0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4}},
    {"IBStream", IBStream::iid, {0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B}},
    {"ISizeableStream", ISizeableStream::iid, {0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F}},
    {"IParameterChanges", IParameterChanges::iid, {0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D}},
    {"IParamValueQueue", IParamValueQueue::iid, {0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA}},
    {"IEventList", IEventList::iid, {0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44}},
    {"IComponentHandler", IComponentHandler::iid, {0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6}},
    {"IComponentHandler2",
     IComponentHandler2::iid,
     {0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC}},
    {"IHostApplication", IHostApplication::iid, {0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5}},
    {"IPlugInterfaceSupport",
     IPlugInterfaceSupport::iid,
     {0x4FB58B9E, 0x9EAA4E0F, 0xAB361C1C, 0xCCB56FEA}},
    {"IPlugView", IPlugView::iid, {0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29}},
    {"IPlugFrame", IPlugFrame::iid, {0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3}},
    {"IPlugViewContentScaleSupport",
     IPlugViewContentScaleSupport::iid,
     {0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F}},
    {"IRunLoop", Linux::IRunLoop::iid, {0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389}},
    {"IEventHandler", Linux::IEventHandler::iid, {0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983}},
    {"ITimerHandler", Linux::ITimerHandler::iid, {0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9}},
};

// Hosts and plug-ins compare identifiers as 16 bytes, so the order of the bytes matters as much as
// the words. With the bytes of a word reversed, queryInterface would no longer recognise the
// interface.
TEST(InterfaceIds, AreTheFourWordsMostSignificantByteFirst)
{
  for (const IidCase& c : kIids)
  {
    // Built by shifting, so the result does not depend on the byte order of the machine. For the
    // third word of IPluginBase, 0x8358B348, the shifts 24, 16, 8 and 0 put 83 58 B3 48 into bytes
    // 8 to 11.
    unsigned char expected[16];
    for (int w = 0; w < 4; ++w)
      for (int b = 0; b < 4; ++b)
        expected[w * 4 + b] = static_cast<unsigned char>(c.words[w] >> (24 - 8 * b));
    EXPECT_EQ(0, std::memcmp(expected, c.iid, 16)) << c.name;
    TUID made;
    // The helper from our headers has to reach the same bytes as the declared identifier, which
    // ties makeTUID and iidEqual to the loop above.
    makeTUID(made, c.words[0], c.words[1], c.words[2], c.words[3]);
    EXPECT_TRUE(iidEqual(made, c.iid)) << c.name;
  }
  // FUnknown spelled out: eight zero bytes, C0 00 00 00, 00 00 00 46.
  const unsigned char unknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  // No shifting is involved here, so a wrong byte order shared by the loop and makeTUID would
  // still be noticed: the last word would then begin with 46 instead of ending with it.
  EXPECT_EQ(0, std::memcmp(unknown, FUnknown::iid, 16));
}

// Two interfaces with the same identifier could not be told apart in queryInterface, and a caller
// would then use the table of the wrong one. Copying a row or a declaration and forgetting to
// change the numbers is caught here.
TEST(InterfaceIds, AreAllDistinct)
{
  // The addresses are compared to leave out each row's comparison with itself. The remaining pairs
  // are met in both orders, so iidEqual is also tried with its arguments exchanged.
  for (const IidCase& a : kIids)
    for (const IidCase& b : kIids)
      if (&a != &b)
      {
        EXPECT_FALSE(iidEqual(a.iid, b.iid)) << a.name << " " << b.name;
      }
  // A null identifier has to count as unequal, without being read.
  EXPECT_FALSE(iidEqual(nullptr, FUnknown::iid));
}

// slot is measured from the compiled declaration, expected is written by hand. Taking both from
// the same source would make the comparison worthless.
struct SlotCase
{
  const char* name;
  long slot;
  long expected;
};

// Makes the row's label from the interface and method names, so a failure prints for example
// IBStream::seek. The method must not be overloaded, because slotOf could not tell which address
// is meant.
#define SLOT(I, m, n)                                                                              \
  SlotCase                                                                                         \
  {                                                                                                \
#I "::" #m, slotOf(&I::m), n                                                                   \
  }

// Host and plug-in are compiled separately and meet only through these tables: a call goes to a
// position, not to a name. If a method is moved, inserted or left out in a declaration, the calls
// after it land in the wrong function, possibly with the wrong arguments.
TEST(InterfaceTables, MethodsSitInTheirBinaryInterfaceSlots)
{
  // Slots 0 to 2 belong to FUnknown, so an interface built directly on it starts at 3. IComponent
  // and IEditController start at 5, after initialize and terminate. The second and third factory
  // interfaces continue the first one's numbering at 7 and 8, whereas IEditController2 and
  // IComponentHandler2 start again at 3. A virtual destructor in an interface would take two slots
  // in this ABI and move the methods declared after it.
  const std::vector<SlotCase> cases = {
      SLOT(FUnknown, queryInterface, 0),
      SLOT(FUnknown, addRef, 1),
      SLOT(FUnknown, release, 2),
      SLOT(IPluginBase, initialize, 3),
      SLOT(IPluginBase, terminate, 4),
      SLOT(IPluginFactory, getFactoryInfo, 3),
      SLOT(IPluginFactory, countClasses, 4),
      SLOT(IPluginFactory, getClassInfo, 5),
      SLOT(IPluginFactory, createInstance, 6),
      SLOT(IPluginFactory2, getClassInfo2, 7),
      SLOT(IPluginFactory3, getClassInfoUnicode, 8),
      SLOT(IPluginFactory3, setHostContext, 9),
      SLOT(IBStream, read, 3),
      SLOT(IBStream, write, 4),
      SLOT(IBStream, seek, 5),
      SLOT(IBStream, tell, 6),
      SLOT(ISizeableStream, getStreamSize, 3),
      SLOT(ISizeableStream, setStreamSize, 4),
      SLOT(IComponent, getControllerClassId, 5),
      SLOT(IComponent, setIoMode, 6),
      SLOT(IComponent, getBusCount, 7),
      SLOT(IComponent, getBusInfo, 8),
      SLOT(IComponent, getRoutingInfo, 9),
      SLOT(IComponent, activateBus, 10),
      SLOT(IComponent, setActive, 11),
      SLOT(IComponent, setState, 12),
      SLOT(IComponent, getState, 13),
      SLOT(IAudioProcessor, setBusArrangements, 3),
      SLOT(IAudioProcessor, getBusArrangement, 4),
      SLOT(IAudioProcessor, canProcessSampleSize, 5),
      SLOT(IAudioProcessor, getLatencySamples, 6),
      SLOT(IAudioProcessor, setupProcessing, 7),
      SLOT(IAudioProcessor, setProcessing, 8),
      SLOT(IAudioProcessor, process, 9),
      SLOT(IAudioProcessor, getTailSamples, 10),
      SLOT(IProcessContextRequirements, getProcessContextRequirements, 3),
      SLOT(IAudioPresentationLatency, setAudioPresentationLatencySamples, 3),
      SLOT(IParamValueQueue, getParameterId, 3),
      SLOT(IParamValueQueue, getPointCount, 4),
      SLOT(IParamValueQueue, getPoint, 5),
      SLOT(IParamValueQueue, addPoint, 6),
      SLOT(IParameterChanges, getParameterCount, 3),
      SLOT(IParameterChanges, getParameterData, 4),
      SLOT(IParameterChanges, addParameterData, 5),
      SLOT(IEventList, getEventCount, 3),
      SLOT(IEventList, getEvent, 4),
      SLOT(IEventList, addEvent, 5),
      SLOT(IEditController, setComponentState, 5),
      SLOT(IEditController, setState, 6),
      SLOT(IEditController, getState, 7),
      SLOT(IEditController, getParameterCount, 8),
      SLOT(IEditController, getParameterInfo, 9),
      SLOT(IEditController, getParamStringByValue, 10),
      SLOT(IEditController, getParamValueByString, 11),
      SLOT(IEditController, normalizedParamToPlain, 12),
      SLOT(IEditController, plainParamToNormalized, 13),
      SLOT(IEditController, getParamNormalized, 14),
      SLOT(IEditController, setParamNormalized, 15),
      SLOT(IEditController, setComponentHandler, 16),
      SLOT(IEditController, createView, 17),
      SLOT(IEditController2, setKnobMode, 3),
      SLOT(IEditController2, openHelp, 4),
      SLOT(IEditController2, openAboutBox, 5),
      SLOT(IComponentHandler, beginEdit, 3),
      SLOT(IComponentHandler, performEdit, 4),
      SLOT(IComponentHandler, endEdit, 5),
      SLOT(IComponentHandler, restartComponent, 6),
      SLOT(IComponentHandler2, setDirty, 3),
      SLOT(IComponentHandler2, requestOpenEditor, 4),
      SLOT(IComponentHandler2, startGroupEdit, 5),
      SLOT(IComponentHandler2, finishGroupEdit, 6),
      SLOT(IUnitInfo, getUnitCount, 3),
      SLOT(IUnitInfo, getUnitInfo, 4),
      SLOT(IUnitInfo, getProgramListCount, 5),
      SLOT(IUnitInfo, getProgramListInfo, 6),
      SLOT(IUnitInfo, getProgramName, 7),
      SLOT(IUnitInfo, getProgramInfo, 8),
      SLOT(IUnitInfo, hasProgramPitchNames, 9),
      SLOT(IUnitInfo, getProgramPitchName, 10),
      SLOT(IUnitInfo, getSelectedUnit, 11),
      SLOT(IUnitInfo, selectUnit, 12),
      SLOT(IUnitInfo, getUnitByBus, 13),
      SLOT(IUnitInfo, setUnitProgramData, 14),
      SLOT(IProgramListData, programDataSupported, 3),
      SLOT(IProgramListData, getProgramData, 4),
      SLOT(IProgramListData, setProgramData, 5),
      SLOT(IConnectionPoint, connect, 3),
      SLOT(IConnectionPoint, disconnect, 4),
      SLOT(IConnectionPoint, notify, 5),
      SLOT(IMessage, getMessageID, 3),
      SLOT(IMessage, setMessageID, 4),
      SLOT(IMessage, getAttributes, 5),
      SLOT(IAttributeList, setInt, 3),
      SLOT(IAttributeList, getInt, 4),
      SLOT(IAttributeList, setFloat, 5),
      SLOT(IAttributeList, getFloat, 6),
      SLOT(IAttributeList, setString, 7),
      SLOT(IAttributeList, getString, 8),
      SLOT(IAttributeList, setBinary, 9),
      SLOT(IAttributeList, getBinary, 10),
      SLOT(IHostApplication, getName, 3),
      SLOT(IHostApplication, createInstance, 4),
      SLOT(IPlugInterfaceSupport, isPlugInterfaceSupported, 3),
      SLOT(IPlugView, isPlatformTypeSupported, 3),
      SLOT(IPlugView, attached, 4),
      SLOT(IPlugView, removed, 5),
      SLOT(IPlugView, onWheel, 6),
      SLOT(IPlugView, onKeyDown, 7),
      SLOT(IPlugView, onKeyUp, 8),
      SLOT(IPlugView, getSize, 9),
      SLOT(IPlugView, onSize, 10),
      SLOT(IPlugView, onFocus, 11),
      SLOT(IPlugView, setFrame, 12),
      SLOT(IPlugView, canResize, 13),
      SLOT(IPlugView, checkSizeConstraint, 14),
      SLOT(IPlugFrame, resizeView, 3),
      SLOT(IPlugViewContentScaleSupport, setContentScaleFactor, 3),
      SLOT(Linux::IEventHandler, onFDIsSet, 3),
      SLOT(Linux::ITimerHandler, onTimer, 3),
      SLOT(Linux::IRunLoop, registerEventHandler, 3),
      SLOT(Linux::IRunLoop, unregisterEventHandler, 4),
      SLOT(Linux::IRunLoop, registerTimer, 5),
      SLOT(Linux::IRunLoop, unregisterTimer, 6),
  };
  // EXPECT lets the loop finish, so one misplaced method shows itself as a run of shifted rows,
  // and the first of them points to the place.
  for (const SlotCase& c : cases)
    EXPECT_EQ(c.expected, c.slot) << c.name;
}

// These numbers cross the border between separately compiled modules, so neither side would notice
// a changed constant at build time. The values are therefore written out here instead of being
// taken from the headers.
TEST(InterfaceValues, ConstantsHaveTheirBinaryInterfaceValues)
{
  struct Case
  {
    const char* name;
    // A type wide enough for everything in the table: the negative result code, 0x7FFFFFFF and the
    // speaker masks.
    long long value, expected;
  };
  // The result codes run from -1 to 6, with kResultOk and kResultTrue sharing 0, so those two
  // cannot be told apart. The parameter flags are single bits that can be combined. Mono is bit 19
  // and not one of the two low bits that make up stereo, so a mono mask is never a subset of the
  // stereo one.
  const Case cases[] = {
      {"kNoInterface", kNoInterface, -1},
      {"kResultOk", kResultOk, 0},
      {"kResultTrue", kResultTrue, 0},
      {"kResultFalse", kResultFalse, 1},
      {"kInvalidArgument", kInvalidArgument, 2},
      {"kNotImplemented", kNotImplemented, 3},
      {"kInternalError", kInternalError, 4},
      {"kNotInitialized", kNotInitialized, 5},
      {"kOutOfMemory", kOutOfMemory, 6},
      {"kUnicode", PFactoryInfo::kUnicode, 16},
      {"kSimpleModeSupported", kSimpleModeSupported, 2},
      {"kDistributable", kDistributable, 1},
      {"kManyInstances", PClassInfo::kManyInstances, 0x7FFFFFFF},
      {"kCanAutomate", ParameterInfo::kCanAutomate, 1},
      {"kIsReadOnly", ParameterInfo::kIsReadOnly, 2},
      {"kIsWrapAround", ParameterInfo::kIsWrapAround, 4},
      {"kIsList", ParameterInfo::kIsList, 8},
      {"kIsHidden", ParameterInfo::kIsHidden, 16},
      {"kIsProgramChange", ParameterInfo::kIsProgramChange, 0x8000},
      {"kIsBypass", ParameterInfo::kIsBypass, 0x10000},
      {"kMono", static_cast<long long>(SpeakerArr::kMono), 1ll << 19},
      {"kStereo", static_cast<long long>(SpeakerArr::kStereo), 3},
      {"kSample32", kSample32, 0},
      {"kSample64", kSample64, 1},
      {"kRealtime", kRealtime, 0},
      {"kPrefetch", kPrefetch, 1},
      {"kOffline", kOffline, 2},
      {"kDefaultActive", BusInfo::kDefaultActive, 1},
      {"kLatencyChanged", kLatencyChanged, 8},
      {"kParamValuesChanged", kParamValuesChanged, 4},
      {"kIoChanged", kIoChanged, 2},
      {"kReloadComponent", kReloadComponent, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.value) << c.name;
  // These identifiers are passed as text, so the characters are compared and not the addresses.
  EXPECT_STREQ("X11EmbedWindowID", kPlatformTypeX11EmbedWindowID);
  EXPECT_STREQ("Audio Module Class", kVstAudioEffectClass);
  // The channel count matches the number of bits set in the mask: 3 has two, 1 shifted by 19 has
  // one, and the empty arrangement has none.
  EXPECT_EQ(2, SpeakerArr::getChannelCount(SpeakerArr::kStereo));
  EXPECT_EQ(1, SpeakerArr::getChannelCount(SpeakerArr::kMono));
  EXPECT_EQ(0, SpeakerArr::getChannelCount(SpeakerArr::kEmpty));
}

}  // namespace
