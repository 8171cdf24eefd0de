// Finds the bundle folder from the path of the shared object this code is linked into.

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/vst3/Module.h"

namespace Steinberg {

namespace {

std::string parentOf(const std::string& path)
{
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return std::string();
  return path.substr(0, slash);
}

std::string lastComponent(const std::string& path)
{
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& s, const std::string& suffix)
{
  return s.size() > suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string findBundlePath()
{
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&findBundlePath), &info) == 0 ||
      info.dli_fname == nullptr)
    return std::string();
  std::string so = info.dli_fname;
  if (so.empty() || so[0] != '/')
  {
    // A relative name (dlopen of a relative path): resolve it once against the current folder.
    char* real = realpath(so.c_str(), nullptr);
    if (real == nullptr)
      return std::string();
    so = real;
    free(real);
  }
  const std::string archDir = parentOf(so);        // .../Contents/x86_64-linux
  const std::string contents = parentOf(archDir);  // .../Contents
  if (!endsWith(lastComponent(archDir), "-linux") || lastComponent(contents) != "Contents")
    return std::string();
  return parentOf(contents);
}

}  // namespace

const std::string& ModuleBundlePath()
{
  static const std::string path = findBundlePath();
  return path;
}

}  // namespace Steinberg
