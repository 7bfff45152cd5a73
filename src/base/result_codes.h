// Result codes shared by every operation and export of the library.
#pragma once
#include <cstdint>

namespace result {
constexpr int32_t Ok = 0;
constexpr int32_t Fault = -1;                // fault caught by a guard
constexpr int32_t NoMatch = -2;              // no record matches family, format and style
constexpr int32_t RequestsFailed = -3;       // an array request failed; chooser cannot be shown
constexpr int32_t Missing = -5;              // database or Type 1 manager (function) missing
constexpr int32_t NoFamilyName = -6;
constexpr int32_t NoRecord = -7;             // no record handed in, or output not filled
constexpr int32_t FileNotFound = -8;
constexpr int32_t Type1ManagerAbsent = -9;
constexpr int32_t NoDatabaseMemory = -10;
constexpr int32_t WriteFailed = -11;
constexpr int32_t NoDatabasePath = -12;      // also: operation needs the library's own database
constexpr int32_t NotAFontFile = -13;
constexpr int32_t InstallFailed = -101;
constexpr int32_t FontFileMissing = -102;
constexpr int32_t CopyFailed = -103;
constexpr int32_t CompressedTrueType = -106;
constexpr int32_t NotFontData = -301;        // gxGetFontData: path is not a font file
constexpr int32_t UnreadableFont = -302;
constexpr int32_t AddingStopped = -401;
constexpr int32_t ChooserCancelled = -501;
constexpr int32_t DiskPromptCancelled = 2;
constexpr int32_t RemovableFileMissing = 5;

// Short symbolic name of a code, for messages of the client and of tests.
inline const char* Name(int32_t code) {
  switch (code) {
    case Ok: return "ok";
    case Fault: return "fault";
    case NoMatch: return "no matching record";
    case RequestsFailed: return "requests failed";
    case Missing: return "database or Type 1 manager missing";
    case NoFamilyName: return "no family name";
    case NoRecord: return "no record or output not filled";
    case FileNotFound: return "font file not found";
    case Type1ManagerAbsent: return "Type 1 manager absent";
    case NoDatabaseMemory: return "no memory for the database";
    case WriteFailed: return "writing the database failed";
    case NoDatabasePath: return "no database path or not the library's own database";
    case NotAFontFile: return "not a recognised font file";
    case InstallFailed: return "installing or removing failed";
    case FontFileMissing: return "a file of the font is missing";
    case CopyFailed: return "destination cannot be made or file not copied";
    case CompressedTrueType: return "compressed TrueType file";
    case NotFontData: return "not a font file";
    case UnreadableFont: return "font file unreadable or format not supported";
    case AddingStopped: return "stopped by the progress callback";
    case ChooserCancelled: return "chooser cancelled";
    case DiskPromptCancelled: return "disk prompt cancelled";
    case RemovableFileMissing: return "file on removable drive missing";
    default: return "unknown result";
  }
}
}  // namespace result
