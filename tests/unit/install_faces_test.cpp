// The installers' inner steps where the platform is scripted through the system-call
// table: the disk prompt answered without a user, the manager's flags, the per-process
// list, copying a file that already stands at its target.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/caller_args.h"
#include "api/library_state.h"
#include "common/caller_pages.h"
#include "common/test_database.h"
#include "common/wine_paths.h"
#include "db/font_database.h"
#include "install/add_files.h"
#include "install/disk_prompt.h"
#include "install/process_fonts.h"
#include "install/type1_faces.h"
#include "sys/module.h"
#include "sys/files.h"
#include "sys/syscalls.h"
#include "unit/held_database.h"

namespace {
// Each box is kept as "caption|text|style", so a test can compare a whole box or cut it at the
// bars. These lists are shared by the scripted function and the tests.
std::vector<std::string> Boxes;
std::vector<int> Answers;  // what the scripted user answers, one per box
std::string AppearsAfterBox;  // a file made when the first box is answered

// Stands in for MessageBoxA. The file is made before the answer is returned, so it exists by the
// time the prompt looks again. With no answers left it cancels, so a prompt that repeats on OK
// still ends.
int WINAPI ScriptedBox(HWND, LPCSTR text, LPCSTR caption, UINT style) {
  Boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(style));
  if (!AppearsAfterBox.empty()) WriteBytes(AppearsAfterBox, "x", 1);
  int answer = Answers.empty() ? IDCANCEL : Answers.front();
  if (!Answers.empty()) Answers.erase(Answers.begin());
  return answer;
}

// The record is zeroed first, so whatever a test does not set is empty or 0. The full name given
// here becomes the caption of the box.
FontFileRecord Face(const char* fullName, uint8_t flags) {
  FontFileRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.Record.FamilyName, "Gxinst Alpha");
  std::strcpy(r.FullName, fullName);
  r.Record.Flags = flags;
  return r;
}

class DiskPrompt : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    SetLibraryModule(GetModuleHandleA(nullptr));
    // The lists are globals and outlive a test, so leftover answers or boxes would change the next
    // one.
    Boxes.clear();
    Answers.clear();
    AppearsAfterBox.clear();
  }
  // Being a member, the override is in place before SetUp runs and stays for the whole test.
  SyscallOverride<decltype(Sys.MessageBoxA)> box_{Sys.MessageBoxA, &ScriptedBox};
};
}  // namespace

