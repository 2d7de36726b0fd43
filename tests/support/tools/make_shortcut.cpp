// Writes a shortcut with the system's own shell-link implementation:
//   make_shortcut TARGET LINK
// The shortcut fixtures in tests/data/shortcuts/ were made with it under Wine (see the README
// there), so our reader is tested on what the shell itself writes.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_shortcut TARGET LINK\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  int result = 1;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->SetPath(argv[1])) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Save(argv[2], TRUE))) result = 0;
      file->Release();
    }
    link->Release();
  }
  CoUninitialize();
  if (result != 0) std::fprintf(stderr, "make_shortcut: the shortcut could not be written\n");
  return result;
}
