#pragma once
// The controls of an editor: the base class with its value and the hand-over of values from
// the plug-in side, and the plain bitmap control the other stock controls build on.
//
// Threads: SetValueFromPlug may come from any thread (the host's audio thread among them)
// and never blocks or allocates. Everything else runs on the host's main thread.

#include <atomic>

#include "platform/igraphics/Composite.h"
#include "platform/igraphics/IBitmap.h"
#include "platform/igraphics/IRECT.h"
#include "platform/igraphics/PixelImage.h"

class IPlugBase;
class IGraphics;

// The frame (1..n) that a filmstrip of n frames shows for the value v: the nearest step of
// v on 0..1, limited to the strip. A value that is not a number shows frame 1.
int FrameForValue(double v, int n);

// Where frame (1..n) starts in a strip extent pixels long, rounded to the nearest pixel.
int FrameOffset(int frame, int extent, int n);

class IControl
{
public:
  IControl(IPlugBase* plug, const IRECT& rect, int paramIdx = -1);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Draws the control into the editor's off-screen image, touching nothing outside clip.
  virtual void Draw(PixelImage& target, const IRECT& clip) = 0;

  // Mouse input, in view pixels. The control that got the press gets the drags and the
  // release, wherever the pointer goes.
  virtual void OnMouseDown(int x, int y, const IMouseMod& mod);
  virtual void OnMouseUp(int x, int y, const IMouseMod& mod);
  virtual void OnMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod);
  virtual void OnMouseDblClick(int x, int y, const IMouseMod& mod);
  // d: wheel steps, positive away from the user.
  virtual void OnMouseWheel(int x, int y, const IMouseMod& mod, double d);

  const IRECT& GetRECT() const { return mRECT; }
  int ParamIdx() const { return mParamIdx; }
  double GetValue() const { return mValue; }
  // The first value the plug-in side pushed, or -1 while there was none.
  double GetDefaultValue() const;

  // Any thread, lock-free: publishes a value from the plug-in side. The first one also becomes
  // the value a double-click restores. Not-a-number is ignored. The control takes it over at
  // the editor's next tick.
  void SetValueFromPlug(double value);

  // Main thread, at a tick: takes over the latest published value, limited to 0..1. True when
  // the control's value changed (it is then dirty).
  bool TakeValueFromPlug();
  // Main thread: drops a published value not yet taken over (the user is editing).
  void DiscardValueFromPlug();

  // Main thread, after the user changed mValue: limits it to 0..1, marks the control for
  // redrawing and, when asked and bound to a parameter, hands the value to the plug-in.
  void SetDirty(bool pushParamToPlug = true);
  bool IsDirty() const { return mDirty; }
  void SetClean() { mDirty = false; }

  IPlugBase* GetPlug() const { return mPlug; }

protected:
  IPlugBase* mPlug;
  IRECT mRECT;
  int mParamIdx;
  double mValue = 0.0;
  bool mDirty = true;

private:
  std::atomic<double> mPlugValue{0.0};
  std::atomic<bool> mPlugValueNew{false};
  // 0: no default yet, 1: being written, 2: set.
  std::atomic<int> mDefaultState{0};
  std::atomic<double> mDefaultValue{-1.0};
};

// Shows one frame of a filmstrip chosen by its value; does nothing on the mouse. A bitmap
// that could not be loaded shows a plain placeholder box.
class IBitmapControl : public IControl
{
public:
  IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                 EBlend blend = EBlend::kAlpha);
  IBitmapControl(IPlugBase* plug, int x, int y, const IBitmap* bitmap,
                 EBlend blend = EBlend::kAlpha)
    : IBitmapControl(plug, x, y, -1, bitmap, blend)
  {}

  void Draw(PixelImage& target, const IRECT& clip) override;
  // The frame (1..N) the control shows now.
  int CurrentFrame() const { return FrameForValue(mValue, mBitmap.N); }
  const IBitmap& GetBitmap() const { return mBitmap; }

protected:
  IBitmap mBitmap;
  EBlend mBlend;
};

// The colours of the box drawn for a bitmap that could not be loaded.
constexpr std::uint32_t kPlaceholderFill = 0xFF3A3D44u;
constexpr std::uint32_t kPlaceholderEdge = 0xFF8A8F99u;
