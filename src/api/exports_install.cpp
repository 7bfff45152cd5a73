// Exports that install, remove and add fonts.
#include <cstring>
#include <string>

#include "api/frame.h"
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

// One request for a single-family export; false when the name cannot be one (empty: -6;
// longer than a request holds: it names no family, -2).
bool MakeRequest(const char* familyName, uint32_t formatCode, FontRequest* request, int32_t* refusal) {
  if (!familyName || !familyName[0]) {
    *refusal = result::NoFamilyName;
    return false;
  }
  // Cutting a longer name could make it name another family.
  if (std::strlen(familyName) > kMaxFamilyName) {
    *refusal = result::NoMatch;
    return false;
  }
  std::memset(request, 0, sizeof *request);
  CopyText(request->FamilyName, familyName, kMaxFamilyName);
  request->FormatCode = static_cast<uint8_t>(formatCode & 0xFF);
  return true;
}
}  // namespace

GX_EXPORT gxAddFontFiles(const char* pathList, char* destinationFolder, uint32_t install,
                          uint32_t enter, ProgressCallback progress, uint32_t value) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    // The destination is the caller's 260-character buffer, which receives a trailing backslash.
    int32_t code = AddFontFiles(pathList, destinationFolder, install, enter, progress, value);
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
    int32_t code = InstallFamilies(&request, 1, unregistered, diskPrompt);
    return request.Result != 0 ? request.Result : code;
  });
}

GX_EXPORT gxInstallFontFamilyIndirect(FontRequest* requests, int32_t count, uint32_t unregistered,
                                           const char* diskPrompt) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    return InstallFamilies(requests, count, unregistered, diskPrompt);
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
    return RemoveFamilies(requests, count, unregistered);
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

