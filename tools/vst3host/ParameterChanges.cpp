/*
 * Holds the parameter changes of one block as a list of queues, each with the points of one
 * parameter. A point goes in through addParameterData, which finds or makes the queue, and then
 * addPoint, which places it by offset; add does both. The reader walks the queues and points by
 * index. Queue pointers handed out stay owned by the list and are valid until clear or its
 * destruction.
 */
#include "tools/vst3host/ParameterChanges.h"

#include <algorithm>

namespace vst3host {

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
  Vst::IParamValueQueue* self = this;
  return queryInterfaceIn({{FUnknown::iid, self}, {Vst::IParamValueQueue::iid, self}}, iid, obj);
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset,
                                             Vst::ParamValue& value)
{
  if (index < 0 || static_cast<std::size_t>(index) >= mPoints.size())
    return kInvalidArgument;
  sampleOffset = mPoints[static_cast<std::size_t>(index)].offset;
  value = mPoints[static_cast<std::size_t>(index)].value;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value,
                                             int32& index)
{
  // With points at 0 and 64, adding 32 inserts at index 1 and moves 64 to index 2; adding 64 again
  // only changes its value. An insertion can thus make an index returned earlier stale.
  auto it = std::lower_bound(mPoints.begin(), mPoints.end(), sampleOffset,
                             [](const Point& p, int32 o) { return p.offset < o; });
  if (it != mPoints.end() && it->offset == sampleOffset)
    it->value = value;
  else
    it = mPoints.insert(it, Point{sampleOffset, value});
  index = static_cast<int32>(it - mPoints.begin());
  return kResultOk;
}

void ParameterChanges::add(Vst::ParamID id, int32 offset, double value)
{
  int32 index = 0;
  Vst::IParamValueQueue* q = addParameterData(id, index);
  int32 pointIndex = 0;
  q->addPoint(offset, value, pointIndex);
}

void ParameterChanges::clear()
{
  mQueues.clear();
}

ParamValueQueue* ParameterChanges::find(Vst::ParamID id)
{
  for (auto& q : mQueues)
    if (q->getParameterId() == id)
      return q.get();
  return nullptr;
}

bool ParameterChanges::lastValue(Vst::ParamID id, double& value)
{
  ParamValueQueue* q = find(id);
  if (q == nullptr || q->points().empty())
    return false;
  // This is the value at the highest offset, not the one added last.
  value = q->points().back().value;
  return true;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
  Vst::IParameterChanges* self = this;
  return queryInterfaceIn({{FUnknown::iid, self}, {Vst::IParameterChanges::iid, self}}, iid, obj);
}

int32 PLUGIN_API ParameterChanges::getParameterCount()
{
  return static_cast<int32>(mQueues.size());
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  if (index < 0 || static_cast<std::size_t>(index) >= mQueues.size())
    return nullptr;
  return mQueues[static_cast<std::size_t>(index)].get();
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id,
                                                                     int32& index)
{
  // One queue per id: a repeated call gives the existing queue. The queues are held by unique_ptr,
  // so their addresses survive growth of the vector.
  for (std::size_t i = 0; i < mQueues.size(); ++i)
    if (mQueues[i]->getParameterId() == id)
    {
      index = static_cast<int32>(i);
      return mQueues[i].get();
    }
  mQueues.push_back(std::make_unique<ParamValueQueue>(id));
  index = static_cast<int32>(mQueues.size() - 1);
  return mQueues.back().get();
}

}  // namespace vst3host
