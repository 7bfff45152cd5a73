// Every export with the arguments a careless caller hands in: pointers to memory that was
// never mapped, was released, may not be touched or may only be read; texts without a NUL;
// counts no array holds; buffers too short for the level asked; callbacks that are no
// code. Each case answers the export's fault code, and the same process then makes a good
// call that answers as always. Read-only memory is fine wherever the library only reads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/caller_pages.h"
#include "common/chooser_harness.h"
#include "common/requests.h"
#include "common/wine_paths.h"
#include "da3zor.h"
#include "dll/fdb_bytes.h"
#include "dll/install_support.h"
#include "dll/library.h"

namespace {

// The fault code that most exports here answer. The exceptions are gxGetCapabilities, which still
// answers its mode, and gxGetFont and gxChooseFont, which answer 0.
constexpr int32_t kFault = -1;
constexpr size_t kPage = CallerPages::kPage;
// The largest positive int32_t. Multiplied by the size of a FontRequest it goes far beyond a
// 32-bit address space, so no array can back it and a byte length worked out in 32 bits would
// wrap.
constexpr int32_t kHugeCount = 0x7fffffff;

// The call is stored, not made, when a case is added. Whatever a lambda captures by reference (the
// pages, a request, a total) therefore has to live until ExpectAnswers has run.
struct Case {
  std::string name;
  std::function<int32_t()> call;
  int32_t expected;
};

// Runs each case, then good(), which checks a normal call of the same export.
void ExpectAnswers(const std::vector<Case>& cases, const std::function<void()>& good) {
  // The good call runs once after each case, not once at the end, so a case that leaves the
  // library in a bad state is caught right behind it. It also means good() must be repeatable: it
  // has to leave the database and the installed fonts as it found them.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.expected) << c.name;
    // The trace is set after the case's own call, so it labels only failures inside good(). It
    // ends with the loop pass, before the next case starts.
    SCOPED_TRACE("the good call after: " + c.name);
    good();
  }
}

// The addresses nothing may read or write.
std::vector<std::pair<std::string, char*>> Unusable(const CallerPages& pages) {
  // The addresses are fetched when the cases are built, unlike the read-only and unterminated
  // ones, which the cases ask the pages for when they run.
  return {{"unmapped", CallerPages::Unmapped()}, {"released", pages.Released()}, {"no access", pages.NoAccess()}};
}

// One case per unusable address for the argument what; call gets the address.
void AddUnusable(std::vector<Case>* cases, const CallerPages& pages, const std::string& what, int32_t expected,
                 const std::function<int32_t(char*)>& call) {
  // Both captures are copies for a reason: bad dies with the loop, and call usually refers to a
  // temporary made from the lambda at the call site. Neither would exist any more when the case
  // runs.
  for (const auto& bad : Unusable(pages))
    cases->push_back({what + " " + bad.first, [call, at = bad.second] { return call(at); }, expected});
}

// The same for an argument the library writes: read-only memory is unusable too.
void AddUnwritable(std::vector<Case>* cases, CallerPages& pages, const std::string& what, int32_t expected,
                   const std::function<int32_t(char*)>& call) {
  AddUnusable(cases, pages, what, expected, call);
  // ReadOnly() is asked for inside the case, because the same page is refilled with texts by other
  // cases. pages is held by reference and must outlive the case list.
  cases->push_back({what + " read-only", [&pages, call] { return call(pages.ReadOnly()); }, expected});
}

// Texts that do not end before unusable memory: a whole page without a NUL.
void AddUnterminated(std::vector<Case>* cases, CallerPages& pages, const std::string& what, int32_t expected,
                     const std::function<int32_t(const char*)>& call) {
  // The text fills the page to its last byte, so a scan for the NUL has to run into the memory
  // behind it. The export must turn that fault into its answer and not treat the page as a long
  // name.
  cases->push_back({what + " without a NUL in 4 KB", [&pages, call] { return call(pages.Unterminated(kPage)); },
                    expected});
}

// Callbacks that are no code: an address nothing maps, the caller's data, memory without access.
void AddBadCallbacks(std::vector<Case>* cases, CallerPages& pages, int32_t expected,
                     const std::function<int32_t(void*)>& call) {
  // A small address that is not null, so a plain null check does not catch it.
  cases->push_back({"callback 0x10", [call] { return call(CallerPages::Unmapped()); }, expected});
  // This page can be read and written, so probing the address for readable memory would not be
  // enough to refuse it. It must be refused because it holds no code.
  cases->push_back({"callback into data", [&pages, call] { return call(pages.Writable()); }, expected});
  cases->push_back({"callback into no access", [&pages, call] { return call(pages.NoAccess()); }, expected});
}

