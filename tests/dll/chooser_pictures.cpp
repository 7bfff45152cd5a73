// Screenshots of the chooser (scripts/screenshot-chooser): a small catalogue of
// TrueType, OpenType and Type 1 families, one of them installed; a family selected;
// the dialog photographed with the format filter on "All Formats" and on "TrueType".
// Written as BMP files into the folder named by DA3ZOR_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/wine_paths.h"
#include "common/chooser_harness.h"
#include "dll/fdb_bytes.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {
namespace id = chooser_control;

// These are folders of the Linux host, and the fonts in them have to be present; WinePath converts
// each path before the DLL sees it.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation/";
const std::string kUrw = "/usr/share/fonts/opentype/urw-base35/";

// For format 32 the names string holds the full name, a tab and the style, as in "DejaVu Sans
// Bold", tab, "Bold". For the other formats it is the family alone, and style is not used.
StoredFace Face(const std::string& family, uint8_t format, uint16_t weight, uint8_t italic, const std::string& style,
              const std::string& path, uint8_t styleClass) {
  StoredFace face{family, format, weight, italic, format == 32 ? family + " " + style + "\t" + style : family, path};
  face.styleClass = styleClass;
  return face;
}

// The faces of a family in one format stand next to each other because the chooser lists each run
// of adjacent records as an entry of its own; a face put elsewhere would show its family twice.
std::vector<StoredFace> Catalogue() {
  std::string type1 = WinePath(DA3ZOR_FIXTURE_DIR "/type1/");
  return {
      Face("DejaVu Sans", 32, 400, 0, "Book", WinePath(kDejaVu + "DejaVuSans.ttf"), 0x20),
      Face("DejaVu Sans", 32, 700, 0, "Bold", WinePath(kDejaVu + "DejaVuSans-Bold.ttf"), 0x20),
      Face("DejaVu Sans", 32, 400, 1, "Oblique", WinePath(kDejaVu + "DejaVuSans-Oblique.ttf"), 0x20),
      Face("Liberation Mono", 32, 400, 0, "Regular", WinePath(kLiberation + "LiberationMono-Regular.ttf"), 0x04),
      Face("Liberation Serif", 32, 400, 0, "Regular", WinePath(kLiberation + "LiberationSerif-Regular.ttf"), 0x08),
      Face("Liberation Serif", 32, 700, 0, "Bold", WinePath(kLiberation + "LiberationSerif-Bold.ttf"), 0x08),
      Face("Liberation Serif", 32, 400, 1, "Italic", WinePath(kLiberation + "LiberationSerif-Italic.ttf"), 0x08),
      Face("Liberation Serif", 32, 700, 1, "Bold Italic", WinePath(kLiberation + "LiberationSerif-BoldItalic.ttf"),
           0x08),
      Face("Nimbus Roman", 66, 400, 0, "", WinePath(kUrw + "NimbusRoman-Regular.otf"), 0x08),
      Face("Nimbus Roman", 66, 700, 0, "", WinePath(kUrw + "NimbusRoman-Bold.otf"), 0x08),
      Face("URW Gothic", 66, 400, 0, "", WinePath(kUrw + "URWGothic-Book.otf"), 0x20),
      Face("Zorbat", 17, 400, 0, "", type1 + "sans.pfm", 0x20),
      Face("Zorbat", 17, 700, 1, "", type1 + "script.pfm", 0x20),
      Face("Quillon Script", 17, 400, 0, "", type1 + "script.pfm", 0x10),
  };
}

// The window as the screen shows it, as a 24-bit BMP file.
bool Photograph(HWND window, const std::string& path) {
  RECT area;
  if (!GetWindowRect(window, &area)) return false;
  int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  // The section gives direct access to the pixels through bits. That memory belongs to the bitmap,
  // so it has to be copied out before DeleteObject.
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  // GDI may hold drawing calls back in a batch; the flush makes sure the copy has reached the
  // pixels before they are read directly.
  GdiFlush();
  // BMP rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes, and (303 + 3) &
  // ~3 gives 304.
  DWORD rowBytes = (DWORD(width) * 3 + 3) & ~3u;
  DWORD imageBytes = rowBytes * DWORD(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // The pixels start right after the two headers, at 14 + 40 = 54, because a 24-bit picture has no
  // palette.
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + imageBytes;
  info.bmiHeader.biSizeImage = imageBytes;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  bytes.append(static_cast<const char*>(bits), imageBytes);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return WriteBytes(path, bytes.data(), bytes.size());
}

std::string OutputFolder() {
  const char* folder = std::getenv("DA3ZOR_SCREENSHOT_DIR");
  return folder ? folder : "C:\\";
}

// The dialog paints on another thread than the driver's, so after asking for a full repaint the
// driver waits 700 ms for it to be done.
void Settle(const ChooserDialog& dialog) {
  RedrawWindow(dialog.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  Sleep(700);
}
}  // namespace

TEST(ChooserPictures, AllFormatsAndTrueType) {
  std::string folder = MakeTempFolder("pictures");
  std::string bytes = BuildDatabase(Catalogue());
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", bytes.data(), bytes.size()));
  SetDataPath(folder + "\\");
  // One family installed on the machine: its icon carries the check mark.
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"})
    ASSERT_GT(AddFontResourceA(WinePath(kDejaVu + file).c_str()), 0) << file;

  Library library;
  OwnerWindow owner(150, 100, 700, 520);
  FontRequest request{};
  int result = RunChooser(library.Get<gxChooseFontFn>("gxChooseFont"), owner.Get(), &request,
                          [](const ChooserDialog& dialog) {
                            ASSERT_TRUE(dialog.SelectText(id::FamilyList, "Liberation Serif"));
                            Settle(dialog);
                            EXPECT_TRUE(Photograph(dialog.Window(), OutputFolder() + "\\chooser-all-formats.bmp"));
                            ASSERT_TRUE(dialog.SelectText(id::FormatFilter, "TrueType"));
                            // Changing the filter fills the family list anew and selects its first
                            // entry, so the family has to be chosen again for the second picture.
                            ASSERT_TRUE(dialog.SelectText(id::FamilyList, "Liberation Serif"));
                            Settle(dialog);
                            EXPECT_TRUE(Photograph(dialog.Window(), OutputFolder() + "\\chooser-truetype.bmp"));
                            dialog.Click(IDCANCEL);
                          });
  // Cancelling does not make the call itself fail: it answers 0.
  EXPECT_EQ(result, 0);
}
