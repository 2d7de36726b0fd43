// One small owner per handle kind the windows use, so an early return never leaks.
#pragma once

#include <windows.h>

#include <utility>

namespace vq::win32 {

// Move-only owner of one handle. Two values count as empty, H{} and Traits::Invalid(), so an
// INVALID_HANDLE_VALUE from a failed call tests false and is not closed.
template <typename H, typename Traits>
class Unique {
 public:
  Unique() = default;
  explicit Unique(H handle) : handle_(handle) {}
  ~Unique() { reset(); }
  Unique(Unique&& other) noexcept : handle_(std::exchange(other.handle_, H{})) {}
  // The source is emptied before reset closes the handle held here, so a handle keeps a single
  // owner throughout.
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, H{}));
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  H get() const { return handle_; }
  explicit operator bool() const { return handle_ != H{} && handle_ != Traits::Invalid(); }
  // Hands the handle to the caller, who must close it; the destructor then finds nothing to do.
  H release() { return std::exchange(handle_, H{}); }
  // Closes the held handle before storing the new one, so the argument must not be the handle
  // already held.
  void reset(H handle = H{}) {
    if (*this) Traits::Close(handle_);
    handle_ = handle;
  }

 private:
  H handle_{};
};

struct GdiTraits {
  static HGDIOBJ Invalid() { return nullptr; }
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct DcTraits {
  static HDC Invalid() { return nullptr; }
  static void Close(HDC h) { DeleteDC(h); }
};
struct IconTraits {
  static HICON Invalid() { return nullptr; }
  static void Close(HICON h) { DestroyIcon(h); }
};
struct HandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static void Close(HWND h) { DestroyWindow(h); }
};
struct GlobalTraits {
  static HGLOBAL Invalid() { return nullptr; }
  static void Close(HGLOBAL h) { GlobalFree(h); }
};

using UniqueGdiObject = Unique<HGDIOBJ, GdiTraits>;
using UniqueMemoryDc = Unique<HDC, DcTraits>;
using UniqueIcon = Unique<HICON, IconTraits>;
using UniqueHandle = Unique<HANDLE, HandleTraits>;
using UniqueWindow = Unique<HWND, WindowTraits>;
using UniqueGlobal = Unique<HGLOBAL, GlobalTraits>;

// A window's device context, released to its window.
class WindowDc {
 public:
  // A null window gives the whole screen's context.
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a device context for a scope.
class Selected {
 public:
  // A null object selects nothing, and the destructor then restores nothing. The context must
  // outlive this object.
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
  ~Selected() {
    if (previous_) SelectObject(dc_, previous_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Both character types are 16 bits wide on Windows, so the pointer is reinterpreted without a copy
// and is valid only as long as the text.
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace vq::win32
