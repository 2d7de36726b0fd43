// PNG decoding with GDI+ into the UI host's 32-bit images (not premultiplied).
#pragma once

#include <optional>

#include "ui/ui_host.h"

namespace vq::win32 {

// GDI+ started for the object's life; the main window's program holds one.
class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  bool started() const { return token_ != 0; }

 private:
  unsigned long long token_ = 0;
};

std::optional<ui::Image> DecodeImageFile(TextView path);
// Resource `id` of type "PNG" in the program's module: its bytes copied into movable global
// memory, a stream opened on it and decoded.
std::optional<ui::Image> DecodePngResource(int id);

}  // namespace vq::win32
