/*
 * Gives the editor tests a plug-in whose reports to the host can be read back as text, a scratch
 * folder, PNG and raw file access, and a floating-point blend to check the editor's pixels
 * against. Image words keep alpha in the top byte, then red, green and blue, while libpng is asked
 * for bytes in R, G, B, A order. The PNG writer and reader therefore repack each pixel in opposite
 * directions.
 */
#include "tests/editor/EditorTestSupport.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

RecordingPlug::RecordingPlug()
  : IPlugBase(kNumParams, "1-1 2-2", 1, "Rec", "", "Maker", 0x10000, 1, 2, 0, false, false, false,
              0)
{
  GetParam(kKnobParam)->InitDouble("Knob", 0.0, 0.0, 1.0, 0.001);
  GetParam(kSwitchParam)->InitInt("Switch", 0, 0, 1);
}

std::string RecordingPlug::Trace() const
{
  std::ostringstream s;
  // Perform values are left out of the text, so a test that cares about them must look in calls.
  for (std::size_t i = 0; i < calls.size(); ++i)
    s << (i ? " " : "") << calls[i].kind << calls[i].idx;
  return s.str();
}

TempDir::TempDir()
{
  std::string tmpl = (std::filesystem::temp_directory_path() / "editor-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkdtemp replaces the X's in place, hence the writable, null-terminated copy. If it fails,
  // mPath stays empty and the destructor deletes nothing.
  if (mkdtemp(buf.data()))
    mPath = buf.data();
}

TempDir::~TempDir()
{
  std::error_code ec;
  if (!mPath.empty())
    std::filesystem::remove_all(mPath, ec);
}

bool WritePngFile(const std::string& path, const PixelImage& img)
{
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(img.W()) * img.H() * 4);
  for (int y = 0; y < img.H(); ++y)
    for (int x = 0; x < img.W(); ++x)
    {
      const std::uint32_t p = img.Pixel(x, y);
      std::uint8_t* o = &rgba[(static_cast<std::size_t>(y) * img.W() + x) * 4];
      o[0] = (p >> 16) & 0xFF;
      o[1] = (p >> 8) & 0xFF;
      o[2] = p & 0xFF;
      o[3] = p >> 24;
    }
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  pi.width = static_cast<png_uint_32>(img.W());
  pi.height = static_cast<png_uint_32>(img.H());
  pi.format = PNG_FORMAT_RGBA;
  const int ok = png_image_write_to_file(&pi, path.c_str(), 0, rgba.data(), img.W() * 4, nullptr);
  png_image_free(&pi);
  return ok != 0;
}

bool ReadPngFile(const std::string& path, PixelImage& out)
{
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path.c_str()))
    return false;
  // Must be set between the two read calls: it makes libpng convert whatever the file holds to
  // RGBA, and PNG_IMAGE_SIZE depends on it.
  pi.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(pi));
  if (!png_image_finish_read(&pi, nullptr, rgba.data(), 0, nullptr))
  {
    png_image_free(&pi);
    return false;
  }
  // Reached only once decoding has succeeded, so a failed read leaves the caller's image
  // untouched.
  out.Resize(static_cast<int>(pi.width), static_cast<int>(pi.height), 0);
  for (int y = 0; y < out.H(); ++y)
    for (int x = 0; x < out.W(); ++x)
    {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * out.W() + x) * 4];
      out.Row(y)[x] =
          std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  return true;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f),
                                   std::istreambuf_iterator<char>());
}

std::uint32_t ReferenceOver(std::uint32_t bottom, std::uint32_t top)
{
  const double a = (top >> 24) / 255.0;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
  {
    const double s = (top >> shift) & 0xFF, d = (bottom >> shift) & 0xFF;
    // Adding 0.5 before floor rounds to nearest: 0xFF at alpha 0x80 over 0x20 gives 128 + 15.94 =
    // 143.94, stored as 144.
    out |= static_cast<std::uint32_t>(std::floor(s * a + d * (1.0 - a) + 0.5)) << shift;
  }
  const double da = (bottom >> 24) / 255.0;
  // Over an opaque bottom this comes to 255 whatever top's alpha is.
  out |= static_cast<std::uint32_t>(std::floor((a + da * (1.0 - a)) * 255.0 + 0.5)) << 24;
  return out;
}
