// gxChooseFont through the real DLL: the dialog template and icons compiled into it,
// and the dialog driven from a second thread as a user's clicks would drive it.
// Suites named Chooser* run under an X server (xvfb), each test in a fresh prefix.
#include <gtest/gtest.h>

#include <cstring>

#include "common/wine_paths.h"
#include "dll/chooser_harness.h"
#include "dll/fdb_bytes.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {
namespace id = chooser_control;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string kNimbusRoman = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";
const std::string kLiberationMono = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";

FaceSpec TrueTypeFace(const std::string& family, uint16_t weight, uint8_t italic, const std::string& style,
                      const std::string& file, uint8_t styleClass) {
  FaceSpec face{family, 32, weight, italic, family + " " + style + "\t" + style, WinePath(file)};
  face.styleClass = styleClass;
  return face;
}

FaceSpec OtherFace(const std::string& family, uint8_t format, uint16_t weight, uint8_t italic,
                   const std::string& path, uint8_t styleClass) {
  FaceSpec face{family, format, weight, italic, family, path};
  face.styleClass = styleClass;
  return face;
}

// The catalogue as the main application's database: the library serves it as it
// stands (no refresh, no write-back), so the record order is the test's.
void UseDatabase(const std::vector<FaceSpec>& faces) {
  std::string folder = MakeTempFolder("chooser");
  std::string bytes = BuildDatabase(faces);
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", bytes.data(), bytes.size()));
  SetDataPath(folder + "\\");
}

void AddSystemFont(const std::string& linuxPath) {
  ASSERT_GT(AddFontResourceA(WinePath(linuxPath).c_str()), 0) << linuxPath;
}

// A request the caller filled with recognisable values.
FontRequest MarkedRequest() {
  FontRequest request;
  std::memset(&request, 0x5A, sizeof request);
  std::strcpy(request.FamilyName, "Caller's own");
  return request;
}

class ChooserDialogTest : public ::testing::Test {
 protected:
  int Run(FontRequest* request, const std::function<void(const ChooserDialog&)>& driver) {
    return RunChooser(library_.Get<gxChooseFontFn>("gxChooseFont"), owner_.Get(), request, driver);
  }
  Library library_;
  OwnerWindow owner_;
};
}  // namespace

// --- the resources ----------------------------------------------------------------

TEST(ChooserDialog, FirstLight) {
  UseDatabase({TrueTypeFace("DejaVu Sans", 400, 0, "Book", kDejaVu, 0x20)});
  AddSystemFont(kDejaVu);
  DWORD t0 = GetTickCount();
  Library library;
  fprintf(stderr, "TIMING lib %lu\n", GetTickCount() - t0);
  OwnerWindow owner;
  fprintf(stderr, "TIMING owner %lu\n", GetTickCount() - t0);
  FontRequest request = MarkedRequest();
  int result = RunChooser(library.Get<gxChooseFontFn>("gxChooseFont"), owner.Get(), &request,
                          [](const ChooserDialog& dialog) {
                            EXPECT_EQ(dialog.Items(id::FamilyList), std::vector<std::string>{"DejaVu Sans"});
                            Sleep(500);
                            DWORD c = GetTickCount();
                            dialog.Click(IDOK);
                            fprintf(stderr, "TIMING click took %lu\n", GetTickCount() - c);
                          });
  fprintf(stderr, "TIMING closed %lu\n", GetTickCount() - t0);
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(request.FamilyName, "DejaVu Sans");
  EXPECT_EQ(owner.FontChanges(), 1);
}
