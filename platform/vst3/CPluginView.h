#pragma once
// The base of a plug-in's editor view: an IPlugView with its rectangle, the host's frame and
// the parent window it is attached to. An X11 editor derives from it and overrides attached
// and removed (calling these first), or the attachedToParent / removedFromParent hooks.
//
// Threads: every call comes on the host's main (UI) thread.
// Reference count: starts at 1 (the creator's); the last release deletes the view.

#include "platform/vst3/FUnknownImpl.h"
#include "platform/vst3/view.h"

namespace Steinberg {

class CPluginView : public IPlugView
{
public:
  // rect: the view's initial size (null: empty).
  explicit CPluginView(const ViewRect* rect = nullptr);
  virtual ~CPluginView();

  // The frame given by setFrame, or null. The view holds no reference to it: the host keeps
  // the frame alive from setFrame until it calls setFrame(nullptr) or releases the view.
  IPlugFrame* getFrame() const { return mFrame; }
  // The parent window given to attached (an X11 Window id as a pointer), or null when not
  // attached.
  void* getParentWindow() const { return mParent; }
  bool isAttached() const { return mParent != nullptr; }
  const ViewRect& getRect() const { return mRect; }
  void setRect(const ViewRect& rect) { mRect = rect; }

  // Called by attached once the parent is stored, and by removed before it is cleared.
  virtual void attachedToParent() {}
  virtual void removedFromParent() {}

  // FUnknown: FUnknown and IPlugView.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // kResultTrue for kPlatformTypeX11EmbedWindowID only.
  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
  // Stores parent and answers kResultOk; kResultFalse for another platform type or while
  // already attached; kInvalidArgument for a null parent.
  tresult PLUGIN_API attached(void* parent, FIDString type) override;
  // Clears the parent; kResultFalse when not attached.
  tresult PLUGIN_API removed() override;
  // kResultFalse: not handled.
  tresult PLUGIN_API onWheel(float distance) override;
  // kResultFalse: keys stay with the host.
  tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
  tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
  // Copies the rectangle; kInvalidArgument for null.
  tresult PLUGIN_API getSize(ViewRect* size) override;
  // Stores the rectangle; kInvalidArgument for null.
  tresult PLUGIN_API onSize(ViewRect* newSize) override;
  // kResultFalse: not handled.
  tresult PLUGIN_API onFocus(TBool state) override;
  // Stores frame (no reference) and answers kResultOk.
  tresult PLUGIN_API setFrame(IPlugFrame* frame) override;
  // kResultFalse: the view has a fixed size.
  tresult PLUGIN_API canResize() override;
  // Sets *rect to the view's own size and answers kResultTrue; kInvalidArgument for null.
  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;

  CPluginView(const CPluginView&) = delete;
  CPluginView& operator=(const CPluginView&) = delete;

private:
  RefCount mRefCount{1};
  ViewRect mRect;
  IPlugFrame* mFrame = nullptr;
  void* mParent = nullptr;
};

}  // namespace Steinberg
