// Exports that install, remove and add fonts.
#include <cstring>
#include <string>

#include "api/caller_args.h"
#include "api/frame.h"
#include "base/path.h"
#include "base/text.h"
#include "da3zor.h"
#include "install/add_files.h"
#include "install/family_drivers.h"
#include "install/process_fonts.h"
#include "sys/font_resources.h"

namespace {
constexpr const char* kMainApplicationClass = "Glyphex32";
constexpr unsigned kFontsAddedMessage = 9002;
constexpr size_t kMaxFamilyName = sizeof(FontRequest::FamilyName) - 1;

// One request for a single-family export; false when the name cannot be one (unreadable:
// -1; empty: -6; longer than a request holds: it names no family, -2).
bool MakeRequest(const char* familyName, uint32_t formatCode, FontRequest* request, int32_t* refusal) {
  CallerText name;
  if (!name.Take(familyName)) {
    *refusal = result::Fault;
    return false;
  }
  if (!name.get() || !name.get()[0]) {
    *refusal = result::NoFamilyName;
    return false;
  }
  // Cutting a longer name could make it name another family.
  if (std::strlen(name.get()) > kMaxFamilyName) {
    *refusal = result::NoMatch;
    return false;
  }
  std::memset(request, 0, sizeof *request);
  CopyText(request->FamilyName, name.get(), kMaxFamilyName);
  request->FormatCode = static_cast<uint8_t>(formatCode & 0xFF);
  return true;
}

// The caller's destination buffer (260 characters) into own, with its trailing backslash
// written back at once, before any path is handled, as the caller's callback may look.
bool TakeDestination(char* destination, char (&own)[kMaxPath + 1]) {
  std::string text;
  if (!destination) return true;
  if (!ReadCallerText(destination, kMaxPath, &text)) return false;
  std::memcpy(own, text.data(), text.size());
  own[text.size()] = 0;
  AddTrailingBackslash(own);
  size_t n = text.size();
  return own[n] == 0 || CopyToCaller(destination + n, own + n, 2);
}

// The caller's progress callback hears each path at its place in the caller's own list.
struct ProgressRelay {
  ProgressCallback callback;
  uint32_t value;
  const char* ownList;
  const char* callerList;
};

int32_t GX_API RelayProgress(const char* path, int32_t code, uint32_t size, uint32_t value) {
  const auto* relay = reinterpret_cast<const ProgressRelay*>(value);
  return relay->callback(relay->callerList + (path - relay->ownList), code, size, relay->value);
}
}  // namespace

GX_EXPORT gxAddFontFiles(const char* pathList, char* destinationFolder, uint32_t install,
                          uint32_t enter, ProgressCallback progress, uint32_t value) {
  // The callback runs without the database's lock: the lock is taken for the write-back alone.
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    CallerTextList paths;
    char folder[kMaxPath + 1] = {0};
    // The destination last: taking it writes its backslash back.
    if (!CallableOrNone(reinterpret_cast<const void*>(progress)) || !paths.Take(pathList) ||
        !TakeDestination(destinationFolder, folder))
      return result::Fault;
    ProgressRelay relay{progress, value, paths.get(), pathList};
    int32_t code = AddFontFiles(paths.get(), destinationFolder ? folder : nullptr, install, enter,
                                progress ? RelayProgress : nullptr, reinterpret_cast<uint32_t>(&relay));
    if (enter && code == 0) PostToWindowClass(kMainApplicationClass, kFontsAddedMessage);
    return code;
  });
}

GX_EXPORT gxInstallFontFamily(const char* familyName, uint32_t formatCode, uint32_t unregistered,
                                   const char* diskPrompt) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    FontRequest request;
    int32_t refusal = 0;
    if (!MakeRequest(familyName, formatCode, &request, &refusal)) return refusal;
    CallerPromptText prompt;
    prompt.Take(diskPrompt);
    int32_t code = InstallFamilies(&request, 1, unregistered, prompt.get());
    return request.Result != 0 ? request.Result : code;
  });
}

GX_EXPORT gxInstallFontFamilyIndirect(FontRequest* requests, int32_t count, uint32_t unregistered,
                                           const char* diskPrompt) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    CallerBuffer<FontRequest> own;
    if (!own.TakeArray(requests, count)) return result::Fault;
    CallerPromptText prompt;
    prompt.Take(diskPrompt);
    return WorkOnCopies(result::Fault, [&] { return InstallFamilies(own.get(), count, unregistered, prompt.get()); },
                        own);
  });
}

GX_EXPORT gxRemoveFontFamily(const char* familyName, uint32_t formatCode, uint32_t unregistered) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    FontRequest request;
    int32_t refusal = 0;
    if (!MakeRequest(familyName, formatCode, &request, &refusal)) return refusal;
    int32_t code = RemoveFamilies(&request, 1, unregistered);
    return request.Result != 0 ? request.Result : code;
  });
}

GX_EXPORT gxRemoveFontFamilyIndirect(FontRequest* requests, int32_t count, uint32_t unregistered) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    CallerBuffer<FontRequest> own;
    if (!own.TakeArray(requests, count)) return result::Fault;
    return WorkOnCopies(result::Fault, [&] { return RemoveFamilies(own.get(), count, unregistered); }, own);
  });
}

GX_EXPORT gxRemoveProcessFonts() {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    // The list is dropped however the walk ends.
    struct DropListAtEnd {
      ~DropListAtEnd() { ForgetProcessFonts(); }
    } dropAtEnd;
    // Each family is removed through the whole frame of gxRemoveFontFamily, which may
    // reload the database and clears entries, but never changes the count.
    std::string family;
    uint8_t formatCode = 0;
    for (size_t i = 0; i < ProcessFontCount(); ++i)
      if (ProcessFamilyToRemove(i, &family, &formatCode)) gxRemoveFontFamily(family.c_str(), formatCode, 0);
    return result::Ok;
  });
}