// A text placed on the read-only page, NUL included.
const char* ReadOnlyText(CallerPages& pages, const std::string& text) {
  // The length is passed with one byte added so that the NUL lands on the page as well; without it
  // the end of the text would depend on what the page held before.
  return pages.ReadOnly(text.c_str(), text.size() + 1);
}

// A path list (texts and the final empty one) right before the no-access page.
const char* ListBeforeNoAccess(CallerPages& pages, const std::string& list) {
  // The list's own size counts its inner NULs, so its last byte is the last accessible one and
  // reading a single byte further faults. memcpy is needed because a string copy would stop at the
  // first path's NUL.
  char* at = pages.BeforeNoAccess(list.size());
  std::memcpy(at, list.data(), list.size());
  return at;
}

// In the order a write-back sorts them, so that the cursor's walk is the same either way.
const std::vector<StoredFace> kFaces = {
    {"Quillon", 32, 400, 0, "Quillon Full\tRegular", "C:\\fonts\\quillon.ttf"},
    {"Zorbat", 32, 400, 0, "Zorbat Regular\tRegular", "C:\\fonts\\zorbat.ttf", 0, 0, 10, 5},
    {"Zorbat", 32, 700, 0, "Zorbat Bold\tBold", "C:\\fonts\\zorbatb.ttf", 0, 0, 20, 5},
};

// Writes the three faces afresh, so a test does not depend on what an earlier one deleted or
// added. Each test that uses it calls it before loading the library. A failed ASSERT leaves only
// this helper, not the test that called it.
void InstallOwnDatabase() {
  std::string bytes = BuildDatabase(kFaces);
  ASSERT_TRUE(WriteBytes(OwnDatabasePath(), bytes.data(), bytes.size()));
}

// The returned pointer leads into the loaded module and may be called only while lib is alive.
template <typename Fn>
Fn Export(const Library& lib, const char* name) {
  return lib.Get<Fn>(name);
}

// Callbacks get no object, only a 32-bit value, so the tests pass the address of one of these as
// that value. lastResult starts at 12345 so that a reported 0 can be told from no report.
struct Counted {
  int calls = 0;
  int32_t lastResult = 12345;
};
// The cast back to a pointer relies on pointers being 32 bits wide, as the casts in the tests do.
// Returning 1 lets the walk go on: with it the good call of EnumFontsCallback counts all three
// stored faces.
int32_t GX_API CountFace(const FontDescription*, uint32_t value) {
  ++reinterpret_cast<Counted*>(value)->calls;
  return 1;
}
// Keeps the count and only the latest result, which is enough for the lists of one path used here.
int32_t GX_API CountPath(const char*, int32_t result, uint32_t, uint32_t value) {
  auto* counted = reinterpret_cast<Counted*>(value);
  ++counted->calls;
  counted->lastResult = result;
  return 1;
}

std::string BaseFont() { return FixturePath("sfnt/base.ttf"); }
// The first NUL ends the path and the second is the empty text that ends the list, so the size is
// the path length plus 2. They are appended as counted strings because a "\0" literal would append
// nothing.
std::string OneFontList() { return BaseFont() + std::string(1, '\0') + std::string(1, '\0'); }

// Result starts at 12345, a value the tests expect from no call, so a 0 or NoMatch found there
// later was written by the library, and 12345 shows that it was left alone.
FontRequest Request(const char* family, uint8_t format, uint16_t weight) {
  return MakeRequest(family, format, weight, 0, 0, 12345);
}

}  // namespace

// The answer here is the mode and not a fault code, so a version pointer that cannot be written
// must cost the caller only the version, not the answer.
TEST(BadArguments, GetCapabilitiesStillAnswersTheModeAndStoresNothing) {
  CallerPages pages;
  Library lib;
  auto caps = Export<gxGetCapabilitiesFn>(lib, "gxGetCapabilities");
  std::vector<Case> cases;
  AddUnwritable(&cases, pages, "version", database_mode::Own,
                [caps](char* at) { return caps(reinterpret_cast<uint32_t*>(at)); });
  ExpectAnswers(cases, [&] {
    // Starts at 99 so that the 0 expected below has to come from the export.
    uint32_t version = 99;
    EXPECT_EQ(caps(&version), database_mode::Own);
    EXPECT_EQ(version, 0u);
  });
  EXPECT_EQ(pages.ReadOnly()[0], 0);
}

