// choose: the library's font chooser dialog.
#include "commands.h"

namespace gxfont {
namespace {

// Identifiers of the chooser dialog: its title and the format filter with its item data.
const wchar_t kChooserTitle[] = L"Install Font";
constexpr int kFormatFilter = 1139;

struct Preset {
  DWORD thread;
  uint8_t mask;
  bool found = false;  // the filter had an entry for the mask
};

BOOL CALLBACK FindChooser(HWND window, LPARAM value) {
  wchar_t title[64];
  if (GetWindowTextW(window, title, 64) && lstrcmpW(title, kChooserTitle) == 0) {
    *reinterpret_cast<HWND*>(value) = window;
    return FALSE;
  }
  return TRUE;
}

// Puts the dialog's format filter on the mask, as a click in the list would.
DWORD WINAPI PresetFormat(void* value) {
  Preset& preset = *static_cast<Preset*>(value);
  for (int attempt = 0; attempt < 200; ++attempt) {
    HWND dialog = nullptr;
    EnumThreadWindows(preset.thread, FindChooser, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) {
      Sleep(25);
      continue;
    }
    HWND filter = GetDlgItem(dialog, kFormatFilter);
    LRESULT count = SendMessageW(filter, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      if (static_cast<uint8_t>(SendMessageW(filter, CB_GETITEMDATA, i, 0)) != preset.mask) continue;
      SendMessageW(filter, CB_SETCURSEL, i, 0);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFormatFilter, CBN_SELCHANGE), reinterpret_cast<LPARAM>(filter));
      preset.found = true;
      break;
    }
    return 0;
  }
  return 0;
}

bool HasDisplay() {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!probe) return false;
  DestroyWindow(probe);
  return true;
}

int Choose(const std::string& format) {
  uint8_t mask = format.empty() ? format_code::Any : ParseFormatMask(format);
  if (mask != format_code::Any && mask != format_code::Type1Group && mask != format_code::TrueTypeGroup &&
      mask != format_code::OpenTypeGroup)
    Refuse("--format " + format + ": the chooser filters by type1, truetype, opentype or any");
  auto choose = GX_EXPORT(gxChooseFont, "choose");
  if (!HasDisplay())
    Refuse("no display: the chooser needs a desktop (under Wine: a running X server in DISPLAY, or xvfb-run)",
           exit_code::LibraryFailed);
  FontRequest request = {};
  request.FormatCode = mask;
  Preset preset{GetCurrentThreadId(), mask};
  HANDLE helper = mask == format_code::Any ? nullptr : CreateThread(nullptr, 0, PresetFormat, &preset, 0, nullptr);
  int r = choose(nullptr, &request);
  if (helper) {
    WaitForSingleObject(helper, 5000);
    CloseHandle(helper);
    if (!preset.found) Out().Error("the chooser offers no " + format + " filter here (no Type 1 manager?)");
  }
  if (r != result::Ok) Refuse("the chooser cannot be shown: " + ResultText(r), exit_code::LibraryFailed);
  if (request.Result == result::ChooserCancelled) {
    if (Out().json)
      Out().JsonLine({{"ok", false}, {"cancelled", true}});
    else
      Out().Line("cancelled");
    return exit_code::LibraryFailed;
  }
  std::string family = AnsiToUtf8(request.FamilyName, sizeof request.FamilyName);
  if (Out().json) {
    Out().JsonLine({{"ok", true}, {"familyName", family}, {"formatCode", +request.FormatCode},
                {"format", FormatName(request.FormatCode)}, {"weight", +request.Weight},
                {"italic", request.Italic != 0}});
  } else if (family.empty()) {
    Out().Line("no face chosen (the list was empty)");
  } else {
    Out().Line(family + ", " + FormatName(request.FormatCode) + ", weight " + std::to_string(request.Weight) +
               (request.Italic ? ", italic" : ""));
  }
  return exit_code::Ok;
}

}  // namespace

void AddChooserCommands(CLI::App& app, CommandSet& set) {
  static std::string format;
  CLI::App* c = app.add_subcommand("choose", "open the font chooser and print the chosen face (exit 1: cancelled)");
  c->add_option("--format", format, "start with the format filter on type1, truetype or opentype");
  set.Add(c, [] { return Choose(format); });
}

}  // namespace gxfont
