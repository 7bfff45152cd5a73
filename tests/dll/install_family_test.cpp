// Installing and removing families through the real DLL, observed from outside: the
// registry's list of installed fonts, the faces GDI lists here and in another process,
// the WM_FONTCHANGE broadcasts another process's window receives, the Type 1 manager's log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "common/requests.h"
#include "common/wine_paths.h"
#include "da3zor.h"
#include "dll/install_support.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {
// Drives the exported functions of DA3ZOR.dll on copies of fixture fonts and checks both their
// return codes and the state they leave in the registry, in GDI and in other processes. A test
// loads the DLL through Exports, puts files into the catalogue with Enter or loads them behind the
// library's back with AddFontResourceA, then installs and removes by family name. Order matters: a
// PeerListener has to exist before the calls it counts, and its counts are read after Finish. The
// collection tests add the rule that one file holding several families is loaded, registered and
// removed as a unit.
const char* kAlpha = "Gxinst Alpha";

// lib must stay the first member: members are initialised in declaration order, and the pointers
// below are looked up through it. A missing export throws during construction. The pointers are
// dead once lib is unloaded.
struct Exports {
  Library lib;
  gxAddFontFilesFn add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
  gxInstallFontFamilyFn install = lib.Get<gxInstallFontFamilyFn>("gxInstallFontFamily");
  gxInstallFontFamilyIndirectFn installIndirect = lib.Get<gxInstallFontFamilyIndirectFn>("gxInstallFontFamilyIndirect");
  gxRemoveFontFamilyFn remove = lib.Get<gxRemoveFontFamilyFn>("gxRemoveFontFamily");
  gxRemoveFontFamilyIndirectFn removeIndirect = lib.Get<gxRemoveFontFamilyIndirectFn>("gxRemoveFontFamilyIndirect");
  gxRemoveProcessFontsFn removeProcess = lib.Get<gxRemoveProcessFontsFn>("gxRemoveProcessFonts");
  // Enters the files into the database without installing them.
  void Enter(const std::vector<std::string>& paths) {
    // A null destination with a zero third argument enters the files where they lie, without
    // installing them. The ASSERT leaves just this helper on failure; the calling test runs on.
    ASSERT_EQ(add(PathList(paths).c_str(), nullptr, 0, 1, nullptr, 0), 0);
  }
};

// Weight, italic and checksum are 0. The 12345 is planted in Result, so a later Result of 0 or -2
// shows that the call wrote it.
FontRequest Request(const char* family, uint8_t format) { return MakeRequest(family, format, 0, 0, 0, 12345); }
}  // namespace