// The database is filled first so that the walk has faces to hand to the callback.
TEST(BadArguments, EnumFontsCallback) {
  InstallOwnDatabase();
  CallerPages pages;
  Library lib;
  auto enumFonts = Export<gxEnumFontsFn>(lib, "gxEnumFonts");
  std::vector<Case> cases;
  AddBadCallbacks(&cases, pages, kFault, [enumFonts](void* callback) {
    return enumFonts(1, 255, reinterpret_cast<EnumCallback>(callback), 0);
  });
  ExpectAnswers(cases, [&] {
    Counted counted;
    // The faces are stored with format 32 and the call asks for 255, which takes them all: one
    // Quillon and two Zorbat make 3 calls.
    EXPECT_EQ(enumFonts(2, 255, CountFace, reinterpret_cast<uint32_t>(&counted)), 1);
    EXPECT_EQ(counted.calls, 3);
  });
}

TEST(BadArguments, EnumFontFamiliesNameAndCallback) {
  InstallOwnDatabase();
  CallerPages pages;
  Library lib;
  auto enumFamilies = Export<gxEnumFontFamiliesFn>(lib, "gxEnumFontFamilies");
  std::vector<Case> cases;
  // Only there to give CountFace a valid address in the cases where the name is what is being
  // tried; its count is not looked at.
  Counted ignored;
  auto withName = [enumFamilies, &ignored](const char* name) {
    return enumFamilies(name, 1, 255, CountFace, reinterpret_cast<uint32_t>(&ignored));
  };
  AddUnusable(&cases, pages, "family name", kFault, withName);
  AddUnterminated(&cases, pages, "family name", kFault, withName);
  // A name is only read, so a page that refuses writes is good enough and the call must give the
  // normal 1.
  cases.push_back({"family name on a read-only page", [&] { return withName(ReadOnlyText(pages, "Zorbat")); }, 1});
  AddBadCallbacks(&cases, pages, kFault, [enumFamilies](void* callback) {
    return enumFamilies("Zorbat", 1, 255, reinterpret_cast<EnumCallback>(callback), 0);
  });
  ExpectAnswers(cases, [&] {
    Counted counted;
    EXPECT_EQ(enumFamilies("Zorbat", 2, 255, CountFace, reinterpret_cast<uint32_t>(&counted)), 1);
    // Both Zorbat weights, 400 and 700, are reported and Quillon is not, so the name really
    // filters the three faces.
    EXPECT_EQ(counted.calls, 2);
  });
}

// This export answers 1 for a face delivered and 0 for none, so an unusable description has to
// look like the end of the walk and not like kFault.
TEST(BadArguments, GetFontAnswersZero) {
  InstallOwnDatabase();
  CallerPages pages;
  Library lib;
  auto getFont = Export<gxGetFontFn>(lib, "gxGetFont");
  std::vector<Case> cases;
  // The good call between cases takes Quillon and the first Zorbat, which leaves the second Zorbat
  // for the Next cases. Their 0 therefore comes from the buffer and not from a walk that had run
  // out of faces.
  for (int direction : {cursor_direction::First, cursor_direction::Next}) {
    AddUnwritable(&cases, pages, "description, direction " + std::to_string(direction), 0,
                  [getFont, direction](char* at) {
                    return getFont(direction, 2, reinterpret_cast<FontDescription*>(at));
                  });
  }
  // The buffer ends exactly at the no-access page. Level 1 fills bytes 0 to 68, which is 69 bytes,
  // so level 2 needs more than there is and must be refused.
  cases.push_back({"69-byte description at level 2",
                   [&] { return getFont(0, 2, reinterpret_cast<FontDescription*>(pages.BeforeNoAccess(69))); }, 0});
  // The same 69 bytes are an exact fit at level 1. This must succeed, so the export may not demand
  // room for a whole FontDescription at the lower level.
  cases.push_back({"69-byte description at level 1",
                   [&] { return getFont(0, 1, reinterpret_cast<FontDescription*>(pages.BeforeNoAccess(69))); }, 1});
  ExpectAnswers(cases, [&] {
    FontDescription d;
    std::memset(&d, 0, sizeof d);
    // First restarts the walk, so it does not matter where the case before left the cursor.
    // Quillon comes first because the faces are stored in sorted order.
    EXPECT_EQ(getFont(cursor_direction::First, 2, &d), 1);
    EXPECT_STREQ(d.FamilyName, "Quillon");
    EXPECT_EQ(getFont(cursor_direction::Next, 2, &d), 1);
    EXPECT_STREQ(d.FamilyName, "Zorbat");
  });
}

