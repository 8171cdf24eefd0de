/*
 * Saves a plug-in state to a binary file and reads it back. writePart and readPart mirror each
 * other, so a change to one needs the same change in the other. Reading fills a local State and
 * hands it over only when both parts are complete, so a failure leaves the caller's state
 * untouched.
 */
#include "tools/vst3host/StateFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace vst3host {

namespace {

// Not null-terminated: compare it by size, never as a C string.
const char kMagic[8] = {'V', 'S', 'T', '3', 'H', 'S', 'T', 'A'};
// Checked on writing too, so that a file written here is never refused for its size.
constexpr uint32_t kMaxPart = 64u << 20;

struct FileCloser
{
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool writePart(std::FILE* f, const std::vector<uint8_t>& part)
{
  const uint32_t n = static_cast<uint32_t>(part.size());
  // Lowest byte first on every machine: a length of 300 is stored as 44, 1, 0, 0.
  const unsigned char len[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                static_cast<unsigned char>(n >> 16),
                                static_cast<unsigned char>(n >> 24)};
  return std::fwrite(len, 1, 4, f) == 4 &&
         (part.empty() || std::fwrite(part.data(), 1, part.size(), f) == part.size());
}

bool readPart(std::FILE* f, std::vector<uint8_t>& part)
{
  unsigned char len[4];
  if (std::fread(len, 1, 4, f) != 4)
    return false;
  const uint32_t n =
      uint32_t(len[0]) | uint32_t(len[1]) << 8 | uint32_t(len[2]) << 16 | uint32_t(len[3]) << 24;
  // Tested before resize, so a damaged length cannot ask for up to 4 GiB.
  if (n > kMaxPart)
    return false;
  part.resize(n);
  return n == 0 || std::fread(part.data(), 1, n, f) == n;
}

}  // namespace

bool writeStateFile(const std::string& path, const State& state, std::string& error)
{
  if (state.component.size() > kMaxPart || state.controller.size() > kMaxPart)
  {
    error = "state too large";
    return false;
  }
  File f(std::fopen(path.c_str(), "wb"));
  if (!f)
  {
    error = "cannot write " + path;
    return false;
  }
  if (std::fwrite(kMagic, 1, sizeof(kMagic), f.get()) != sizeof(kMagic) ||
      !writePart(f.get(), state.component) || !writePart(f.get(), state.controller))
  {
    error = "cannot write " + path;
    return false;
  }
  // Closed by hand because buffered bytes may reach the disk only now, and a full disk may show
  // only here. release keeps File from closing it a second time.
  if (std::fclose(f.release()) != 0)
  {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool readStateFile(const std::string& path, State& state, std::string& error)
{
  File f(std::fopen(path.c_str(), "rb"));
  if (!f)
  {
    error = "cannot read " + path;
    return false;
  }
  char magic[sizeof(kMagic)];
  State s;
  if (std::fread(magic, 1, sizeof(magic), f.get()) != sizeof(magic) ||
      std::memcmp(magic, kMagic, sizeof(kMagic)) != 0)
  {
    error = path + " is not a state file of this tool";
    return false;
  }
  if (!readPart(f.get(), s.component) || !readPart(f.get(), s.controller))
  {
    error = path + " is cut short or damaged";
    return false;
  }
  // The result codes are not stored in the file, so both parts count as successfully obtained.
  s.componentResult = s.controllerResult = kResultOk;
  state = std::move(s);
  return true;
}

}  // namespace vst3host