TEST(InstallFamily, RegisteredInstallIsSeenEverywhereAndRemovalUndoesIt) {
  // Declared ahead of Exports so that the peer's windows can be listening before the first library
  // call posts or broadcasts.
  PeerListener listener;
  Exports x;
  std::string regular = CopyFixture("install/alpha.ttf"), bold = CopyFixture("install/alpha_bold.ttf");
  x.Enter({regular, bold});
  ASSERT_EQ(FacesHere(kAlpha), 0) << "entering alone installs nothing";

  // 32 asks for TrueType. The 0 after it asks for a registered install, where 1 would keep the
  // faces to this process.
  ASSERT_EQ(x.install(kAlpha, 32, 0, GX_NEVER_PROMPT), 0);
  EXPECT_EQ(FontsValue("Gxinst Alpha Regular (TrueType)"), regular);
  EXPECT_EQ(FontsValue("Gxinst Alpha Bold (TrueType)"), bold);
  EXPECT_EQ(FacesHere(kAlpha), 2);
  EXPECT_GT(FacesElsewhere(kAlpha), 0) << "a process started now loads the registered faces";

  ASSERT_EQ(x.remove(kAlpha, 255, 0), 0) << "255: the kind the system lists (TrueType)";
  EXPECT_EQ(FontsValue("Gxinst Alpha Regular (TrueType)"), "<none>");
  EXPECT_EQ(FontsValue("Gxinst Alpha Bold (TrueType)"), "<none>");
  EXPECT_EQ(FacesHere(kAlpha), 0);
  EXPECT_EQ(FacesElsewhere(kAlpha), 0);
  // For a missing file GetFileAttributesA returns 0xFFFFFFFF, which has the directory bit set too,
  // so this one test fails both for a deleted file and for a directory.
  EXPECT_EQ(GetFileAttributesA(regular.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "the font file itself stays";

  // Both counts start at -1 and mean something only after Finish, which lets messages posted
  // earlier arrive before the peer is stopped.
  listener.Finish();
  // One install and one removal make 2, although each of them handled two faces.
  EXPECT_EQ(listener.fontChanges, 2) << "one broadcast per registered call, none for entering";
  EXPECT_EQ(listener.glyphexPosts, 1) << "entering files told the main application once";
}

TEST(InstallFamily, UnregisteredInstallStaysInThisProcessUntilRemoveProcessFonts) {
  PeerListener listener;
  Exports x;
  std::string regular = CopyFixture("install/alpha.ttf");
  x.Enter({regular, CopyFixture("install/beta.ttf")});
  ASSERT_EQ(x.install(kAlpha, 32, 1, GX_NEVER_PROMPT), 0);
  // Beta is registered while Alpha is not, so the process's list holds one face of each sort when
  // removeProcess runs.
  ASSERT_EQ(x.install("Gxinst Beta", 31, 0, GX_NEVER_PROMPT), 0) << "31: TrueType, else Type 1";
  EXPECT_EQ(FontsValue("Gxinst Alpha Regular (TrueType)"), "<none>");
  EXPECT_EQ(FacesHere(kAlpha), 1);
  EXPECT_EQ(FacesElsewhere(kAlpha), 0) << "an unregistered face is this process's only";
  EXPECT_GT(FacesElsewhere("Gxinst Beta"), 0);

  ASSERT_EQ(x.removeProcess(), 0);
  EXPECT_EQ(FacesHere(kAlpha), 0);
  EXPECT_EQ(FacesHere("Gxinst Beta"), 0);
  EXPECT_EQ(FontsValue("Gxinst Beta Regular (TrueType)"), "<none>") << "removed as a registered removal";
  EXPECT_EQ(x.removeProcess(), 0) << "a second call finds an empty list";

  // Alpha's unregistered install adds nothing to the total: 1 for Beta's install plus 2 for the
  // removals gives 3.
  listener.Finish();
  // Beta's registered installation and the two removals of gxRemoveProcessFonts.
  EXPECT_EQ(listener.fontChanges, 3);
}

TEST(InstallFamily, RequestsThatNameNoFamilyFailWithTheirCodes) {
  Exports x;
  x.Enter({CopyFixture("install/alpha.ttf")});
  EXPECT_EQ(x.install(nullptr, 32, 0, GX_NEVER_PROMPT), -6);
  EXPECT_EQ(x.install("", 32, 0, GX_NEVER_PROMPT), -6);
  EXPECT_EQ(x.install("Gxinst Nobody", 32, 0, GX_NEVER_PROMPT), -2);
  // The 51 characters begin with a family that is entered, yet the answer is the -2 of an unknown
  // name: the request is not cut down to a shorter match.
  EXPECT_EQ(x.install("Gxinst Alpha and a name much too long for a request", 32, 0, GX_NEVER_PROMPT), -2);
  EXPECT_EQ(x.install(kAlpha, 17, 0, GX_NEVER_PROMPT), -2) << "no Type 1 record of the family";
  EXPECT_EQ(x.remove(kAlpha, 17, 0), -9) << "no Type 1 manager";
  EXPECT_EQ(x.remove("Gxinst Nobody", 255, 0), -2) << "the system lists no such family";

  FontRequest requests[3] = {Request("", 32), Request("Gxinst Nobody", 32), Request(kAlpha, 32)};
  // The array form returns -3 when an element failed and leaves the particular code in that
  // element's Result. The good request stands last to show that earlier failures do not stop the
  // loop.
  EXPECT_EQ(x.installIndirect(requests, 3, 1, GX_NEVER_PROMPT), -3);
  EXPECT_EQ(requests[0].Result, -6);
  EXPECT_EQ(requests[1].Result, -2);
  EXPECT_EQ(requests[2].Result, 0);
  EXPECT_EQ(FacesHere(kAlpha), 1);

  // Both ask with 255, so the call has to fill in FormatCode: 32 for the listed family, 0 for the
  // one that is not listed.
  FontRequest removals[2] = {Request(kAlpha, 255), Request("Gxinst Nobody", 255)};
  EXPECT_EQ(x.removeIndirect(removals, 2, 1), 0) << "-2 of a removal does not fail the call";
  EXPECT_EQ(removals[0].FormatCode, 32) << "255 is replaced by the listed kind";
  EXPECT_EQ(removals[0].Result, 0);
  EXPECT_EQ(removals[1].FormatCode, 0);
  EXPECT_EQ(removals[1].Result, -2);
  EXPECT_EQ(FacesHere(kAlpha), 0);
}

TEST(InstallFamily, SystemOnlyFacesAreRemovedWithTheirRegistryValues) {
  Exports x;  // initialised before the face exists, so the catalogue does not hold it
  // This call must stay ahead of AddFontResourceA. A library that started later could catalogue
  // Beta, and the test would no longer cover a family known to the system alone.
  ASSERT_EQ(x.lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 2);
  std::string path = CopyFixture("install/beta.ttf");
  // AddFontResourceA returns the number of faces loaded, 0 on failure, and writes nothing to the
  // registry, so the value is set by hand below.
  ASSERT_GT(AddFontResourceA(path.c_str()), 0);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0,
                          KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  // The size counts the terminating zero, which REG_SZ data has to include.
  RegSetValueExA(key, "Gxinst Beta Regular (TrueType)", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 DWORD(path.size() + 1));
  RegCloseKey(key);
  ASSERT_EQ(x.remove("Gxinst Beta", 32, 1), 0) << "a family only the system knows";
  EXPECT_EQ(FacesHere("Gxinst Beta"), 0);
  EXPECT_EQ(FontsValue("Gxinst Beta Regular (TrueType)"), "<none>") << "deleted although unregistered was asked";
}

TEST(InstallFamily, MissingFileOnRemovableDriveWithoutPromptFailsTheFace) {
  CreateDirectoryA("R:\\fonts", nullptr);
  // A precondition of the test: on a drive of another type the removable-media case would not be
  // reached.
  ASSERT_EQ(GetDriveTypeA("R:\\"), UINT(DRIVE_REMOVABLE));
  Exports x;
  std::string onDisk = CopyFixture("install/alpha.ttf", "R:\\fonts");
  x.Enter({onDisk});
  // Deleted after Enter, so the catalogue still has a record whose file is gone.
  ASSERT_TRUE(DeleteFileA(onDisk.c_str()));
  FontRequest request = Request(kAlpha, 32);
  EXPECT_EQ(x.installIndirect(&request, 1, 0, GX_NEVER_PROMPT), -3);
  EXPECT_EQ(request.Result, -3) << "the prompt was ruled out: the face failed, no box was shown";
  EXPECT_EQ(FontsValue("Gxinst Alpha Regular (TrueType)"), "<none>");
}

TEST(InstallFamilyWithType1Manager, Type1FacesGoThroughTheManagerInOneBracket) {
  SetEnvironmentVariableA("ATMLIB_TRACK", "1");
  Exports x;
  // One folder is made for both copies, because CopyFixture without a folder argument puts each
  // copy in a fresh one.
  std::string folder = MakeTempFolder("ps");
  std::string pfm = CopyFixture("install/type1/GXSERIF.PFM", folder);
  std::string pfb = CopyFixture("install/type1/GXSERIF.PFB", folder);
  // Just the PFM is entered. The log below still expects the PFB path beside it, so the library
  // has to find that file itself.
  x.Enter({pfm});
  // Started after Enter, so the exact comparison below covers the two installs and the removal and
  // nothing earlier.
  StartAtmLog();
  ASSERT_EQ(x.install("Gxinst Serif", 47, 0, GX_NEVER_PROMPT), 0) << "47: Type 1, else TrueType";
  ASSERT_EQ(x.install("Gxinst Serif", 17, 1, GX_NEVER_PROMPT), 0);
  ASSERT_EQ(x.remove("Gxinst Serif", 17, 0), 0);
  std::string log;
  ReadBytes("C:\\atmlib.log", &log);
  // The registered install passes 0x2100 and the unregistered one 0x100: registration adds 0x2000,
  // the same bit the registered removal passes. Each library call has its own begin and end pair.
  EXPECT_EQ(log,
            "ATMBeginFontChange\n"
            "ATMAddFontA \"Gxinst Serif\" 0x2100 \"" + pfm + "\" \"" + pfb + "\"\n"
            "ATMEndFontChange\n"
            "ATMBeginFontChange\n"
            "ATMAddFontA \"Gxinst Serif\" 0x100 \"" + pfm + "\" \"" + pfb + "\"\n"
            "ATMEndFontChange\n"
            "ATMBeginFontChange\n"
            "ATMRemoveFontA \"Gxinst Serif\" 0x2000\n"
            "ATMRemoveFontA \"Gxinst Serif\" 0x2000\n"
            "ATMRemoveFontA \"Gxinst Serif\" 0x2000\n"
            "ATMEndFontChange\n")
      << "installed twice, removed by two answered calls; the third answer ends the loop";
  // Unloaded by hand because the destructor would run after the last check. It has to follow the
  // full log comparison, since detaching adds a line to the log.
  x.lib.Unload();
  EXPECT_EQ(AtmCalls().back(), "ATMFinish") << "the manager is told to finish at detach";
}

// --- collections ---------------------------------------------------------------------------
// The fixture's three faces: two of the family Sfnt Builder Sans, one of Sfnt Builder Mono.
namespace {
const char* const kSans = "Sfnt Builder Sans";
const char* const kMono = "Sfnt Builder Mono";
// Listed in the file's face order, with Light at index 1 and Mono at index 2. kJoinedValue must
// keep the same order, as it is looked up by its whole name.
const char* const kCollectionFaces[] = {"Sfnt Builder Sans Bold Italic", "Sfnt Builder Sans Light",
                                        "Sfnt Builder Mono Regular"};
const std::string kJoinedValue =
    "Sfnt Builder Sans Bold Italic & Sfnt Builder Sans Light & Sfnt Builder Mono Regular (TrueType)";

// RegCreateKeyExA opens the key or creates it if absent, and a value of the same name is
// overwritten. A failed ASSERT returns from this helper alone.
void SetFontsValue(const std::string& name, const std::string& data) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr,
                            0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), DWORD(data.size() + 1));
  RegCloseKey(key);
}

