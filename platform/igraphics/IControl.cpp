/*
 * Carries values between the plug-in and a control, and draws the filmstrip frame for the current
 * state. SetValueFromPlug leaves a value and a flag in atomics; TakeValueFromPlug later moves it
 * into mValue and marks the control dirty. SetDirty goes the other way and can push mValue to the
 * plug-in. For drawing, FrameOffset turns a 1-based frame into the pixel position that BlitImage
 * reads from.
 */
#include "platform/igraphics/IControl.h"

#include <algorithm>
#include <cmath>

#include "platform/iplug/IPlugBase.h"
#include "platform/vst3/base.h"

int FrameForValue(double v, int n)
{
  // NaN fails v == v and shows frame 1. Otherwise n = 5 and v = 0.5 give trunc(2.5) = 2, so frame
  // 3.
  if (n <= 1 || !(v == v))
    return 1;
  // Limited while still a double, so that no value can overflow the conversion.
  const double t = std::trunc((n - 1) * v + 0.5);
  const double i = std::min(std::max(1.0 + t, 1.0), static_cast<double>(n));
  return static_cast<int>(i);
}

int FrameOffset(int frame, int extent, int n)
{
  if (n <= 1)
    return 0;
  // Rounding each offset from the full extent keeps errors from adding up: 100 pixels in 3 frames
  // start at 0, 33 and 67.
  return static_cast<int>(std::trunc(static_cast<double>(frame - 1) * extent / n + 0.5));
}

IControl::IControl(IPlugBase* plug, const IRECT& rect, int paramIdx)
  : mPlug(plug), mRECT(rect), mParamIdx(paramIdx)
{}

void IControl::OnMouseDown(int, int, const IMouseMod&) {}
void IControl::OnMouseUp(int, int, const IMouseMod&) {}
void IControl::OnMouseDrag(int, int, int, int, const IMouseMod&) {}
void IControl::OnMouseDblClick(int, int, const IMouseMod&) {}
void IControl::OnMouseWheel(int, int, const IMouseMod&, double) {}

double IControl::GetDefaultValue() const
{
  // State 0 means no value yet, 1 that one is being written, 2 that it is readable; -1.0 lies
  // outside the normalized range and marks the first two.
  if (mDefaultState.load(std::memory_order_acquire) != 2)
    return -1.0;
  return mDefaultValue.load(std::memory_order_relaxed);
}

void IControl::SetValueFromPlug(double value)
{
  if (value != value)
    return;
  // A plain load first: after the first value this is one read, no locked instruction.
  int expected = 0;
  if (mDefaultState.load(std::memory_order_acquire) == 0 &&
      mDefaultState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
  {
    mDefaultValue.store(value, std::memory_order_relaxed);
    // The release pairs with the acquire in GetDefaultValue, so a reader that sees 2 also sees the
    // value stored before it.
    mDefaultState.store(2, std::memory_order_release);
  }
  mPlugValue.store(value, std::memory_order_relaxed);
  mPlugValueNew.store(true, std::memory_order_release);
}

bool IControl::TakeValueFromPlug()
{
  // The flag is cleared before the value is read, so a value arriving in between raises it again
  // and is not lost.
  if (!mPlugValueNew.exchange(false, std::memory_order_acq_rel))
    return false;
  const double v = Steinberg::clampNormalized(mPlugValue.load(std::memory_order_relaxed));
  if (v == mValue)
    return false;
  mValue = v;
  mDirty = true;
  return true;
}

void IControl::DiscardValueFromPlug()
{
  mPlugValueNew.store(false, std::memory_order_release);
}

void IControl::SetDirty(bool pushParamToPlug)
{
  mValue = Steinberg::clampNormalized(mValue);
  mDirty = true;
  if (pushParamToPlug && mParamIdx >= 0 && mPlug)
  {
    // A plug-in value still waiting would otherwise replace the user's new one at the next
    // TakeValueFromPlug.
    DiscardValueFromPlug();
    mPlug->SetParameterFromGUI(mParamIdx, mValue);
  }
}

IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                               EBlend blend)
  : IControl(plug, IRECT(), paramIdx), mBitmap(bitmap ? *bitmap : IBitmap()), mBlend(blend)
{
  mRECT = IRECT(x, y, x + mBitmap.FrameW(), y + mBitmap.FrameH());
}

void IBitmapControl::Draw(PixelImage& target, const IRECT& clip)
{
  if (!mBitmap.mData)
  {
    // A plain framed box with a cross: the image is missing, the control still works.
    FillRect(target, mRECT, kPlaceholderEdge, clip);
    const IRECT inner(mRECT.L + 1, mRECT.T + 1, mRECT.R - 1, mRECT.B - 1);
    FillRect(target, inner, kPlaceholderFill, clip);
    const int w = inner.W(), h = inner.H();
    // Stepping along the longer side leaves no gaps: a 40 by 20 box takes 40 steps, and y moves
    // every second one.
    const int steps = std::max(w, h);
    for (int i = 0; i < steps && w > 0 && h > 0; ++i)
    {
      const int x = inner.L + i * w / steps;
      const int y1 = inner.T + i * h / steps;
      const int y2 = inner.B - 1 - i * h / steps;
      FillRect(target, IRECT(x, y1, x + 1, y1 + 1), kPlaceholderEdge, clip);
      FillRect(target, IRECT(x, y2, x + 1, y2 + 1), kPlaceholderEdge, clip);
    }
    return;
  }
  const int frame = CurrentFrame();
  int sx = 0, sy = 0;
  if (mBitmap.mFramesAreHorizontal)
    sx = FrameOffset(frame, mBitmap.W, mBitmap.N);
  else
    sy = FrameOffset(frame, mBitmap.H, mBitmap.N);
  BlitImage(target, mRECT, *mBitmap.mData, sx, sy, mBlend, clip);
}
