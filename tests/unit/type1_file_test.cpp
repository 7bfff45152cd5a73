/*
 * Checks how Type 1 metrics files are read into a font record, how the vendor is found in the
 * notice of an outline file, and how the metrics path of an installed font is looked up in the
 * registry. The reading tests build a zeroed record around a fixture path and compare the fields
 * filled in. The registry tests write values under the installer key in HKEY_LOCAL_MACHINE and
 * leave them there, so their order matters: the first lookup expects that no such key exists yet.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/wine_paths.h"
#include "db/font_database.h"
#include "fontfile/type1_file.h"
#include "sys/syscalls.h"
#include "unit/fault_injection.h"

namespace {

// Everything not set here is zero, so a VendorIndex of 0 after reading means that no vendor was
// stored. An empty outline stands for a record without an outline file.
FontFileRecord RecordFor(const std::string& path, const std::string& outline = "") {
  FontFileRecord r;
  std::memset(&r, 0, sizeof r);
  r.Record.FormatCode = 17;
  std::strcpy(r.FilePath, path.c_str());
  std::strcpy(r.OutlinePath, outline.c_str());
  return r;
}

std::string Fixture(const char* name) { return FixturePath(std::string("type1\\") + name); }

// Copies a fixture into folder under a new name.
std::string CopyFixture(const char* name, const std::string& folder, const std::string& as) {
  std::string bytes;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(ReadBytes(Fixture(name), &bytes)) << name;
  std::string path = folder + "\\" + as;
  EXPECT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
  return path;
}

}  // namespace

TEST(Type1File, ReadsAMetricsFile) {
  FontFileRecord r = RecordFor(Fixture("monotype.pfm"));
  ASSERT_TRUE(ReadType1Metrics(&r));
  EXPECT_STREQ(r.Record.FamilyName, "Gxtype Serif");
  EXPECT_STREQ(r.FullName, "GxtypeSerif-Roman");
  EXPECT_EQ(+(r.Record.FamilyKey), FamilyKey("Gxtype Serif"));
  EXPECT_EQ(r.Record.VendorIndex, 3);
  EXPECT_EQ(r.Record.StyleClass, 0x08);
  EXPECT_EQ(+(r.Record.AverageWidth), 2048);
  EXPECT_EQ(r.Record.FormatCode, 17);
}

TEST(Type1File, MultipleMasterRecordIsReadFromThePfmBeside) {
  std::string folder = MakeTempFolder("mmm");
  std::string pfm = CopyFixture("sans.pfm", folder, "X.PFM");
  // The folder holds only X.PFM, so reading succeeds only if the reader swaps the extension. It
  // also writes the new path back into FilePath, compared without regard to case because the
  // extension's case may differ.
  FontFileRecord r = RecordFor(folder + "\\X.mmm");
  ASSERT_TRUE(ReadType1Metrics(&r));
  EXPECT_EQ(lstrcmpiA(r.FilePath, pfm.c_str()), 0) << r.FilePath;
  EXPECT_EQ(r.Record.StyleClass, 0x20);
}

TEST(Type1File, RefusesWhatIsNoReadableMetricsFile) {
  std::string folder = MakeTempFolder("bad");
  const std::string paths[] = {
      Fixture("monotype_agfa.pfb"),            // not named as metrics
      folder + "\\missing.pfm",                // cannot be opened
      Fixture("size198.pfm"),                  // too short
      Fixture("pcl_device.pfm"),               // not a PostScript device
      CopyFixture("monotype.pfm", folder, "NoPfm.MMM.bak"),  // neither ".pfm" nor ".mmm"
  };
  for (const std::string& path : paths) {
    FontFileRecord r = RecordFor(path);
    EXPECT_FALSE(ReadType1Metrics(&r)) << path;
  }
}

// The outline is asked only when the metrics name Adobe, and its answer then replaces the vendor,
// even with 255 for no match. With galapagos.pfb, adobe.pfm ends at 12, while monotype.pfm keeps
// its own 3 and novendor.pfm its 0.
TEST(Type1File, AdobeNoticeTakesTheVendorFromTheOutline) {
  struct Case {
    const char* metrics;
    const char* outline;
    uint8_t vendor;
  } cases[] = {
      {"adobe.pfm", "galapagos.pfb", 12},
      {"adobe.pfm", "plain.pfb", 255},      // no match in the outline stays 255
      {"adobe.pfm", "", 0},                 // no outline file: stays as it was
      {"adobe.pfm", "missing.pfb", 255},
      {"monotype.pfm", "galapagos.pfb", 3}, // not Adobe: the outline is not asked
      {"novendor.pfm", "galapagos.pfb", 0},
  };
  for (const Case& c : cases) {
    // Fixture("") would give the path of the fixture folder, so an absent outline has to be passed
    // as an empty text.
    FontFileRecord r = RecordFor(Fixture(c.metrics), c.outline[0] ? Fixture(c.outline) : "");
    ASSERT_TRUE(ReadType1Metrics(&r)) << c.metrics;
    EXPECT_EQ(r.Record.VendorIndex, c.vendor) << c.metrics << " " << c.outline;
  }
}

TEST(Type1File, ShortReadIsRefused) {
  // Every read gets one byte fewer than it asked.
  fault::SyscallWatch shortRead(fault::Fault({fault::Call::ReadFile}).FromThenOn().Short());
  // The same fixture reads well in ReadsAMetricsFile, so the refusal comes from the short reads
  // alone.
  FontFileRecord r = RecordFor(Fixture("monotype.pfm"));
  EXPECT_FALSE(ReadType1Metrics(&r));
}

// 255 means that no vendor was found, and a file that cannot be opened answers the same.
TEST(Type1File, OutlineNoticeAndVendor) {
  struct Case {
    const char* file;
    uint8_t vendor;
  } cases[] = {{"monotype_agfa.pfb", 3}, {"bigelow.pfb", 8}, {"bigelow_lower.pfb", 255},
               {"binary_first.pfb", 255}, {"far_notice.pfb", 255}, {"long_notice.pfb", 255},
               {"long_notice_near.pfb", 10}, {"missing.pfb", 255}};
  for (const Case& c : cases) EXPECT_EQ(DetectVendorInOutlineFile(Fixture(c.file).c_str()), c.vendor) << c.file;

  char notice[300];
  // The answer is the text's length without its ending zero: 298 characters and the zero take 299
  // of the 300 bytes. The text starts at the "/Notice" key itself, not at the value in
  // parentheses.
  EXPECT_EQ(ReadNoticeText(Fixture("long_notice.pfb").c_str(), notice), 298);
  EXPECT_EQ(std::strlen(notice), 298u);
  EXPECT_EQ(std::strncmp(notice, "/Notice (xxx", 12), 0);
  EXPECT_EQ(ReadNoticeText(Fixture("no_notice.pfb").c_str(), notice), 0);
}

namespace {
const char kInstallerKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Type 1 Installer\\Type 1 Fonts";

// Creates the key or opens an existing one, so it can be called repeatedly. A failed ASSERT leaves
// only this helper, and the calling test goes on.
void RegisterType1Font(const char* name, const std::string& data) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The size comes from data.size(), not from a search for a zero, because the strings of the
  // value are separated by zeros.
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                           DWORD(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Only the full name is set, so the lookup has nothing else to go by.
ENUMLOGFONTEXA FontNamed(const char* fullName) {
  ENUMLOGFONTEXA font;
  std::memset(&font, 0, sizeof font);
  std::strcpy(reinterpret_cast<char*>(font.elfFullName), fullName);
  return font;
}
}  // namespace

TEST(Type1File, MetricsFileOfAnInstalledFont) {
  char dest[260];
  ENUMLOGFONTEXA times = FontNamed("Times-Roman");
  // Old content shows that a failed lookup empties the buffer rather than leaving it alone.
  std::strcpy(dest, "stale");
  EXPECT_EQ(FindType1MetricsFile(&times, dest), -8);  // no installer key at all
  EXPECT_STREQ(dest, "");

  // The value's second string is the metrics path, and that is the one returned. The name is
  // registered with a space but asked for with a hyphen, and the two must match.
  RegisterType1Font("Times Roman", std::string("T\0C:\\PSFONTS\\PFM\\TIMESR.PFM\0C:\\PSFONTS\\TIMESR.PFB\0\0", 49));
  EXPECT_EQ(FindType1MetricsFile(&times, dest), 0);
  EXPECT_STREQ(dest, "C:\\PSFONTS\\PFM\\TIMESR.PFM");

  // The key exists by now but holds no value for this face; the answer is the same -8 as without a
  // key.
  ENUMLOGFONTEXA other = FontNamed("Helvetica-Bold");
  std::strcpy(dest, "stale");
  EXPECT_EQ(FindType1MetricsFile(&other, dest), -8);
  EXPECT_STREQ(dest, "");
}

TEST(Type1File, RegisteredPathIsCutTo259Characters) {
  // The path has 403 characters. The 259 kept are "C:\" and 256 of the letters, which with the
  // ending zero fill 260 bytes.
  std::string path = "C:\\" + std::string(400, 'p');
  RegisterType1Font("Long Face", std::string("T\0", 2) + path + std::string("\0\0", 2));
  ENUMLOGFONTEXA font = FontNamed("Long-Face");
  char dest[260 + 8];
  // With no zero in the buffer beforehand, the comparison passes only if the lookup writes the
  // ending zero itself, right after character 259.
  std::memset(dest, 'Z', sizeof dest);
  EXPECT_EQ(FindType1MetricsFile(&font, dest), 0);
  EXPECT_EQ(std::string(dest), path.substr(0, 259));
}