// The address of the caller's pair travels in a 32-bit integer, which holds a whole pointer in a
// 32-bit build only. Returning 1 lets the enumeration go on past a match, which a count of 3
// needs. Paths are compared exactly, including case.
int32_t GX_API CountFile(const FontDescription* d, uint32_t counts) {
  auto* c = reinterpret_cast<std::pair<std::string, int>*>(counts);
  if (c->first == d->FontFile) ++c->second;
  return 1;
}

// The catalogued faces whose file is path (the enumeration refreshes first).
int CataloguedFacesOf(const Exports& x, const std::string& path) {
  // first is the path to match and second the tally. The pair can live on the stack because the
  // callbacks are over when gxEnumFonts returns.
  std::pair<std::string, int> counts(path, 0);
  x.lib.Get<gxEnumFontsFn>("gxEnumFonts")(2, 255, CountFile,
                                          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&counts)));
  return counts.second;
}
}  // namespace

TEST(InstallFamily, ACollectionIsInstalledAndRemovedAsTheWholeFileItIs) {
  Exports x;
  const std::string path = CopyFixture("sfnt/fb_collection.ttc");
  // Loaded and registered as Wine registers a collection: a value per face.
  ASSERT_EQ(AddFontResourceA(path.c_str()), 3);
  for (const char* face : kCollectionFaces) SetFontsValue(std::string(face) + " (TrueType)", path);
  // Besides counting, this refreshes the catalogue, so the removals below work on a collection the
  // library has records of.
  ASSERT_EQ(CataloguedFacesOf(x, path), 3) << "each face a record of its own";

  // One family of the collection cannot go without the other: nothing changes.
  EXPECT_EQ(x.remove(kSans, 32, 0), GX_RESULT_COLLECTION_IN_USE);
  // The refused removal must leave all 2 + 1 = 3 faces loaded, not just the family that blocked
  // it.
  EXPECT_EQ(FacesHere(kSans), 2);
  EXPECT_EQ(FacesHere(kMono), 1);
  for (const char* face : kCollectionFaces) EXPECT_EQ(FontsValue(std::string(face) + " (TrueType)"), path) << face;

  // Both families in one call: the file is unloaded and every value of it goes.
  FontRequest both[2] = {Request(kSans, 32), Request(kMono, 32)};
  // Together the two requests cover all three faces of the file, so no remaining family holds it
  // back.
  ASSERT_EQ(x.removeIndirect(both, 2, 0), 0);
  EXPECT_EQ(both[0].Result, 0);
  EXPECT_EQ(both[1].Result, 0);
  EXPECT_EQ(FacesHere(kSans), 0);
  EXPECT_EQ(FacesHere(kMono), 0);
  for (const char* face : kCollectionFaces) EXPECT_EQ(FontsValue(std::string(face) + " (TrueType)"), "<none>") << face;

  // Installing one family loads the whole file, registered as Windows registers it.
  ASSERT_EQ(x.install(kSans, 32, 0, GX_NEVER_PROMPT), 0);
  // Only Sans was requested; Mono's count of 1 shows that its face came in with the file.
  EXPECT_EQ(FacesHere(kSans), 2);
  EXPECT_EQ(FacesHere(kMono), 1);
  EXPECT_EQ(FontsValue(kJoinedValue), path);
  for (const char* face : kCollectionFaces) EXPECT_EQ(FontsValue(std::string(face) + " (TrueType)"), "<none>") << face;
  // Its other family is installed already: no second load, no second value.
  ASSERT_EQ(x.install(kMono, 32, 0, GX_NEVER_PROMPT), 0);
  EXPECT_EQ(FontsValue("Sfnt Builder Mono Regular (TrueType)"), "<none>");
  EXPECT_EQ(x.remove(kMono, 32, 0), GX_RESULT_COLLECTION_IN_USE);
  EXPECT_EQ(FontsValue(kJoinedValue), path);

  // The last families together: the one value of the file goes.
  FontRequest again[2] = {Request(kMono, 32), Request(kSans, 32)};
  // The families come in the opposite order from the first removal: what counts is that the call
  // names both, not which comes first.
  ASSERT_EQ(x.removeIndirect(again, 2, 0), 0);
  EXPECT_EQ(FontsValue(kJoinedValue), "<none>");
  EXPECT_EQ(FacesHere(kSans), 0);
  EXPECT_EQ(FacesHere(kMono), 0);
}

