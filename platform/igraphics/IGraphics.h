#pragma once
// The editor as the plug-in framework sees it.
//
// Threads: SetParameterFromPlug and SetControlFromPlug may be called from the host's audio
// thread as well as from its main thread; they never block, lock or allocate. Everything
// else runs on the host's main thread.

namespace Steinberg { class IPlugView; }
class IPlugBase;

class IGraphics
{
public:
  virtual ~IGraphics() {}

  // A parameter's value changed on the plug-in side (automation, preset or state restore):
  // every control bound to paramIdx follows it at the next redraw.
  virtual void SetParameterFromPlug(int paramIdx, double value, bool normalized) = 0;

  // A value for one control (by its index in the control list), e.g. a meter.
  virtual void SetControlFromPlug(int controlIdx, double normalizedValue) = 0;

  // A new view of this editor for the host (one reference for the caller), or null when
  // no view can be shown (no display, say).
  virtual Steinberg::IPlugView* CreatePlugView() = 0;
};
