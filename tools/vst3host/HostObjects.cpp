/*
 * Answers the calls a plug-in makes to its host and keeps what it was told for later inspection.
 * HostApplication is the starting point: its createInstance builds a message, which holds an
 * attribute list of its own, or a bare attribute list. ComponentHandler's callbacks append to a
 * call log, and performEdit and value restarts also update a map of parameter values. One mutex
 * guards both log and map, and it is not held while the controller is being called, because the
 * controller may call straight back.
 */
#include "tools/vst3host/HostObjects.h"

#include <new>

#include "tools/vst3host/RunLoop.h"
#include "tools/vst3host/Strings.h"

namespace vst3host {

// ---- HostApplication

HostApplication::HostApplication(std::string name) : mName(std::move(name)) {}

tresult PLUGIN_API HostApplication::queryInterface(const TUID iid, void** obj)
{
  // Both base interfaces derive from FUnknown, so a direct conversion would be ambiguous. Going
  // through IHostApplication yields the same FUnknown pointer on every query, which callers may
  // compare for identity.
  Vst::IHostApplication* self = this;
  // The run loop is offered while one is attached.
  return queryInterfaceIn(
      {{FUnknown::iid, self},
       {Vst::IHostApplication::iid, self},
       {Vst::IPlugInterfaceSupport::iid, static_cast<Vst::IPlugInterfaceSupport*>(this)},
       {Linux::IRunLoop::iid, static_cast<Linux::IRunLoop*>(mRunLoop)}},
      iid, obj);
}

tresult PLUGIN_API HostApplication::getName(Vst::String128 name)
{
  if (name == nullptr)
    return kInvalidArgument;
  // The array parameter has decayed to a pointer, so the 128 units of String128 must be spelled
  // out.
  utf8ToField(name, 128, mName.c_str());
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID cid, TUID iid, void** obj)
{
  if (obj == nullptr)
    return kInvalidArgument;
  *obj = nullptr;
  // *obj is already null here, so the early returns below leave the caller with null rather than a
  // stale pointer.
  if (cid == nullptr || iid == nullptr)
    return kInvalidArgument;
  FUnknown* made = nullptr;
  try
  {
    // The class id asked for is the interface's own iid; there are no separate class ids for these
    // objects.
    if (iidEqual(cid, Vst::IMessage::iid))
      made = new HostMessage();
    else if (iidEqual(cid, Vst::IAttributeList::iid))
      made = new HostAttributeList();
  }
  catch (const std::bad_alloc&)
  {
    // Turned into a result code so that no exception crosses into the plug-in.
    return kOutOfMemory;
  }
  if (made == nullptr)
    return kNoInterface;
  // Counted before the query, so an object whose iid request then fails is included.
  ++mCreated;
  const tresult r = made->queryInterface(iid, obj);
  // The new object starts with one reference and a successful query adds the caller's. Dropping
  // the first leaves the caller as sole owner; after a failed query it deletes the object.
  made->release();
  return r;
}

tresult PLUGIN_API HostApplication::isPlugInterfaceSupported(const TUID iid)
{
  static const char* const supported[] = {
      Vst::IComponent::iid,
      Vst::IAudioProcessor::iid,
      Vst::IEditController::iid,
      Vst::IEditController2::iid,
      Vst::IConnectionPoint::iid,
      Vst::IUnitInfo::iid,
      Vst::IProcessContextRequirements::iid,
      IPlugView::iid,
  };
  for (const char* s : supported)
    if (iidEqual(iid, s))
      return kResultTrue;
  return kResultFalse;
}

// ---- ComponentHandler

std::vector<HandlerCall> ComponentHandler::calls() const
{
  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // recording.
  std::lock_guard<std::mutex> lock(mMutex);
  return mCalls;
}

void ComponentHandler::clear()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mCalls.clear();
}

int ComponentHandler::count(HandlerCall::Kind kind, long long id) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  int n = 0;
  // The id is widened before comparing, so ParamID 4294967295 stays positive and cannot be
  // mistaken for the -1 that means any id. Calls without a parameter are logged with id 0.
  for (const HandlerCall& c : mCalls)
    if (c.kind == kind && (id < 0 || static_cast<long long>(c.id) == id))
      ++n;
  return n;
}

