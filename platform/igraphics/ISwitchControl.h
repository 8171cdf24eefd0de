#pragma once
// A switch drawn from a filmstrip: each click (or double-click) moves it one frame on,
// and past the last frame back to the first.

#include "platform/igraphics/IControl.h"

class ISwitchControl : public IBitmapControl
{
public:
  ISwitchControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap);

  void OnMouseDown(int x, int y, const IMouseMod& mod) override;
  void OnMouseDblClick(int x, int y, const IMouseMod& mod) override;
};
