/*
 * Keeps an editor's controls in one list whose order is the paint order and, read backwards, the
 * hit order. Values from the plug-in side are left with the controls and picked up in Tick, which
 * redraws the changed area of the off-screen image and then tells the surfaces. A press stores a
 * control's index in mMouseCapture; until release or cancel, drags go to that control and Tick
 * drops its incoming values. Gestures and wheel steps on a bound control are wrapped in the
 * plug-in's begin and end of an edit.
 */
#include "platform/igraphics/IGraphics.h"

#include <algorithm>

#include "platform/igraphics/BitmapCache.h"
#include "platform/igraphics/UrlOpener.h"
#include "platform/iplug/IPlugBase.h"

namespace {

constexpr int kDefaultFPS = 25;

}  // namespace

// mOffscreen is declared after mWidth and mHeight, so it is built from their clamped values;
// reordering the members would break this.
IGraphics::IGraphics(IPlugBase* plug, int width, int height, int fps)
  : mPlug(plug), mWidth(std::max(width, 0)), mHeight(std::max(height, 0)),
    mFPS(fps > 0 ? fps : kDefaultFPS), mOffscreen(mWidth, mHeight, 0xFF000000u)
{}

IGraphics::~IGraphics()
{
  // Collects openers that have finished; it does not wait for running ones.
  ReapUrlOpeners();
}

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized)
{
  if (!normalized)
  {
    const IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!param)
      return;
    value = param->ToNormalized(value);
  }
  for (const auto& c : mControls)
    if (c->ParamIdx() == paramIdx)
      c->SetValueFromPlug(value);
}

void IGraphics::SetControlFromPlug(int controlIdx, double normalizedValue)
{
  if (controlIdx < 0 || controlIdx >= NControls())
    return;
  mControls[static_cast<std::size_t>(controlIdx)]->SetValueFromPlug(normalizedValue);
}

// Folder and extension are stripped, so "skins/knob.bmp" becomes mResourceDir + "/knob.png"; just
// the last dot counts, so "a.b.png" keeps "a.b".
std::string IGraphics::ResourcePath(const char* name) const
{
  if (!name)
    return std::string();
  std::string stem = name;
  const std::size_t slash = stem.rfind('/');
  if (slash != std::string::npos)
    stem = stem.substr(slash + 1);
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos)
    stem = stem.substr(0, dot);
  // ".png" leaves an empty stem and ".." leaves ".", and both give the empty path that LoadIBitmap
  // treats as not loadable.
  if (stem.empty() || stem == "." || stem == "..")
    return std::string();
  return mResourceDir + "/" + stem + ".png";
}

IBitmap IGraphics::LoadIBitmap(int id, const char* name, int nStates, bool framesAreHorizontal)
{
  const int n = std::max(nStates, 1);
  const std::string path = ResourcePath(name);
  const PixelImage* img = path.empty() ? nullptr : CachedBitmap(id, path);
  if (!img)
  {
    // Four vertical frames give a box of 40 x 160, so one frame is still 40 x 40.
    const int w = framesAreHorizontal ? kMissingBitmapSide * n : kMissingBitmapSide;
    const int h = framesAreHorizontal ? kMissingBitmapSide : kMissingBitmapSide * n;
    return IBitmap(nullptr, w, h, n, framesAreHorizontal);
  }
  return IBitmap(img, img->W(), img->H(), n, framesAreHorizontal);
}

int IGraphics::AttachBackground(int id, const char* name)
{
  IBitmap bg = LoadIBitmap(id, name, 1, false);
  if (!bg.mData)
    bg = IBitmap(nullptr, mWidth, mHeight, 1, false);
  // Index 0 is painted first and hit last. The insertion moves earlier controls up by one, so
  // indexes handed out by AttachControl before this call no longer fit.
  mControls.insert(mControls.begin(),
                   std::make_unique<IBitmapControl>(mPlug, 0, 0, -1, &bg, EBlend::kCopyOpaque));
  return 0;
}

int IGraphics::AttachControl(IControl* control)
{
  if (!control)
    return -1;
  mControls.emplace_back(control);
  return NControls() - 1;
}

IControl* IGraphics::GetControl(int idx) const
{
  if (idx < 0 || idx >= NControls())
    return nullptr;
  return mControls[static_cast<std::size_t>(idx)].get();
}

void IGraphics::IdlePlug()
{
  if (mPlug)
    mPlug->OnIdle();
}