// The answers are 0 for a file that is there and 5 where prompting is ruled out, either by the
// caller's GX_NEVER_PROMPT or by a record without the removable-drive flag.
TEST_F(DiskPrompt, AnswersWithoutABoxWhenTheFileIsThereOrPromptingIsRuledOut) {
  std::string present = MakeTempFolder("disk") + "\\here.ttf";
  ASSERT_TRUE(WriteBytes(present, "x", 1));
  // The flag is set, so the 0 below comes from the file being there and not from a drive that
  // never prompts.
  FontFileRecord onDisk = Face("Alpha", record_flags::OnRemovableDrive);
  EXPECT_EQ(PromptForDisk(onDisk, present.c_str(), nullptr), 0);
  EXPECT_EQ(PromptForDisk(onDisk, "C:\\nowhere\\gone.ttf", GX_NEVER_PROMPT), 5);
  FontFileRecord fixed = Face("Alpha", 0);
  EXPECT_EQ(PromptForDisk(fixed, "C:\\nowhere\\gone.ttf", nullptr), 5) << "only removable drives prompt";
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(DiskPrompt, ShowsPathAndTextUntilCancelled) {
  // Each OK makes the prompt look for the file again. It is still missing both times, so the third
  // box appears, and its cancel gives 2.
  Answers = {IDOK, IDOK, IDCANCEL};
  FontFileRecord onDisk = Face("Gxinst Alpha Bold", record_flags::OnRemovableDrive);
  EXPECT_EQ(PromptForDisk(onDisk, "R:\\gone.ttf", nullptr), 2);
  ASSERT_EQ(Boxes.size(), 3u) << "OK on a still missing file asks again";
  EXPECT_EQ(Boxes[0], "Gxinst Alpha Bold|R:\\gone.ttf\n\nPlease insert the disk containing this file.|" +
                          std::to_string(MB_OKCANCEL | MB_ICONEXCLAMATION));
  Boxes.clear();
  // The answers are used up by now, so the scripted box cancels at once and a single box is
  // recorded.
  EXPECT_EQ(PromptForDisk(onDisk, "R:\\gone.ttf", "Insert disk 2"), 2);
  ASSERT_EQ(Boxes.size(), 1u);
  // Cutting at the last bar drops the style, leaving the caption and the caller's text in place of
  // the default sentence.
  EXPECT_EQ(Boxes[0].substr(0, Boxes[0].rfind('|')), "Gxinst Alpha Bold|R:\\gone.ttf\n\nInsert disk 2");
}

TEST_F(DiskPrompt, EndsWhenTheFileAppearsOrTheBoxCannotBeShown) {
  AppearsAfterBox = MakeTempFolder("disk") + "\\later.ttf";
  Answers = {IDOK};
  FontFileRecord onDisk = Face("Alpha", record_flags::OnRemovableDrive);
  // The file does not exist at the first look. The box creates it and answers OK, and the second
  // look finds it, hence 0 after one box.
  EXPECT_EQ(PromptForDisk(onDisk, AppearsAfterBox.c_str(), nullptr), 0);
  EXPECT_EQ(Boxes.size(), 1u);
  AppearsAfterBox.clear();
  Boxes.clear();
  Answers = {0};  // MessageBoxA failed: asking again would never end
  EXPECT_EQ(PromptForDisk(onDisk, "R:\\gone.ttf", nullptr), 2);
  EXPECT_EQ(Boxes.size(), 1u);
}

// The export takes the caller's text at its frame; the prompt works on that copy.
TEST_F(DiskPrompt, ACallersTextThatCannotBeReadIsAFaultOnlyWhenABoxNeedsIt) {
  CallerPages pages;
  FontFileRecord onDisk = Face("Alpha", record_flags::OnRemovableDrive);
  // The last text has 100 readable characters and no NUL, so reading on towards the 255 limit runs
  // into memory that cannot be read.
  const char* unusable[] = {CallerPages::Unmapped(), pages.Released(), pages.NoAccess(), pages.Guard(),
                            pages.Unterminated(100)};
  std::string present = MakeTempFolder("disk") + "\\here.ttf";
  ASSERT_TRUE(WriteBytes(present, "x", 1));
  for (const char* text : unusable) {
    CallerPromptText prompt;
    prompt.Take(text);
    // The failed read is remembered by Take and reported as -1 at the point where a box would need
    // the text, before any box is shown.
    EXPECT_EQ(PromptForDisk(onDisk, "R:\\gone.ttf", prompt.get()), -1) << static_cast<const void*>(text);
    EXPECT_EQ(PromptForDisk(onDisk, present.c_str(), prompt.get()), 0) << "needed only when a box is shown";
  }
  EXPECT_TRUE(Boxes.empty());
  // 255 characters are all the box shows: the bytes past them are never read.
  Answers = {IDCANCEL};
  CallerPromptText longest;
  longest.Take(pages.Unterminated(255));
  EXPECT_EQ(PromptForDisk(onDisk, "R:\\gone.ttf", longest.get()), 2);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("\n\n" + std::string(255, 'A') + "|"), std::string::npos);
  // The copy is the caller's text as it was taken: a later change of the caller's is not seen.
  char callers[] = "Insert disk 3";
  CallerPromptText taken;
  taken.Take(callers);
  // Index 12 is the digit in "Insert disk 3". The box must still show 3, since Take ran before the
  // change.
  callers[12] = '4';
  Boxes.clear();
  Answers = {IDCANCEL};
  EXPECT_EQ(PromptForDisk(onDisk, "R:\\gone.ttf", taken.get()), 2);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("\n\nInsert disk 3|"), std::string::npos);
  // Null and GX_NEVER_PROMPT are signals rather than texts, so they come through Take unchanged
  // and keep their meaning for the prompt.
  CallerPromptText none, never;
  none.Take(nullptr);
  never.Take(GX_NEVER_PROMPT);
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(never.get(), GX_NEVER_PROMPT);
}

