// NUL-terminated copies of the fixed text fields of records and requests, which need
// not end in a NUL inside their field.
#pragma once
#include <string>

#include "base/text.h"
#include "da3zor_fdb.h"

inline std::string FamilyOf(const FontRecord& r) { return FieldText(r.FamilyName); }
inline std::string FamilyOf(const FontFileRecord& r) { return FamilyOf(r.Record); }
inline std::string FullNameOf(const FontFileRecord& r) { return FieldText(r.FullName); }
inline std::string StyleNameOf(const FontFileRecord& r) { return FieldText(r.StyleName); }
inline std::string FamilyOf(const FontRequest& r) { return FieldText(r.FamilyName); }

inline bool IsTrueTypeCode(uint8_t code) {
  return code == format_code::TrueType || code == format_code::OpenTypeGroup || code == format_code::OpenTypeTT ||
         code == format_code::OpenTypePS;
}
inline bool IsType1Code(uint8_t code) {
  return code == format_code::Type1 || code == format_code::Type1MultipleMaster || code == format_code::Type1Pss;
}
