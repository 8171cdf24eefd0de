#include "platform/igraphics/ISwitchControl.h"

ISwitchControl::ISwitchControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap)
  : IBitmapControl(plug, x, y, paramIdx, bitmap)
{}

void ISwitchControl::OnMouseDown(int, int, const IMouseMod&)
{
  if (mBitmap.N > 1)
    mValue += 1.0 / (mBitmap.N - 1);
  else
    mValue += 1.0;
  // A little slack so that steps of 1/(N-1) that sum to just over 1 still reach the last frame.
  if (mValue > 1.001)
    mValue = 0.0;
  SetDirty();
}

void ISwitchControl::OnMouseDblClick(int x, int y, const IMouseMod& mod)
{
  OnMouseDown(x, y, mod);
}
