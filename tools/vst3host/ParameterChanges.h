#pragma once
// IParameterChanges and IParamValueQueue as a host fills them for one block: one queue per
// parameter, points in sample order. Also serves as the output list a plug-in writes to.
//
// Owned by its C++ owner: release never deletes. One thread at a time (the host fills it,
// then hands it to process on the same or the audio thread).

#include <memory>
#include <vector>

#include "platform/vst3/vst3.h"
#include "tools/vst3host/HostObjects.h"

namespace vst3host {

class ParamValueQueue : public Vst::IParamValueQueue
{
public:
  explicit ParamValueQueue(Vst::ParamID id) : mId(id) {}

  struct Point
  {
    int32 offset;
    double value;
  };
  const std::vector<Point>& points() const { return mPoints; }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }

  Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(mPoints.size()); }
  // kInvalidArgument for an index out of range.
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
  // Keeps points in offset order; a point at an offset already present replaces its value.
  tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override;

private:
  Vst::ParamID mId;
  std::vector<Point> mPoints;
  RefCount mRefs{0};
};

class ParameterChanges : public Vst::IParameterChanges
{
public:
  ParameterChanges() = default;
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;

  // Adds a point for id at offset (host-side convenience for addParameterData + addPoint).
  void add(Vst::ParamID id, int32 offset, double value);
  void clear();
  // The queue for id, or null.
  ParamValueQueue* find(Vst::ParamID id);
  // The last point's value for id; false when there is none.
  bool lastValue(Vst::ParamID id, double& value);

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }

  int32 PLUGIN_API getParameterCount() override;
  // Null for an index out of range.
  Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
  Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override;

private:
  std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
  RefCount mRefs{0};
};

}  // namespace vst3host