// The export describes a font file given by its path, so no database is set up here. Success is 0,
// unlike in gxGetFont.
TEST(BadArguments, GetFontData) {
  CallerPages pages;
  Library lib;
  auto describe = Export<gxGetFontDataFn>(lib, "gxGetFontData");
  std::string path = BaseFont();
  std::vector<Case> cases;
  FontDescription d;
  // A valid description goes with every path tried, so that a fault can only come from the path.
  auto withPath = [describe, &d](const char* at) { return describe(at, 2, &d); };
  AddUnusable(&cases, pages, "path", kFault, withPath);
  AddUnterminated(&cases, pages, "path", kFault, withPath);
  cases.push_back({"path on a read-only page", [&] { return withPath(ReadOnlyText(pages, path)); }, 0});
  AddUnwritable(&cases, pages, "description", kFault,
                [describe, path](char* at) { return describe(path.c_str(), 2, reinterpret_cast<FontDescription*>(at)); });
  // Short by everything beyond the basic 69 bytes; the level 1 case below gives the same buffer
  // and must pass.
  cases.push_back({"69-byte description at level 2", [&] {
                     return describe(path.c_str(), 2, reinterpret_cast<FontDescription*>(pages.BeforeNoAccess(69)));
                   },
                   kFault});
  cases.push_back({"69-byte description at level 1", [&] {
                     return describe(path.c_str(), 1, reinterpret_cast<FontDescription*>(pages.BeforeNoAccess(69)));
                   },
                   0});
  ExpectAnswers(cases, [&] {
    FontDescription good;
    std::memset(&good, 0, sizeof good);
    EXPECT_EQ(describe(path.c_str(), 2, &good), 0);
    EXPECT_NE(good.FamilyName[0], 0);
    // Level 2 also returns the path as the caller gave it, in FontFile.
    EXPECT_EQ(std::string(good.FontFile), path);
  });
}

TEST(BadArguments, GetFontInfo) {
  InstallOwnDatabase();
  CallerPages pages;
  Library lib;
  auto info = Export<gxGetFontInfoFn>(lib, "gxGetFontInfo");
  std::vector<Case> cases;
  // A null description is allowed: the read-only case below expects 0 with it. The fault in the
  // other name cases is therefore the name's, and null must not be treated like the unusable
  // addresses.
  auto withName = [info](const char* name) { return info(name, 255, 400, 0, 0, nullptr); };
  AddUnusable(&cases, pages, "family name", kFault, withName);
  AddUnterminated(&cases, pages, "family name", kFault, withName);
  cases.push_back({"family name on a read-only page", [&] { return withName(ReadOnlyText(pages, "Zorbat")); }, 0});
  AddUnwritable(&cases, pages, "description", kFault,
                [info](char* at) { return info("Zorbat", 255, 400, 0, 0, reinterpret_cast<FontDescription*>(at)); });
  // No level can be passed here and the export fills a whole description, so 69 bytes are too few
  // and there is no matching case that fits.
  cases.push_back({"69-byte description", [&] {
                     return info("Zorbat", 255, 400, 0, 0, reinterpret_cast<FontDescription*>(pages.BeforeNoAccess(69)));
                   },
                   kFault});
  ExpectAnswers(cases, [&] {
    FontDescription d;
    std::memset(&d, 0, sizeof d);
    // Weight 700 has to pick Zorbat Bold over the Zorbat of weight 400, which shows that the
    // lookup still compares weights after a fault.
    EXPECT_EQ(info("Zorbat", 255, 700, 0, 0, &d), 0);
    EXPECT_EQ(d.Weight, 700);
    EXPECT_STREQ(d.FullName, "Zorbat Bold");
  });
}

TEST(BadArguments, GetFontInfoIndirect) {
  InstallOwnDatabase();
  CallerPages pages;
  Library lib;
  auto infoIndirect = Export<gxGetFontInfoIndirectFn>(lib, "gxGetFontInfoIndirect");
  std::vector<Case> cases;
  auto requestsAt = [](char* at) { return reinterpret_cast<FontRequest*>(at); };
  // The library writes Result into each request, so the array is an output as well as an input and
  // read-only memory is refused too.
  AddUnwritable(&cases, pages, "requests", kFault,
                [=](char* at) { return infoIndirect(requestsAt(at), 1, nullptr); });
  cases.push_back({"null requests", [=] { return infoIndirect(nullptr, 1, nullptr); }, kFault});
  FontRequest one = Request("Zorbat", 255, 400);
  cases.push_back({"huge count, one request", [&] { return infoIndirect(&one, kHugeCount, nullptr); }, kFault});
  // The first request is complete and readable, but the second would start at the first byte of
  // the no-access page. The call must answer the fault even though part of the array was usable.
  cases.push_back({"two requests, room for one", [&] {
                     auto* request = reinterpret_cast<FontRequest*>(pages.BeforeNoAccess(sizeof(FontRequest)));
                     *request = one;
                     return infoIndirect(request, 2, nullptr);
                   },
                   kFault});
  // The request itself is valid and has a match, so the library has a description to deliver and
  // the bad output address matters.
  AddUnwritable(&cases, pages, "descriptions", kFault, [&](char* at) {
    return infoIndirect(&one, 1, reinterpret_cast<FontDescription*>(at));
  });
  cases.push_back({"69-byte description", [&] {
                     return infoIndirect(&one, 1, reinterpret_cast<FontDescription*>(pages.BeforeNoAccess(69)));
                   },
                   kFault});
  ExpectAnswers(cases, [&] {
    // One request matches and one does not, to keep an ordinary miss apart from a fault: the call
    // answers RequestsFailed, and the Result of each request tells which one failed.
    FontRequest requests[2] = {Request("Zorbat", 255, 400), Request("Nonesuch", 255, 400)};
    FontDescription descriptions[2];
    // Cleared so that an empty name in the second slot below means nothing was written there.
    std::memset(descriptions, 0, sizeof descriptions);
    EXPECT_EQ(infoIndirect(requests, 2, descriptions), result::RequestsFailed);
    EXPECT_EQ(requests[0].Result, 0);
    EXPECT_EQ(requests[1].Result, result::NoMatch);
    EXPECT_STREQ(descriptions[0].FullName, "Zorbat Regular");
    EXPECT_EQ(descriptions[1].FamilyName[0], 0) << "a request without a match leaves its slot alone";
  });
}