TEST(InstallFamily, ACollectionTheCatalogueLacksIsLeftWhileAnotherFamilyUsesIt) {
  Exports x;
  // The library starts before the collection is listed: its faces are the system's alone.
  uint32_t version = 0;
  // Called before AddFontResourceA for the same reason as in the Beta test: it fixes a catalogue
  // without the collection.
  x.lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(&version);
  const std::string path = CopyFixture("sfnt/fb_collection.ttc");
  ASSERT_EQ(AddFontResourceA(path.c_str()), 3);
  for (const char* face : kCollectionFaces) SetFontsValue(std::string(face) + " (TrueType)", path);

  EXPECT_EQ(x.remove(kSans, 32, 0), GX_RESULT_COLLECTION_IN_USE);
  EXPECT_EQ(FacesHere(kSans), 2);
  EXPECT_EQ(FacesHere(kMono), 1) << "the other family stays";
  for (const char* face : kCollectionFaces) EXPECT_EQ(FontsValue(std::string(face) + " (TrueType)"), path) << face;

  // Both at once, each asking the system its kind: the kinds are known before the file goes.
  FontRequest both[2] = {Request(kSans, 255), Request(kMono, 255)};
  // Looking up Mono's kind after Sans had taken the file away would find nothing listed and end in
  // -2, so a Result of 0 for both proves the order.
  ASSERT_EQ(x.removeIndirect(both, 2, 0), 0);
  EXPECT_EQ(both[0].Result, 0);
  EXPECT_EQ(both[1].Result, 0);
  EXPECT_EQ(FacesHere(kSans), 0);
  EXPECT_EQ(FacesHere(kMono), 0);
}

