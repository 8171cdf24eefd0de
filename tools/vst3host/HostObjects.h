#pragma once
// The host's side of the conversation: the application context, the component handler that
// records what the plug-in tells the host, messages and attribute lists for split
// component/controller plug-ins, and an empty event list.
//
// Objects owned by a C++ owner (HostApplication, ComponentHandler, EventList) count their
// references from 0 but are never deleted by release; refCount() lets a test check that a
// plug-in released everything it took. Messages and attribute lists made through
// HostApplication::createInstance live on the heap and die with their last reference.

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst3/FUnknownImpl.h"
#include "platform/vst3/vst3.h"

namespace vst3host {

using namespace Steinberg;

class RunLoop;

// IHostApplication and IPlugInterfaceSupport; also answers Linux::IRunLoop when a run loop
// is attached (so a plug-in can reach it through the factory's host context).
class HostApplication : public Vst::IHostApplication, public Vst::IPlugInterfaceSupport
{
public:
  explicit HostApplication(std::string name = "vst3host");

  // The run loop offered through queryInterface (null: none). Not owned.
  void setRunLoop(RunLoop* loop) { mRunLoop = loop; }
  uint32 refCount() const { return mRefs.count(); }
  // Number of messages and attribute lists created so far.
  int createdObjects() const { return mCreated; }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }

  tresult PLUGIN_API getName(Vst::String128 name) override;
  tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;
  tresult PLUGIN_API isPlugInterfaceSupported(const TUID iid) override;

private:
  std::string mName;
  RunLoop* mRunLoop = nullptr;
  RefCount mRefs{0};
  int mCreated = 0;
};

// One thing the plug-in told the host through its component handler.
struct HandlerCall
{
  enum Kind
  {
    kBeginEdit,
    kPerformEdit,
    kEndEdit,
    kRestartComponent,
    kSetDirty,
    kRequestOpenEditor,
    kStartGroupEdit,
    kFinishGroupEdit
  };
  Kind kind;
  Vst::ParamID id = 0;  // edits
  double value = 0.0;   // performEdit: the normalised value
  int32 flags = 0;      // restartComponent: the flags; setDirty: the state
  std::thread::id thread = std::this_thread::get_id();  // the thread that made the call
};

// IComponentHandler and IComponentHandler2: records every call, in order. Any thread.
//
// It also keeps the host's record of the parameter values (normalised), as a host keeps them
// to show and save: read from the watched controller when watching starts and, for every
// parameter, on restartComponent with kParamValuesChanged; set by performEdit and by what the
// host itself does (note: its own edits, the plug-in's output parameter changes).
class ComponentHandler : public Vst::IComponentHandler, public Vst::IComponentHandler2
{
public:
  std::vector<HandlerCall> calls() const;
  void clear();
  // Calls of one kind, optionally for one parameter only (id < 0: all).
  int count(HandlerCall::Kind kind, long long id = -1) const;
  // The controller whose parameters the record follows (null: none; not owned). Reads every
  // parameter's value into the record.
  void watch(Vst::IEditController* controller);
  void note(Vst::ParamID id, double value);
  std::map<Vst::ParamID, double> record() const;
  // The answer given to restartComponent (default kResultOk).
  void setRestartResult(tresult r) { mRestartResult = r; }
  uint32 refCount() const { return mRefs.count(); }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }

  tresult PLUGIN_API beginEdit(Vst::ParamID id) override;
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) override;
  tresult PLUGIN_API endEdit(Vst::ParamID id) override;
  tresult PLUGIN_API restartComponent(int32 flags) override;

  tresult PLUGIN_API setDirty(TBool state) override;
  tresult PLUGIN_API requestOpenEditor(FIDString name) override;
  tresult PLUGIN_API startGroupEdit() override;
  tresult PLUGIN_API finishGroupEdit() override;

private:
  void record(const HandlerCall& c);
  void readRecord();

  mutable std::mutex mMutex;
  std::vector<HandlerCall> mCalls;
  std::atomic<Vst::IEditController*> mWatched{nullptr};
  std::map<Vst::ParamID, double> mRecord;
  std::atomic<tresult> mRestartResult{kResultOk};
  RefCount mRefs{0};
};

// An event list that holds no events and takes none (for effects without event buses).
class EventList : public Vst::IEventList
{
public:
  uint32 refCount() const { return mRefs.count(); }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }
  int32 PLUGIN_API getEventCount() override { return 0; }
  tresult PLUGIN_API getEvent(int32, Vst::Event&) override { return kInvalidArgument; }
  tresult PLUGIN_API addEvent(Vst::Event&) override { return kResultFalse; }

private:
  RefCount mRefs{0};
};

// Attribute list of a message (heap object, deleted with its last reference).
class HostAttributeList final : public Vst::IAttributeList
{
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.release(this); }

  tresult PLUGIN_API setInt(Vst::AttrID id, int64 value) override;
  tresult PLUGIN_API getInt(Vst::AttrID id, int64& value) override;
  tresult PLUGIN_API setFloat(Vst::AttrID id, double value) override;
  tresult PLUGIN_API getFloat(Vst::AttrID id, double& value) override;
  tresult PLUGIN_API setString(Vst::AttrID id, const Vst::TChar* string) override;
  tresult PLUGIN_API getString(Vst::AttrID id, Vst::TChar* string, uint32 sizeInBytes) override;
  tresult PLUGIN_API setBinary(Vst::AttrID id, const void* data, uint32 sizeInBytes) override;
  tresult PLUGIN_API getBinary(Vst::AttrID id, const void*& data, uint32& sizeInBytes) override;

private:
  struct Value
  {
    enum Type
    {
      kInt,
      kFloat,
      kString,
      kBinary
    } type = kInt;
    int64 i = 0;
    double f = 0.0;
    std::u16string s;
    std::vector<char> b;
  };
  // Stores value under id (kInvalidArgument for a null id).
  tresult store(Vst::AttrID id, Value value);
  // The value stored under id when it has this type, else null.
  const Value* find(Vst::AttrID id, Value::Type type) const;

  RefCount mRefs{1};
  std::map<std::string, Value> mValues;
};

// A message with its id and attributes (heap object, deleted with its last reference).
class HostMessage final : public Vst::IMessage
{
public:
  HostMessage();
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.release(this); }

  FIDString PLUGIN_API getMessageID() override;
  void PLUGIN_API setMessageID(FIDString id) override;
  Vst::IAttributeList* PLUGIN_API getAttributes() override;

private:
  friend class Steinberg::RefCount;  // deletes it with its last reference
  ~HostMessage();
  RefCount mRefs{1};
  bool mHasId = false;
  std::string mId;
  HostAttributeList* mAttributes;
};

}  // namespace vst3host
