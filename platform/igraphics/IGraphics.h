#pragma once
// The editor as the plug-in framework sees it, and the part of it that is the same on every
// platform: the controls in attach order, the bitmaps, the off-screen image they are
// composited into, the hand-over of values from the plug-in side, the redraw of changed
// controls at each tick, and the mouse. A platform back end (IGraphicsLinux) adds the view a
// host embeds.
//
// Threads: SetParameterFromPlug and SetControlFromPlug may be called from the host's audio
// thread as well as from its main thread; they never block, lock or allocate. Everything
// else runs on the host's main thread. Controls are attached only while the editor is being
// built, before it is handed to the plug-in (AttachGraphics).

#include <memory>
#include <string>
#include <vector>

#include "platform/igraphics/IBitmap.h"
#include "platform/igraphics/IControl.h"
#include "platform/igraphics/IRECT.h"
#include "platform/igraphics/PixelImage.h"

namespace Steinberg {
class IPlugView;
}
class IPlugBase;

// Size of the box a control gets when its bitmap cannot be loaded (per frame).
constexpr int kMissingBitmapSide = 40;

// Something that shows the editor's off-screen image (a view on screen) and wants to hear
// which part of it changed.
class IGraphicsSurface
{
public:
  virtual ~IGraphicsSurface() = default;
  virtual void InvalidateArea(const IRECT& area) = 0;
};

class IGraphics
{
public:
  // An editor of width x height pixels redrawn fps times a second (0: 25).
  IGraphics(IPlugBase* plug, int width, int height, int fps = 0);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // A parameter's value changed on the plug-in side (automation, preset or state restore):
  // every control bound to paramIdx follows it at the next redraw. A real (not normalised)
  // value is mapped through the parameter's definition.
  virtual void SetParameterFromPlug(int paramIdx, double value, bool normalized);

  // A value for one control (by its index in the control list), e.g. a meter. An index
  // outside the list is ignored.
  virtual void SetControlFromPlug(int controlIdx, double normalizedValue);

  // A new view of this editor for the host (one reference for the caller), or null when
  // no view can be shown (no display, say).
  virtual Steinberg::IPlugView* CreatePlugView() = 0;

  // ---- Building the editor ----

  // The bundle whose resources hold the bitmaps. Set before the first load.
  void SetBundleID(const char* bundleID) { mBundleID = bundleID ? bundleID : ""; }
  const std::string& GetBundleID() const { return mBundleID; }
  // The folder the bitmaps are read from (the back end sets it from the bundle).
  void SetResourceDir(const std::string& dir) { mResourceDir = dir; }
  const std::string& GetResourceDir() const { return mResourceDir; }
  // The file a bitmap name stands for: <resource folder>/<last component without
  // extension>.png. Empty when the name has no such component.
  std::string ResourcePath(const char* name) const;

  // The bitmap for id, from the process-wide store or decoded from the named PNG resource on
  // first use. When it cannot be loaded the result has no image (mData null) and the size of
  // a kMissingBitmapSide box per frame; controls then draw a placeholder.
  IBitmap LoadIBitmap(int id, const char* name, int nStates = 1, bool framesAreHorizontal = false);

  // A one-frame bitmap drawn opaque at 0, 0 by a control inserted at index 0. A background
  // that cannot be loaded becomes a placeholder of the editor's size. Answers 0.
  int AttachBackground(int id, const char* name);
  // Appends the control (the editor owns it from here on) and answers its index; -1 for null.
  int AttachControl(IControl* control);

  int NControls() const { return static_cast<int>(mControls.size()); }
  // Null for an index outside the list.
  IControl* GetControl(int idx) const;

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  IPlugBase* GetPlug() const { return mPlug; }

  // ---- Redrawing (main thread) ----

  // One tick of the redraw timer: every control takes over the latest value published from
  // the plug-in side, then the area of the changed controls is redrawn off-screen, every
  // control meeting it in attach order. Answers the redrawn area (empty when nothing
  // changed); surfaces hear of it too.
  IRECT Tick();
  // At each tick of the view's timer, before Tick: the plug-in's main-thread work
  // (IPlugBase::OnIdle).
  void IdlePlug();
  // Marks every control for redrawing at the next tick.
  void SetAllControlsDirty();
  const PixelImage& GetOffscreen() const { return mOffscreen; }

  void AddSurface(IGraphicsSurface* surface);
  void RemoveSurface(IGraphicsSurface* surface);

  // ---- Mouse (main thread, view pixels) ----

  // The index of the last attached control containing the point, or -1 (also for a point
  // outside the editor).
  int ControlIndexAt(int x, int y) const;
  // A press starts a gesture on the control under the pointer: it gets the drags and the
  // release. A gesture on a control bound to a parameter is framed by the host's begin and
  // end of an edit.
  void OnMouseDown(int x, int y, const IMouseMod& mod);
  void OnMouseDblClick(int x, int y, const IMouseMod& mod);
  void OnMouseDrag(int x, int y, const IMouseMod& mod);
  void OnMouseUp(int x, int y, const IMouseMod& mod);
  // d: wheel steps, positive away from the user. One step is one complete edit.
  void OnMouseWheel(int x, int y, const IMouseMod& mod, double d);
  // Ends a gesture in progress without a release (the view went away).
  void CancelMouseGesture();
  // The control that has the current gesture, or -1.
  int MouseCaptureIndex() const { return mMouseCapture; }

protected:
  // An empty editor with no plug-in (for editors that only record what the framework sends).
  IGraphics() : IGraphics(nullptr, 0, 0, 0) {}

  IPlugBase* mPlug;

private:
  void StartGesture(int x, int y, const IMouseMod& mod, bool doubleClick);
  void EndGesture();

  int mWidth, mHeight, mFPS;
  std::string mBundleID, mResourceDir;
  std::vector<std::unique_ptr<IControl>> mControls;
  PixelImage mOffscreen;
  std::vector<IGraphicsSurface*> mSurfaces;
  int mMouseCapture = -1;
  int mMouseX = 0, mMouseY = 0;
};
