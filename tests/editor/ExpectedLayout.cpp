/*
 * Builds the picture the editor should show, straight from the image files and a fixed table, and
 * counts the pixels where two pictures disagree. The table's order is the drawing order, and its
 * indexes are also those of the values array. A parameter of -1 marks a control tied to none.
 */
#include "tests/editor/ExpectedLayout.h"

#include "tests/editor/EditorTestSupport.h"
#include "IPlugExamples/Dremolin/Dremolin.h"
#include "platform/igraphics/IControl.h"

const ExpectedControl kLayout[kNumEditorControls] = {
    {Kind::kBackground, "BG.png", 1, 0, 0, -1},
    {Kind::kSwitch, "BY.png", 2, 626, 40, kBypass},
    {Kind::kKnob, "PRO.png", 61, 314, 28, kProcess},
    {Kind::kKnob, "OUT.png", 61, 487, 28, kOutput},
    {Kind::kKnob, "DES.png", 61, 145, 28, kDeEsser},
    {Kind::kMeter, "DMET.png", 61, 180, 4, -1},
    {Kind::kSwitch, "OVER.png", 2, 0, 134, kOversample},
    {Kind::kUrl, nullptr, 0, 665, 133, -1},
};

PixelImage ReadLayoutImage(const std::string& imgDir, const char* file)
{
  PixelImage img;
  if (!ReadPngFile(imgDir + "/" + file, img))
    img.Resize(0, 0);
  return img;
}

PixelImage ExpectedPicture(const std::string& imgDir, const double values[kNumEditorControls])
{
  PixelImage out = ReadLayoutImage(imgDir, "BG.png");
  for (int y = 0; y < out.H(); ++y)
    for (int x = 0; x < out.W(); ++x)
      out.Row(y)[x] |= 0xFF000000u;
  for (int i = 1; i < kNumEditorControls; ++i)
  {
    // The click area has no file and 0 frames, so skipping it also avoids dividing by zero below.
    const ExpectedControl& e = kLayout[i];
    if (!e.file)
      continue;
    const PixelImage strip = ReadLayoutImage(imgDir, e.file);
    const int frameH = strip.H() / e.frames;
    const int frame = FrameForValue(values[i], e.frames);
    // Frames count from 1 and their starts are rounded: frame 3 of 3 in a 100-pixel strip starts
    // at 66.67, so at row 67.
    const int top = static_cast<int>((frame - 1) * static_cast<double>(strip.H()) / e.frames + 0.5);
    for (int y = 0; y < frameH && e.y + y < out.H(); ++y)
      for (int x = 0; x < strip.W() && e.x + x < out.W(); ++x)
        out.Row(e.y + y)[e.x + x] =
            ReferenceOver(out.Pixel(e.x + x, e.y + y), strip.Pixel(x, top + y));
  }
  return out;
}

int CountDifferences(const PixelImage& a, const PixelImage& b)
{
  // Pictures of different size count every pixel of both. Two empty images count as equal, so a
  // file that failed to load can go unnoticed here.
  if (a.W() != b.W() || a.H() != b.H())
    return a.W() * a.H() + b.W() * b.H();
  int n = 0;
  for (int y = 0; y < a.H(); ++y)
    for (int x = 0; x < a.W(); ++x)
      n += (a.Pixel(x, y) & 0xFFFFFFu) != (b.Pixel(x, y) & 0xFFFFFFu);
  return n;
}
