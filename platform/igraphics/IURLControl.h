#pragma once
// An invisible click area that opens a web address with the desktop's opener.

#include <string>

#include "platform/igraphics/IControl.h"

class IURLControl : public IControl
{
public:
  // backupURL is tried when url cannot be opened. errMsgOnFailure is kept for the record:
  // there is no message box to show it in.
  IURLControl(IPlugBase* plug, const IRECT& rect, const char* url, const char* backupURL = nullptr,
              const char* errMsgOnFailure = nullptr);

  void Draw(PixelImage&, const IRECT&) override {}
  void OnMouseDown(int x, int y, const IMouseMod& mod) override;

  const std::string& GetURL() const { return mURL; }

private:
  std::string mURL, mBackupURL, mErrMsg;
};