namespace {
// SetErrorMode returns the previous mode, so the mode is read by setting 0 and putting the old
// value back. The process has mode 0 for that moment.
UINT CurrentErrorMode() {
  UINT mode = SetErrorMode(0);
  SetErrorMode(mode);
  return mode;
}
std::vector<UINT> gModesInBox;
// Runs in place of the box, so it sees the mode that holds while the prompt waits. Cancelling
// keeps it to one box per prompt.
int WINAPI BoxNotingErrorMode(HWND, LPCSTR, LPCSTR, UINT) {
  gModesInBox.push_back(CurrentErrorMode());
  return IDCANCEL;
}
}  // namespace

TEST_F(DiskPrompt, TheCallersErrorModeIsBackWhenThePromptEnds) {
  // Replaces the fixture's scripted box for this test, so modes are noted and Boxes stays empty.
  SyscallOverride<decltype(Sys.MessageBoxA)> box(Sys.MessageBoxA, &BoxNotingErrorMode);
  std::string present = MakeTempFolder("disk") + "\\here.ttf";
  ASSERT_TRUE(WriteBytes(present, "x", 1));
  FontFileRecord onDisk = Face("Alpha", record_flags::OnRemovableDrive);
  // The error mode belongs to the whole process, so it is saved here and restored at the end for
  // the tests that follow.
  const UINT before = CurrentErrorMode();
  // The third mode already holds SEM_FAILCRITICALERRORS. A prompt that cleared that bit on
  // leaving, instead of restoring the old mode, would fail on it.
  const UINT callers[] = {0, SEM_NOOPENFILEERRORBOX, SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX};
  struct Case {
    const char* name;
    const char* path;
    const char* text;
    int32_t answer;
  } cases[] = {
      {"found", present.c_str(), nullptr, 0},
      {"cancelled", "R:\\gone.ttf", nullptr, 2},
      {"prompting ruled out", "R:\\gone.ttf", GX_NEVER_PROMPT, 5},
      {"a text that could not be read", "R:\\gone.ttf", kUnreadablePromptText, -1},
  };
  for (UINT mode : callers) {
    for (const Case& c : cases) {
      // Set afresh for each case, so a mode left wrong by one case does not spoil the next.
      SetErrorMode(mode);
      gModesInBox.clear();
      EXPECT_EQ(PromptForDisk(onDisk, c.path, c.text), c.answer) << c.name;
      EXPECT_EQ(CurrentErrorMode(), mode) << c.name << ": the caller's mode " << mode;
      // Only the cancelled case shows a box; for the others the list is empty and the return
      // values and final mode are what is checked.
      for (UINT inBox : gModesInBox)
        EXPECT_EQ(inBox, mode | SEM_FAILCRITICALERRORS) << c.name << ": no critical-error boxes, the caller's rest kept";
    }
  }
  SetErrorMode(before);
}

// Bit 0 is set for italic and bit 1 for a weight above 550, so 550 gives 0x100 and 551 gives
// 0x102. The format code adds 0x100 for 17, 0x200 for 18, 0x400 for 20 and nothing for 32. Weight
// 700, italic, code 17 gives 0x100 + 2 + 1 = 0x103.
TEST(Type1Faces, ManagerFlagsFollowStyleAndFormat) {
  struct Case {
    uint16_t weight;
    uint8_t italic, code;
    uint32_t flags;
  } cases[] = {
      {400, 0, 17, 0x100}, {550, 0, 17, 0x100}, {551, 0, 17, 0x102}, {700, 1, 17, 0x103},
      {400, 1, 18, 0x201}, {700, 0, 20, 0x402}, {400, 0, 32, 0x000},
  };
  for (const Case& c : cases) {
    FontFileRecord r;
    std::memset(&r, 0, sizeof r);
    r.Record.Weight = c.weight;
    r.Record.Italic = c.italic;
    r.Record.FormatCode = c.code;
    EXPECT_EQ(Type1FontFlags(r), c.flags) << c.weight << " " << int(c.italic) << " " << int(c.code);
  }
}

