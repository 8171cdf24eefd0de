#pragma once
// A knob drawn from a filmstrip: dragging turns it, the wheel steps it, a double-click puts
// it back to the first value the plug-in gave it.

#include "platform/igraphics/IControl.h"

enum EDirection
{
  kVertical,
  kHorizontal
};

class IKnobMultiControl : public IBitmapControl
{
public:
  // gearing: how many frame heights (widths) of travel turn the knob through its range.
  IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                    EDirection direction = kVertical, double gearing = 4.0);

  // Up (or right) raises the value by the distance over gearing frame heights (widths),
  // ten times finer with Control or Shift held.
  void OnMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod) override;
  // Each whole step adds 0.01 (0.001 with Control or Shift).
  void OnMouseWheel(int x, int y, const IMouseMod& mod, double d) override;
  void OnMouseDblClick(int x, int y, const IMouseMod& mod) override;

private:
  EDirection mDirection;
  double mGearing;
};
