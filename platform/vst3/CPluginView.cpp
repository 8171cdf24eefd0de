/*
 * Holds the state of an editor view, its rectangle, parent and frame, and answers the host with
 * fixed defaults for what it does not handle. The parent pointer doubles as the attached flag:
 * attached sets it, removed clears it, and each calls a hook in which a derived class can open or
 * close its window. Sizes come in through onSize and go out through getSize and
 * checkSizeConstraint.
 */
#include "platform/vst3/CPluginView.h"

#include <cstring>

namespace Steinberg {

CPluginView::CPluginView(const ViewRect* rect)
{
  if (rect)
    mRect = *rect;
}

CPluginView::~CPluginView() = default;

tresult PLUGIN_API CPluginView::queryInterface(const TUID iid, void** obj)
{
  IPlugView* self = this;
  return queryInterfaceIn({{FUnknown::iid, self}, {IPlugView::iid, self}}, iid, obj);
}

uint32 PLUGIN_API CPluginView::addRef()
{
  return mRefCount.add();
}

uint32 PLUGIN_API CPluginView::release()
{
  return mRefCount.release(this);
}

tresult PLUGIN_API CPluginView::isPlatformTypeSupported(FIDString type)
{
  if (type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
    return kResultTrue;
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::attached(void* parent, FIDString type)
{
  if (parent == nullptr)
    return kInvalidArgument;
  // A null type counts as unsupported. A second attached without removed in between is refused, so
  // the stored parent is not replaced while in use.
  if (isPlatformTypeSupported(type) != kResultTrue || mParent != nullptr)
    return kResultFalse;
  mParent = parent;
  attachedToParent();
  return kResultOk;
}

tresult PLUGIN_API CPluginView::removed()
{
  if (mParent == nullptr)
    return kResultFalse;
  // The hook runs first so that it can still read the parent through getParentWindow.
  removedFromParent();
  mParent = nullptr;
  return kResultOk;
}

tresult PLUGIN_API CPluginView::onWheel(float)
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::onKeyDown(char16, int16, int16)
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::onKeyUp(char16, int16, int16)
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::getSize(ViewRect* size)
{
  if (size == nullptr)
    return kInvalidArgument;
  *size = mRect;
  return kResultOk;
}

tresult PLUGIN_API CPluginView::onSize(ViewRect* newSize)
{
  if (newSize == nullptr)
    return kInvalidArgument;
  mRect = *newSize;
  return kResultOk;
}

tresult PLUGIN_API CPluginView::onFocus(TBool)
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::setFrame(IPlugFrame* frame)
{
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API CPluginView::canResize()
{
  return kResultFalse;
}

tresult PLUGIN_API CPluginView::checkSizeConstraint(ViewRect* rect)
{
  if (rect == nullptr)
    return kInvalidArgument;
  // A fixed size: the only acceptable rectangle is the view's own.
  *rect = mRect;
  return kResultTrue;
}

}  // namespace Steinberg
