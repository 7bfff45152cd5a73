/*
 * Routes face queries through one stored function pointer that a later set replaces.
 */
#include "install/face_listed.h"

namespace {
FaceListedCheck ListedCheck = nullptr;
}

void SetFaceListedCheck(FaceListedCheck check) { ListedCheck = check; }

bool IsFaceListed(const char* familyName, uint32_t weight, uint32_t italic, uint8_t formatCode) {
  // Any nonzero answer, even negative, means listed.
  return ListedCheck && ListedCheck(familyName, weight, italic, formatCode) != 0;
}
