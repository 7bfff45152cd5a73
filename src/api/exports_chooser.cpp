// The font chooser export.
#include "api/frame.h"
#include "sys/syscalls.h"
#include "ui/chooser.h"

#if __has_include("install/process_fonts.h")
#include "install/process_fonts.h"
#else
// Until the installers exist: the dialog lists and previews installed faces only.
namespace {
int32_t GX_API InstallUnavailable(const char*, uint32_t, uint32_t, const char*) { return result::Fault; }
int32_t GX_API RemoveUnavailable(const char*, uint32_t, uint32_t) { return result::Fault; }
int CALLBACK FitsFormat(const LOGFONTA*, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data) {
  auto* wanted = reinterpret_cast<uint8_t*>(data);
  DWORD flags = reinterpret_cast<const NEWTEXTMETRICA*>(metrics)->ntmFlags;
  bool fits = (*wanted == 66 && (flags & 0x20000)) || (*wanted == 65 && (flags & 0x40000)) ||
              ((*wanted == 18 || *wanted == 20) && (flags & 0x80000)) || (*wanted == 17 && (flags & 0x100000)) ||
              (*wanted == 32 && fontType == TRUETYPE_FONTTYPE);
  if (fits) *wanted = 0;
  return fits ? 0 : 1;
}
bool IsFamilyFormatInstalled(const char* familyName, uint8_t formatCode) {
  HDC dc = Sys.GetDC(nullptr);
  uint8_t wanted = formatCode;
  Sys.EnumFontFamiliesA(dc, familyName, FitsFormat, reinterpret_cast<LPARAM>(&wanted));
  Sys.ReleaseDC(nullptr, dc);
  return formatCode != 0 && wanted == 0;
}
}  // namespace
#define gxInstallFontFamily InstallUnavailable
#define gxRemoveFontFamily RemoveUnavailable
#endif

GX_EXPORT gxChooseFont(void* ownerWindow, FontRequest* request) {
  return RunExport(DatabaseCheck::Run, [&] {
    HWND owner = ownerWindow ? static_cast<HWND>(ownerWindow) : Sys.GetActiveWindow();
    // The dialog installs and removes through the exports, each with its whole frame.
    ChooserServices services{&gxInstallFontFamily, &gxRemoveFontFamily, &IsFamilyFormatInstalled};
    return ShowChooser(owner, request, services);
  });
}
