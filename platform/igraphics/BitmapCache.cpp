/*
 * Serves decoded images by identifier: CachedBitmap searches one mutex-guarded map, decodes on a
 * miss and returns a pointer to an image the map keeps owning.
 */
#include "platform/igraphics/BitmapCache.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/igraphics/PngDecode.h"

namespace {

struct Store
{
  std::mutex mutex;
  std::map<int, std::unique_ptr<PixelImage>> images;
  std::atomic<int> decoded{0};
};

Store& TheStore()
{
  static Store sStore;
  return sStore;
}

}  // namespace

const PixelImage* CachedBitmap(int id, const std::string& path)
{
  Store& s = TheStore();
  // Decoding under the lock: two editors loading the same image at once decode it once.
  std::lock_guard<std::mutex> lock(s.mutex);
  // A hit ignores path, so a known id with another path still gives the first image.
  auto it = s.images.find(id);
  if (it != s.images.end())
    return it->second.get();
  std::unique_ptr<PixelImage> img = DecodePngFile(path);
  if (!img)
    return nullptr;
  s.decoded.fetch_add(1);
  // Map nodes do not move, so pointers handed out earlier survive later insertions.
  return s.images.emplace(id, std::move(img)).first->second.get();
}

int BitmapDecodeCount()
{
  return TheStore().decoded.load();
}
