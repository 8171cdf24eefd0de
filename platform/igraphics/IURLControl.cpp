/*
 * Hands the address to OpenURL on a press and tries a non-empty backup when that returns false;
 * true means an opener started, not that a page appeared.
 */
#include "platform/igraphics/IURLControl.h"

#include "platform/igraphics/UrlOpener.h"

IURLControl::IURLControl(IPlugBase* plug, const IRECT& rect, const char* url, const char* backupURL,
                         const char* errMsgOnFailure)
  : IControl(plug, rect, -1), mURL(url ? url : ""), mBackupURL(backupURL ? backupURL : ""),
    mErrMsg(errMsgOnFailure ? errMsgOnFailure : "")
{}

void IURLControl::OnMouseDown(int, int, const IMouseMod&)
{
  if (OpenURL(mURL.c_str()))
    return;
  if (!mBackupURL.empty())
    OpenURL(mBackupURL.c_str());
}
