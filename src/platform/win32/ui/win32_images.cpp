/*
 * Decodes images from disk or from the program's resources into 32-bit pixel arrays through the
 * flat GDI+ API. Both decoders produce a GDI+ bitmap and hand it to one converter, which copies
 * the pixels out, so the result does not depend on GDI+ afterwards. GDI+ has to be running first,
 * which a session object arranges. A failed decode gives an empty optional.
 */
#include "platform/win32/ui/win32_images.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <string>

#include "platform/win32/ui/win32_handles.h"

namespace vq::win32 {
namespace {

namespace flat = Gdiplus::DllExports;

// A decoded GDI+ bitmap, disposed with the object.
class GpImage {
 public:
  ~GpImage() {
    if (bitmap) flat::GdipDisposeImage(bitmap);
  }
  Gdiplus::GpBitmap* bitmap = nullptr;
};

std::optional<ui::Image> ToImage(Gdiplus::GpBitmap* bitmap) {
  UINT width = 0, height = 0;
  if (flat::GdipGetImageWidth(bitmap, &width) != Gdiplus::Ok || flat::GdipGetImageHeight(bitmap, &height) != Gdiplus::Ok ||
      width == 0 || height == 0)
    return std::nullopt;
  Gdiplus::PixelFormat format = 0;
  // hasAlpha comes from the source's own format, because the locked pixels below are ARGB whatever
  // the source was.
  flat::GdipGetImagePixelFormat(bitmap, &format);
  Gdiplus::GpRect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  Gdiplus::BitmapData data{};
  if (flat::GdipBitmapLockBits(bitmap, &rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
    return std::nullopt;
  ui::Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.hasAlpha = (format & PixelFormatAlpha) != 0;
  image.pixels.resize(static_cast<size_t>(width) * height);
  // Rows are copied one at a time because Stride is the source's own row length; at width 3, row 1
  // goes from Scan0 + Stride to pixels[3], 12 bytes.
  for (UINT y = 0; y < height; ++y)
    std::memcpy(&image.pixels[static_cast<size_t>(y) * width], static_cast<const BYTE*>(data.Scan0) + y * data.Stride,
                width * 4);
  flat::GdipBitmapUnlockBits(bitmap, &data);
  return image;
}

}  // namespace

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // token_ stays 0 if the start fails, and the destructor then skips the shutdown.
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) token_ = token;
}

GdiplusSession::~GdiplusSession() {
  if (token_) Gdiplus::GdiplusShutdown(static_cast<ULONG_PTR>(token_));
}

std::optional<ui::Image> DecodeImageFile(TextView path) {
  const std::wstring file(path.begin(), path.end());
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  GpImage image;
  if (flat::GdipCreateBitmapFromFile(file.c_str(), &image.bitmap) != Gdiplus::Ok || !image.bitmap) return std::nullopt;
  return ToImage(image.bitmap);
}

std::optional<ui::Image> DecodePngResource(int id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (!found) return std::nullopt;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return std::nullopt;
  // CreateStreamOnHGlobal needs movable memory.
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!memory) return std::nullopt;
  void* target = GlobalLock(memory.get());
  if (!target) return std::nullopt;
  std::memcpy(target, bytes, size);
  GlobalUnlock(memory.get());
  IStream* stream = nullptr;
  // FALSE leaves the block with `memory`, which frees it on return, after the stream is released.
  if (CreateStreamOnHGlobal(memory.get(), FALSE, &stream) != S_OK || !stream) return std::nullopt;
  GpImage image;
  const bool decoded = flat::GdipCreateBitmapFromStream(stream, &image.bitmap) == Gdiplus::Ok && image.bitmap;
  std::optional<ui::Image> result = decoded ? ToImage(image.bitmap) : std::nullopt;
  // GDI+ may read the stream for as long as the bitmap lives, so the bitmap goes first; clearing
  // the pointer keeps ~GpImage from disposing it again.
  if (image.bitmap) {
    flat::GdipDisposeImage(image.bitmap);
    image.bitmap = nullptr;
  }
  stream->Release();
  return result;
}

}  // namespace vq::win32