void ComponentHandler::record(const HandlerCall& c)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mCalls.push_back(c);
}

void ComponentHandler::watch(Vst::IEditController* controller)
{
  // Stored first because readRecord loads the pointer from mWatched. It is atomic since
  // restartComponent may read it on another thread.
  mWatched = controller;
  readRecord();
}

void ComponentHandler::readRecord()
{
  // The values are read before the lock is taken: the plug-in may call back meanwhile.
  std::map<Vst::ParamID, double> values;
  if (Vst::IEditController* c = mWatched.load())
  {
    const int32 n = c->getParameterCount();
    for (int32 i = 0; i < n; ++i)
    {
      // Parameters are listed by index but read and stored by id, and one whose info cannot be
      // fetched is left out.
      Vst::ParameterInfo info{};
      if (c->getParameterInfo(i, info) == kResultOk)
        values[info.id] = c->getParamNormalized(info.id);
    }
  }
  std::lock_guard<std::mutex> lock(mMutex);
  // Replaces the whole map, so parameters the controller no longer lists disappear, and with no
  // watched controller the record becomes empty.
  mRecord = std::move(values);
}

void ComponentHandler::note(Vst::ParamID id, double value)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mRecord[id] = value;
}

std::map<Vst::ParamID, double> ComponentHandler::record() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mRecord;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj)
{
  Vst::IComponentHandler* self = this;
  return queryInterfaceIn(
      {{FUnknown::iid, self},
       {Vst::IComponentHandler::iid, self},
       {Vst::IComponentHandler2::iid, static_cast<Vst::IComponentHandler2*>(this)}},
      iid, obj);
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
  // The thread member is not given, so its default initialiser runs here, on the plug-in's calling
  // thread.
  record({HandlerCall::kBeginEdit, id, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
  record({HandlerCall::kPerformEdit, id, value, 0});
  // record and note each lock mMutex themselves. It is not recursive, so holding it around both
  // would deadlock.
  note(id, value);
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id)
{
  record({HandlerCall::kEndEdit, id, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  // Logged before the values are read again, so calls the controller makes during that read follow
  // this entry.
  record({HandlerCall::kRestartComponent, 0, 0.0, flags});
  if (flags & Vst::kParamValuesChanged)
    readRecord();
  return mRestartResult.load();
}

tresult PLUGIN_API ComponentHandler::setDirty(TBool state)
{
  // Any non-zero state is logged as 1 in flags.
  record({HandlerCall::kSetDirty, 0, 0.0, state ? 1 : 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::requestOpenEditor(FIDString)
{
  record({HandlerCall::kRequestOpenEditor, 0, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::startGroupEdit()
{
  record({HandlerCall::kStartGroupEdit, 0, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::finishGroupEdit()
{
  record({HandlerCall::kFinishGroupEdit, 0, 0.0, 0});
  return kResultOk;
}

// ---- EventList

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj)
{
  Vst::IEventList* self = this;
  return queryInterfaceIn({{FUnknown::iid, self}, {Vst::IEventList::iid, self}}, iid, obj);
}

// ---- HostAttributeList

tresult PLUGIN_API HostAttributeList::queryInterface(const TUID iid, void** obj)
{
  Vst::IAttributeList* self = this;
  return queryInterfaceIn({{FUnknown::iid, self}, {Vst::IAttributeList::iid, self}}, iid, obj);
}

tresult HostAttributeList::store(Vst::AttrID id, Value value)
{
  // Checked before the map access, since building a std::string key from null is undefined. An id
  // holds one value: setInt then setFloat on the same id replaces the integer, and getInt then
  // answers kResultFalse.
  if (id == nullptr)
    return kInvalidArgument;
  mValues[id] = std::move(value);
  return kResultOk;
}

const HostAttributeList::Value* HostAttributeList::find(Vst::AttrID id, Value::Type type) const
{
  // The id must not be null, which the getters check first. A value of another type counts as
  // absent.
  auto it = mValues.find(id);
  return it == mValues.end() || it->second.type != type ? nullptr : &it->second;
}

tresult PLUGIN_API HostAttributeList::setInt(Vst::AttrID id, int64 value)
{
  Value v;
  v.type = Value::kInt;
  v.i = value;
  return store(id, std::move(v));
}

tresult PLUGIN_API HostAttributeList::getInt(Vst::AttrID id, int64& value)
{
  if (id == nullptr)
    return kInvalidArgument;
  const Value* v = find(id, Value::kInt);
  if (!v)
    return kResultFalse;
  value = v->i;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setFloat(Vst::AttrID id, double value)
{
  Value v;
  v.type = Value::kFloat;
  v.f = value;
  return store(id, std::move(v));
}

tresult PLUGIN_API HostAttributeList::getFloat(Vst::AttrID id, double& value)
{
  if (id == nullptr)
    return kInvalidArgument;
  const Value* v = find(id, Value::kFloat);
  if (!v)
    return kResultFalse;
  value = v->f;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setString(Vst::AttrID id, const Vst::TChar* string)
{
  if (string == nullptr)
    return kInvalidArgument;
  Value v;
  v.type = Value::kString;
  // Copies up to the terminating zero, so the caller's buffer need not outlive the call.
  v.s = string;
  return store(id, std::move(v));
}

tresult PLUGIN_API HostAttributeList::getString(Vst::AttrID id, Vst::TChar* string,
                                                uint32 sizeInBytes)
{
  if (id == nullptr || string == nullptr)
    return kInvalidArgument;
  const Value* v = find(id, Value::kString);
  if (!v)
    return kResultFalse;
  // The size arrives in bytes but the copy counts UTF-16 units: 256 bytes give 128 units, and 1
  // byte gives 0, which is refused below.
  const std::size_t units = sizeInBytes / sizeof(Vst::TChar);
  if (units == 0)
    return kInvalidArgument;
  copyField(string, units, v->s.c_str());
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setBinary(Vst::AttrID id, const void* data,
                                                uint32 sizeInBytes)
{
  // Null with size 0 is accepted and stores an empty value.
  if (data == nullptr && sizeInBytes != 0)
    return kInvalidArgument;
  Value v;
  v.type = Value::kBinary;
  const char* p = static_cast<const char*>(data);
  v.b.assign(p, p + sizeInBytes);
  return store(id, std::move(v));
}

tresult PLUGIN_API HostAttributeList::getBinary(Vst::AttrID id, const void*& data,
                                                uint32& sizeInBytes)
{
  if (id == nullptr)
    return kInvalidArgument;
  const Value* v = find(id, Value::kBinary);
  if (!v)
    return kResultFalse;
  // Hands out the stored bytes without copying; the pointer holds until this id is set again or
  // the list is deleted.
  data = v->b.data();
  sizeInBytes = static_cast<uint32>(v->b.size());
  return kResultOk;
}

// ---- HostMessage

HostMessage::HostMessage() : mAttributes(new HostAttributeList()) {}

HostMessage::~HostMessage()
{
  // Gives up only the message's own reference, so a list the plug-in has also referenced outlives
  // the message.
  mAttributes->release();
}

tresult PLUGIN_API HostMessage::queryInterface(const TUID iid, void** obj)
{
  Vst::IMessage* self = this;
  return queryInterfaceIn({{FUnknown::iid, self}, {Vst::IMessage::iid, self}}, iid, obj);
}

FIDString PLUGIN_API HostMessage::getMessageID()
{
  // mHasId tells an id never set, or set to null, from an empty one. The pointer is good until the
  // next setMessageID or the message's end.
  return mHasId ? mId.c_str() : nullptr;
}

void PLUGIN_API HostMessage::setMessageID(FIDString id)
{
  mHasId = id != nullptr;
  mId = id ? id : "";
}

Vst::IAttributeList* PLUGIN_API HostMessage::getAttributes()
{
  // No reference is added: the caller borrows the list for as long as the message lives.
  return mAttributes;
}

}  // namespace vst3host