TEST(BadArguments, GetMetricsData) {
  InstallOwnDatabase();
  CallerPages pages;
  Library lib;
  auto metrics = Export<gxGetMetricsDataFn>(lib, "gxGetMetricsData");
  std::vector<Case> cases;
  uint32_t checksum = 0;
  auto withName = [metrics, &checksum](const char* name) { return metrics(name, 32, 400, 0, &checksum); };
  AddUnusable(&cases, pages, "family name", kFault, withName);
  AddUnterminated(&cases, pages, "family name", kFault, withName);
  cases.push_back({"family name on a read-only page", [&] { return withName(ReadOnlyText(pages, "Zorbat")); }, 0});
  // The checksum is an output, so read-only memory has to be refused like the rest. The name is a
  // stored one, so that there is a value to write.
  AddUnwritable(&cases, pages, "checksum", kFault,
                [metrics](char* at) { return metrics("Zorbat", 32, 400, 0, reinterpret_cast<uint32_t*>(at)); });
  ExpectAnswers(cases, [&] {
    uint32_t value = 0;
    EXPECT_EQ(metrics("Zorbat", 32, 700, 0, &value), 0);
    // The sum of the last two numbers stored with Zorbat Bold: 20 + 5 = 25.
    EXPECT_EQ(value, 25u);
  });
}

TEST(BadArguments, GetMetricsDataIndirect) {
  InstallOwnDatabase();
  CallerPages pages;
  Library lib;
  auto metricsIndirect = Export<gxGetMetricsDataIndirectFn>(lib, "gxGetMetricsDataIndirect");
  std::vector<Case> cases;
  // The checksum is returned inside each request, so this array must be writable as well.
  AddUnwritable(&cases, pages, "requests", kFault,
                [=](char* at) { return metricsIndirect(reinterpret_cast<FontRequest*>(at), 1); });
  cases.push_back({"null requests", [=] { return metricsIndirect(nullptr, 1); }, kFault});
  FontRequest one = Request("Zorbat", 32, 400);
  cases.push_back({"huge count, one request", [&] { return metricsIndirect(&one, kHugeCount); }, kFault});
  ExpectAnswers(cases, [&] {
    FontRequest requests[2] = {Request("Zorbat", 32, 400), Request("Zorbat", 32, 700)};
    EXPECT_EQ(metricsIndirect(requests, 2), 0);
    // 10 + 5 for the regular face and 20 + 5 for the bold one, each in the request that asked for
    // it.
    EXPECT_EQ(requests[0].MetricsChecksum, 15u);
    EXPECT_EQ(requests[1].MetricsChecksum, 25u);
    EXPECT_EQ(requests[0].Result, 12345) << "the metrics do not write Result";
  });
}

TEST(BadArguments, GetTotalFileSize) {
  CallerPages pages;
  Library lib;
  auto totalSize = Export<gxGetTotalFileSizeFn>(lib, "gxGetTotalFileSize");
  std::string list = OneFontList();
  std::vector<Case> cases;
  uint32_t total = 0;
  auto withList = [totalSize, &total](const char* at) { return totalSize(at, &total); };
  AddUnusable(&cases, pages, "path list", kFault, withList);
  AddUnterminated(&cases, pages, "path list", kFault, withList);
  // Drops the last byte, which leaves the path and its own NUL. The path reads well, but looking
  // for the next text touches the no-access page, so the list must be refused as a whole.
  cases.push_back({"path list without its end", [&] {
                     return withList(ListBeforeNoAccess(pages, list.substr(0, list.size() - 1)));
                   },
                   kFault});
  // Passed with its counted size because ReadOnlyText is for a single text; here the NUL between
  // the path and the end of the list has to be copied too.
  cases.push_back({"path list on a read-only page", [&] { return withList(pages.ReadOnly(list.data(), list.size())); },
                   0});
  AddUnwritable(&cases, pages, "total", kFault,
                [=](char* at) { return totalSize(list.c_str(), reinterpret_cast<uint32_t*>(at)); });
  WIN32_FILE_ATTRIBUTE_DATA data;
  // The expected size is taken from the file system, so the test holds when the fixture changes.
  ASSERT_TRUE(GetFileAttributesExA(BaseFont().c_str(), GetFileExInfoStandard, &data));
  ExpectAnswers(cases, [&] {
    uint32_t good = 0;
    EXPECT_EQ(totalSize(list.c_str(), &good), 0);
    EXPECT_EQ(good, data.nFileSizeLow);
  });
}