TEST(InstallFamily, ACollectionRegisteredAsOneValueIsCatalogued) {
  Exports x;
  const std::string path = CopyFixture("sfnt/fb_collection.ttc");
  ASSERT_EQ(AddFontResourceA(path.c_str()), 3);
  // A single value stands for three faces here, so the count of 3 below requires the library to
  // look inside the file and not to count values.
  SetFontsValue(kJoinedValue, path);
  EXPECT_EQ(CataloguedFacesOf(x, path), 3);
  FontRequest both[2] = {Request(kSans, 32), Request(kMono, 32)};
  ASSERT_EQ(x.removeIndirect(both, 2, 0), 0);
  EXPECT_EQ(FontsValue(kJoinedValue), "<none>");
}

TEST(InstallFamily, AddingACollectionEntersEveryFaceAndRegistersTheFileOnce) {
  Exports x;
  const std::string source = CopyFixture("sfnt/fb_collection.ttc");
  char destination[260];
  // The trailing backslash belongs to the destination, and the expected path of the copy is built
  // by appending the file name straight to it.
  std::snprintf(destination, sizeof destination, "%s\\", MakeTempFolder("dest").c_str());
  // With a destination and a third argument of 1 the file is copied and installed as well as
  // entered. The records and the registry value must then name the copy, not the source.
  ASSERT_EQ(x.add(PathList({source}).c_str(), destination, 1, 1, nullptr, 0), 0);
  const std::string copy = std::string(destination) + "fb_collection.ttc";
  EXPECT_EQ(CataloguedFacesOf(x, copy), 3) << "each face a record of its own";
  EXPECT_EQ(FontsValue(kJoinedValue), copy) << "one value for the file, as Windows registers it";
  for (const char* face : kCollectionFaces) EXPECT_EQ(FontsValue(std::string(face) + " (TrueType)"), "<none>") << face;
  EXPECT_EQ(FacesHere(kSans), 2);
  EXPECT_EQ(FacesHere(kMono), 1);
  FontRequest both[2] = {Request(kSans, 32), Request(kMono, 32)};
  ASSERT_EQ(x.removeIndirect(both, 2, 0), 0);
  EXPECT_EQ(FontsValue(kJoinedValue), "<none>");
  EXPECT_EQ(FacesHere(kSans), 0);
}
