// Helpers shared by the editor tests: a plug-in that records what the editor tells the host,
// temporary folders, and PNG files written and read with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/igraphics/PixelImage.h"
#include "platform/iplug/IPlugBase.h"

// A plug-in with two parameters (a real 0..1 one and a two-step switch) and a record of the
// edits the editor reports, in order.
class RecordingPlug : public IPlugBase
{
public:
  enum
  {
    kKnobParam = 0,
    kSwitchParam,
    kNumParams
  };

  struct Call
  {
    char kind;  // 'b' begin, 'p' perform (value), 'e' end
    int idx;
    double value;
  };

  RecordingPlug();
  void BeginInformHostOfParamChange(int idx) override { calls.push_back({'b', idx, 0.0}); }
  void InformHostOfParamChange(int idx, double v) override { calls.push_back({'p', idx, v}); }
  void EndInformHostOfParamChange(int idx) override { calls.push_back({'e', idx, 0.0}); }

  // The calls as text, e.g. "b0 p0 e0".
  std::string Trace() const;

  std::vector<Call> calls;
};

// A folder under the system's temporary folder, removed with everything in it at the end.
class TempDir
{
public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return mPath; }
  std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
  std::string mPath;
};

// Writes 8-bit RGBA pixels given as 0xAARRGGBB words. True on success.
bool WritePngFile(const std::string& path, const PixelImage& img);
// Reads any PNG as 0xAARRGGBB words (with libpng directly, independent of the editor's decoder).
bool ReadPngFile(const std::string& path, PixelImage& out);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// The composite the editor is expected to produce: top over bottom with top's alpha, each
// channel rounded to nearest (computed in floating point, independently of the editor's
// integer code).
std::uint32_t ReferenceOver(std::uint32_t bottom, std::uint32_t top);