TEST(BadArguments, AddFontFiles) {
  CallerPages pages;
  Library lib;
  auto add = Export<gxAddFontFilesFn>(lib, "gxAddFontFiles");
  std::string list = OneFontList();
  std::string folder = MakeTempFolder("added");
  std::vector<Case> cases;
  // A null destination and a null callback are both allowed, as the read-only case below expects 0
  // with them. Only the list can cause the fault.
  auto withList = [add](const char* at) { return add(at, nullptr, 0, 0, nullptr, 0); };
  AddUnusable(&cases, pages, "path list", kFault, withList);
  AddUnterminated(&cases, pages, "path list", kFault, withList);
  cases.push_back({"path list without its end", [&] {
                     return withList(ListBeforeNoAccess(pages, list.substr(0, list.size() - 1)));
                   },
                   kFault});
  cases.push_back({"path list on a read-only page", [&] { return withList(pages.ReadOnly(list.data(), list.size())); },
                   0});
  // The destination is an input that the library also writes: it appends a backslash when there is
  // none.
  auto withDestination = [add, list](char* at) { return add(list.c_str(), at, 0, 0, nullptr, 0); };
  AddUnusable(&cases, pages, "destination", kFault, withDestination);
  std::string refused = folder + "\\refused";
  // Written out by hand instead of using AddUnwritable, because the read-only page has to hold a
  // real folder name. The name can be read, but the backslash it lacks cannot be added.
  cases.push_back({"destination read-only", [&] {
                     return withDestination(pages.ReadOnly(refused.c_str(), refused.size() + 1));
                   },
                   kFault});
  AddBadCallbacks(&cases, pages, kFault, [add, list](void* callback) {
    return add(list.c_str(), nullptr, 0, 0, reinterpret_cast<ProgressCallback>(callback), 0);
  });
  ExpectAnswers(cases, [&] {
    // Zero-filled and larger than the folder name, so there is room for the backslash. It is
    // filled anew in each round, since the call changes it.
    char destination[260] = {0};
    std::string target = folder + "\\copies";
    std::strcpy(destination, target.c_str());
    Counted counted;
    // Every round adds the same file to the same folder, so a repeated add must answer 0 as well.
    EXPECT_EQ(add(list.c_str(), destination, 0, 0, CountPath, reinterpret_cast<uint32_t>(&counted)), 0);
    EXPECT_EQ(std::string(destination), target + "\\");
    EXPECT_EQ(counted.calls, 1);
    EXPECT_EQ(counted.lastResult, 0);
  });
  // Checked after all cases: the folder must not exist, which proves that the refusal came before
  // it was created.
  EXPECT_EQ(GetFileAttributesA(refused.c_str()), INVALID_FILE_ATTRIBUTES)
      << "a destination that cannot take its backslash is refused before any work";
}

TEST(BadArguments, DeletePartialDBFont) {
  InstallOwnDatabase();
  CallerPages pages;
  Library lib;
  auto remove = Export<gxDeletePartialDBFontFn>(lib, "gxDeletePartialDBFont");
  std::vector<Case> cases;
  auto withName = [remove](const char* name) { return remove(name, 255, 400, 0); };
  AddUnusable(&cases, pages, "family name", kFault, withName);
  AddUnterminated(&cases, pages, "family name", kFault, withName);
  // Uses a name that is not stored, so that reading the name is shown to work while the database
  // keeps its three faces for the cases that follow.
  cases.push_back({"a face not stored, named on a read-only page",
                   [&] { return withName(ReadOnlyText(pages, "Nonesuch")); }, result::NoMatch});
  ExpectAnswers(cases, [&] { EXPECT_EQ(remove("Nonesuch", 255, 400, 0), result::NoMatch); });
  // The one real removal stands outside ExpectAnswers because it works only once; a second round
  // would find no Quillon.
  EXPECT_EQ(remove("Quillon", 255, 400, 0), 0);
  std::string bytes;
  ASSERT_TRUE(ReadBytes(OwnDatabasePath(), &bytes));
  // Three faces less Quillon leaves two, which also shows that none of the refused calls removed
  // anything.
  EXPECT_EQ(ParseDatabaseBytes(bytes).faces.size(), 2u);
}