TEST(ProcessFonts, ForgetClearsOnlyTheFirstMatchingEntryAndKeepsTheCount) {
  // This resets the library state, so it has to come before the fonts are recorded.
  HoldImage(MakeTestImage({{"Gxinst Nobody", 32}}, SystemCodec()));
  FontFileRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.Record.FamilyName, "Gxinst Nobody");
  r.Record.FamilyKey = FamilyKey("Gxinst Nobody");
  r.Record.FormatCode = 32;
  RecordProcessFont(r);
  RecordProcessFont(r);
  ASSERT_EQ(ProcessFontCount(), 2u) << "the system lists no such family: recorded each time";
  // Both entries match the record, but one call clears one entry. Its slot stays, so the second
  // entry keeps index 1.
  ForgetProcessFont(r);
  ASSERT_EQ(ProcessFontCount(), 2u);
  std::string family;
  uint8_t code = 0;
  EXPECT_FALSE(ProcessFamilyToRemove(0, &family, &code)) << "the first entry is cleared";
  ASSERT_TRUE(ProcessFamilyToRemove(1, &family, &code));
  EXPECT_EQ(family, "Gxinst Nobody");
  EXPECT_EQ(code, 32);
  // Index 2 is past the count, which gives the same false as the cleared entry at index 0. A
  // caller walking the list goes by the count, not by the first false.
  EXPECT_FALSE(ProcessFamilyToRemove(2, &family, &code));
  // Unlike forgetting a single font, this drops the slots too, and the count returns to 0.
  ForgetProcessFonts();
  EXPECT_EQ(ProcessFontCount(), 0u);
}

TEST(CopyFontFiles, AFileAtItsTargetCountsAsCopiedWhateverTheLetterCase) {
  std::string folder = MakeTempFolder("self");
  std::string file = folder + "\\Self.TTF";
  ASSERT_TRUE(WriteBytes(file, "font", 4));
  FontFileRecord r;
  std::memset(&r, 0, sizeof r);
  r.Record.FormatCode = 32;
  // The source path is upper case and the target folder lower case, yet both lead to the same
  // file. A comparison by exact letters would take them for two files.
  std::string upper = file;
  // The cast matters for characters above 127: a negative char passed to toupper is undefined
  // behaviour.
  for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
  std::strcpy(r.FilePath, upper.c_str());
  std::string lower = folder;
  for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(CopyFontFiles(lower.c_str(), &r), 0);
  std::string bytes;
  ASSERT_TRUE(ReadBytes(file, &bytes));
  EXPECT_EQ(bytes, "font") << "the file is untouched";
  EXPECT_EQ(CopyFontFiles("C:\\nowhere-at-all", &r), -103) << "a real copy that fails still fails";
}

TEST(EnsureFolder, MakesEveryLevelAndRefusesAFileInTheWay) {
  std::string root = MakeTempFolder("levels");
  // The doubled separator and the trailing one must not count as levels with empty names.
  EXPECT_TRUE(EnsureFolder((root + "\\One\\\\Two\\Three\\").c_str()));
  EXPECT_NE(GetFileAttributesA((root + "\\One\\Two\\Three").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  ASSERT_TRUE(WriteBytes(root + "\\Blocked", "x", 1));
  // A file stands where a middle level should be, so nothing can be made below it.
  EXPECT_FALSE(EnsureFolder((root + "\\Blocked\\Below").c_str()));
  // Here the file is the last level. The path exists, but that is not enough: it must be a folder.
  EXPECT_FALSE(EnsureFolder((root + "\\Blocked").c_str()));
}
