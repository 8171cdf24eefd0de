#pragma once
// The editor's layout: the window's size, the product page's click area and, for each bitmap,
// its file in the bundle's image folder, its number of frames and the corner where the editor
// places it. Read by the editor (DremolinEditor.cpp) and by the program that draws the
// bitmaps (tools/artwork), so that both put every control in the same place. Plain
// constants; includes nothing.

namespace DremolinLayout {

constexpr int kWidth = 762;
constexpr int kHeight = 161;

// The bitmaps' folder, relative to the bundle's resources.
constexpr const char* kImageFolder = "resources/img/";

struct Bitmap
{
  const char* file;  // in kImageFolder
  int frames;        // stacked top to bottom
  int x, y;          // top-left corner in the editor
};

constexpr Bitmap kBackground{"BG.png", 1, 0, 0};
constexpr Bitmap kBypass{"BY.png", 2, 626, 40};
constexpr Bitmap kProcess{"PRO.png", 61, 314, 28};
constexpr Bitmap kOutput{"OUT.png", 61, 487, 28};
constexpr Bitmap kDeEsser{"DES.png", 61, 145, 28};
constexpr Bitmap kMeter{"DMET.png", 61, 180, 4};
constexpr Bitmap kOversample{"OVER.png", 2, 0, 134};

// The product page's click area; it reaches past the window's right and bottom edges.
struct Area
{
  int left, top, right, bottom;
};
constexpr Area kProductPage{665, 133, 765, 233};

}  // namespace DremolinLayout