namespace {
const char* kAlpha = "Gxinst Alpha";

// Shared by both install tests. The order of the members matters: they are initialised as
// declared, so lib has to come first for the exports below to be looked up in a loaded library.
struct Installers {
  Library lib;
  gxInstallFontFamilyFn install = Export<gxInstallFontFamilyFn>(lib, "gxInstallFontFamily");
  gxInstallFontFamilyIndirectFn installIndirect =
      Export<gxInstallFontFamilyIndirectFn>(lib, "gxInstallFontFamilyIndirect");
  gxRemoveFontFamilyFn remove = Export<gxRemoveFontFamilyFn>(lib, "gxRemoveFontFamily");
  gxRemoveFontFamilyIndirectFn removeIndirect =
      Export<gxRemoveFontFamilyIndirectFn>(lib, "gxRemoveFontFamilyIndirect");
  // Adds the font to the database first, since installing works from stored faces. EXPECT is used
  // because ASSERT returns from its function, which a constructor does not allow.
  Installers() {
    std::string list = PathList({CopyFixture("install/alpha.ttf")});
    EXPECT_EQ(Export<gxAddFontFilesFn>(lib, "gxAddFontFiles")(list.c_str(), nullptr, 0, 1, nullptr, 0), 0);
  }
  // A whole round: installed for this process, seen, removed again.
  void InstallAndRemove() {
    // The counts of 1 and 0 hold only if nothing is installed at the start, so a case that
    // installs the font has to remove it again before it ends.
    EXPECT_EQ(install(kAlpha, 32, 1, GX_NEVER_PROMPT), 0);
    EXPECT_EQ(FacesHere(kAlpha), 1);
    EXPECT_EQ(remove(kAlpha, 32, 1), 0);
    EXPECT_EQ(FacesHere(kAlpha), 0);
  }
};

// The array exports' cases: requests that cannot be read, or cannot take their results.
void AddRequestArrays(std::vector<Case>* cases, CallerPages& pages,
                      const std::function<int32_t(FontRequest*, int32_t)>& call) {
  AddUnwritable(cases, pages, "requests", kFault,
                [call](char* at) { return call(reinterpret_cast<FontRequest*>(at), 1); });
  cases->push_back({"null requests", [call] { return call(nullptr, 1); }, kFault});
  // The request is made inside the lambda because this function has returned by the time the case
  // runs; a captured local would be gone.
  cases->push_back({"huge count, one request", [call] {
                      FontRequest one = Request(kAlpha, 32, 0);
                      return call(&one, kHugeCount);
                    },
                    kFault});
}
}  // namespace

TEST(BadArguments, InstallAndRemoveFontFamily) {
  CallerPages pages;
  Installers x;
  std::vector<Case> cases;
  // The prompt is ruled out by GX_NEVER_PROMPT, so a case cannot stop at a dialog waiting for a
  // disk.
  auto install = [&](const char* name) { return x.install(name, 32, 1, GX_NEVER_PROMPT); };
  auto remove = [&](const char* name) { return x.remove(name, 32, 1); };
  AddUnusable(&cases, pages, "install: family name", kFault, install);
  AddUnterminated(&cases, pages, "install: family name", kFault, install);
  AddUnusable(&cases, pages, "remove: family name", kFault, remove);
  AddUnterminated(&cases, pages, "remove: family name", kFault, remove);
  // Install and remove share one case: if the font stayed installed, the good call that follows
  // would not count from zero. The install code is kept aside and returned as the answer of the
  // case.
  cases.push_back({"install: family name on a read-only page, then remove", [&] {
                     int32_t code = install(ReadOnlyText(pages, kAlpha));
                     EXPECT_EQ(FacesHere(kAlpha), 1);
                     EXPECT_EQ(remove(ReadOnlyText(pages, kAlpha)), 0);
                     return code;
                   },
                   0});
  // The prompt text is read only when a disk must be asked for; a font at hand needs none.
  for (const auto& bad : Unusable(pages)) {
    // The bad prompt address must not be probed in advance: as it is not needed, the install has
    // to succeed with 0. The font is then removed for the next round.
    cases.push_back({"install: prompt text " + bad.first + ", no prompt needed", [&x, at = bad.second] {
                       int32_t code = x.install(kAlpha, 32, 1, at);
                       EXPECT_EQ(x.remove(kAlpha, 32, 1), 0);
                       return code;
                     },
                     0});
  }
  ExpectAnswers(cases, [&] { x.InstallAndRemove(); });
}