IRECT IGraphics::Tick()
{
  IRECT area;
  for (int i = 0; i < NControls(); ++i)
  {
    IControl* c = mControls[static_cast<std::size_t>(i)].get();
    // During the user's own gesture the control follows the mouse, not values coming back
    // from the host.
    if (i == mMouseCapture)
      c->DiscardValueFromPlug();
    else
      c->TakeValueFromPlug();
    if (c->IsDirty())
      area = area.Union(c->GetRECT());
  }
  area = area.Intersect(mOffscreen.Bounds());
  if (!area.Empty())
  {
    // Cleared first, so that an editor without an opaque background composites onto black
    // rather than onto its previous picture.
    FillRect(mOffscreen, area, 0xFF000000u, area);
    // Unchanged controls are drawn too, since the fill wiped them: changes at (0,0,10,10) and
    // (90,90,100,100) join to (0,0,100,100) and cover what lies between.
    for (const auto& c : mControls)
      if (c->GetRECT().Intersects(area))
        c->Draw(mOffscreen, area);
  }
  for (const auto& c : mControls)
    c->SetClean();
  if (!area.Empty())
    for (IGraphicsSurface* s : mSurfaces)
      s->InvalidateArea(area);
  return area;
}

void IGraphics::SetAllControlsDirty()
{
  for (const auto& c : mControls)
    c->SetDirty(false);
}

void IGraphics::AddSurface(IGraphicsSurface* surface)
{
  if (surface && std::find(mSurfaces.begin(), mSurfaces.end(), surface) == mSurfaces.end())
    mSurfaces.push_back(surface);
}

void IGraphics::RemoveSurface(IGraphicsSurface* surface)
{
  mSurfaces.erase(std::remove(mSurfaces.begin(), mSurfaces.end(), surface), mSurfaces.end());
}

int IGraphics::ControlIndexAt(int x, int y) const
{
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
    return -1;
  for (int i = NControls() - 1; i >= 0; --i)
    if (mControls[static_cast<std::size_t>(i)]->GetRECT().Contains(x, y))
      return i;
  return -1;
}

void IGraphics::StartGesture(int x, int y, const IMouseMod& mod, bool doubleClick)
{
  if (mMouseCapture >= 0)
    return;
  const int idx = ControlIndexAt(x, y);
  if (idx < 0)
    return;
  mMouseCapture = idx;
  mMouseX = x;
  mMouseY = y;
  IControl* c = GetControl(idx);
  // The edit is opened before the handler runs, because the handler may already push a value
  // through SetDirty.
  if (c->ParamIdx() >= 0 && mPlug)
    mPlug->BeginInformHostOfParamChange(c->ParamIdx());
  if (doubleClick)
    c->OnMouseDblClick(x, y, mod);
  else
    c->OnMouseDown(x, y, mod);
}

void IGraphics::EndGesture()
{
  IControl* c = GetControl(mMouseCapture);
  mMouseCapture = -1;
  if (c && c->ParamIdx() >= 0 && mPlug)
    mPlug->EndInformHostOfParamChange(c->ParamIdx());
}

void IGraphics::OnMouseDown(int x, int y, const IMouseMod& mod)
{
  StartGesture(x, y, mod, false);
}

void IGraphics::OnMouseDblClick(int x, int y, const IMouseMod& mod)
{
  StartGesture(x, y, mod, true);
}

void IGraphics::OnMouseDrag(int x, int y, const IMouseMod& mod)
{
  IControl* c = GetControl(mMouseCapture);
  if (!c)
    return;
  // Movement counts from the previous event: a press at y 100 followed by drags to 97 and 95 gives
  // dY -3, then -2.
  const int dX = x - mMouseX, dY = y - mMouseY;
  if (dX == 0 && dY == 0)
    return;
  mMouseX = x;
  mMouseY = y;
  c->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseUp(int x, int y, const IMouseMod& mod)
{
  IControl* c = GetControl(mMouseCapture);
  if (!c)
    return;
  c->OnMouseUp(x, y, mod);
  EndGesture();
}

void IGraphics::OnMouseWheel(int x, int y, const IMouseMod& mod, double d)
{
  // A wheel step during a gesture is dropped, as its begin and end could fall inside the edit
  // already open.
  if (mMouseCapture >= 0)
    return;
  const int idx = ControlIndexAt(x, y);
  IControl* c = GetControl(idx);
  if (!c)
    return;
  const int param = c->ParamIdx();
  if (param >= 0 && mPlug)
    mPlug->BeginInformHostOfParamChange(param);
  c->OnMouseWheel(x, y, mod, d);
  if (param >= 0 && mPlug)
    mPlug->EndInformHostOfParamChange(param);
}

// The control gets no OnMouseUp here; just the capture and the host's edit are closed.
void IGraphics::CancelMouseGesture()
{
  if (mMouseCapture >= 0)
    EndGesture();
}
