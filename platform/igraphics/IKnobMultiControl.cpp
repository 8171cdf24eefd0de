/*
 * Turns drag distance, wheel steps and double-clicks into changes of mValue and hands each change
 * to SetDirty, which limits the value and passes it on.
 */
#include "platform/igraphics/IKnobMultiControl.h"

namespace {

constexpr double kFineFactor = 10.0;
constexpr double kWheelStep = 0.01;

bool Fine(const IMouseMod& mod)
{
  return mod.C || mod.S;
}

}  // namespace

IKnobMultiControl::IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx,
                                     const IBitmap* bitmap, EDirection direction, double gearing)
  : IBitmapControl(plug, x, y, paramIdx, bitmap), mDirection(direction), mGearing(gearing)
{}

void IKnobMultiControl::OnMouseDrag(int, int, int dX, int dY, const IMouseMod& mod)
{
  double travel;
  double delta;
  if (mDirection == kVertical)
  {
    travel = mRECT.H() * mGearing;
    delta = -static_cast<double>(dY);
  }
  else
  {
    travel = mRECT.W() * mGearing;
    delta = static_cast<double>(dX);
  }
  // Written as a negation so that a not-a-number gearing is refused along with zero and negative
  // travel.
  if (!(travel > 0.0))
    return;
  if (Fine(mod))
    travel *= kFineFactor;
  // With 40-pixel frames and gearing 4, travel is 160: 8 pixels up adds 0.05, or 0.005 when fine.
  mValue += delta / travel;
  SetDirty();
}

void IKnobMultiControl::OnMouseWheel(int, int, const IMouseMod& mod, double d)
{
  mValue += d * (Fine(mod) ? kWheelStep / kFineFactor : kWheelStep);
  SetDirty();
}

void IKnobMultiControl::OnMouseDblClick(int, int, const IMouseMod&)
{
  const double def = GetDefaultValue();
  if (def < 0.0)
    return;
  mValue = def;
  SetDirty();
}