TEST(BadArguments, InstallAndRemoveFontFamilyIndirect) {
  CallerPages pages;
  Installers x;
  std::vector<Case> cases;
  // The same cases go through both exports, since each reads the family from the request and
  // writes Result back into it.
  AddRequestArrays(&cases, pages,
                   [&](FontRequest* requests, int32_t count) { return x.installIndirect(requests, count, 1, nullptr); });
  AddRequestArrays(&cases, pages,
                   [&](FontRequest* requests, int32_t count) { return x.removeIndirect(requests, count, 1); });
  ExpectAnswers(cases, [&] {
    FontRequest requests[2] = {Request(kAlpha, 32, 0), Request("Nonesuch", 32, 0)};
    // Differs from gxGetFontInfoIndirect, which answers RequestsFailed for the same mix; here the
    // miss shows only in the Result of the second request.
    EXPECT_EQ(x.installIndirect(requests, 2, 1, GX_NEVER_PROMPT), 0) << "a family not stored fails no call";
    EXPECT_EQ(requests[0].Result, 0);
    EXPECT_EQ(requests[1].Result, result::NoMatch);
    EXPECT_EQ(FacesHere(kAlpha), 1);
    // Result still holds 0 from the install, so it is reset; otherwise the check after the removal
    // would pass without the library writing anything.
    requests[0].Result = requests[1].Result = 12345;
    EXPECT_EQ(x.removeIndirect(requests, 1, 1), 0);
    EXPECT_EQ(requests[0].Result, 0);
    EXPECT_EQ(FacesHere(kAlpha), 0);
  });
  EXPECT_EQ(FacesHere(kAlpha), 0) << "no refused call installed anything";
}

namespace {
int gSeenAfterUnload = 0;
// Claims only access violations and lets every other exception pass on. Continuing works because
// the test raises the exception itself, so execution resumes behind RaiseException; after a real
// bad access the same instruction would fault again and again.
LONG WINAPI CountAndGoOn(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  ++gSeenAfterUnload;
  return EXCEPTION_CONTINUE_EXECUTION;
}
}  // namespace

TEST(BadArguments, UnloadingTheLibraryTakesItsFaultHandlerAlong) {
  CallerPages pages;
  {
    Library lib;
    FontDescription d;
    // Causes a fault inside the library, so its handler has really been at work before the closing
    // brace unloads the module.
    EXPECT_EQ(Export<gxGetFontDataFn>(lib, "gxGetFontData")(pages.NoAccess(), 1, &d), kFault);
  }
  // A handler left behind would point into the unloaded module and end the process here.
  void* mine = AddVectoredExceptionHandler(0, CountAndGoOn);
  ASSERT_TRUE(mine);
  // The two values that go with an access violation: 0 for a read, then the address, here 0x10.
  ULONG_PTR details[2] = {0, 0x10};
  // The flags of 0 make the exception continuable. The test's handler was added with 0 as well,
  // which puts it last in the chain, so a handler that the library had left behind would be called
  // before it.
  RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 2, details);
  RemoveVectoredExceptionHandler(mine);
  EXPECT_EQ(gSeenAfterUnload, 1);
  Library again;
  FontDescription d;
  EXPECT_EQ(Export<gxGetFontDataFn>(again, "gxGetFontData")(pages.NoAccess(), 1, &d), kFault)
      << "loaded again, the library sets its handler up again";
}

TEST(ChooserBadArguments, AnUnusableRequestIsLeftAloneAndTheDialogStillWorks) {
  CallerPages pages;
  Library lib;
  auto choose = Export<gxChooseFontFn>(lib, "gxChooseFont");
  // Opens the dialog on the given request and closes it with one button, so each case is a
  // complete run without a user.
  auto closeWith = [choose](FontRequest* request, int button) {
    return RunChooser(choose, nullptr, request, [button](const ChooserDialog& dialog) { dialog.Click(button); });
  };
  std::vector<Case> cases;
  // Both ways out are tried because both end in a write to the request: OK stores the choice,
  // Cancel stores a Result.
  for (int button : {IDOK, IDCANCEL}) {
    AddUnwritable(&cases, pages, button == IDOK ? "request, OK:" : "request, Cancel:", 0,
                  [closeWith, button](char* at) { return closeWith(reinterpret_cast<FontRequest*>(at), button); });
  }
  ExpectAnswers(cases, [&] {
    FontRequest request = Request("Kept", 32, 400);
    // Cancel answers 0 with a good request too, so the return value alone cannot tell the cases
    // apart. What counts is that Result is written here and that the family stays as the caller
    // set it.
    EXPECT_EQ(closeWith(&request, IDCANCEL), 0);
    EXPECT_EQ(request.Result, result::ChooserCancelled);
    EXPECT_STREQ(request.FamilyName, "Kept");
  });
}
