// Files of installed TrueType and OpenType fonts: the registry's list of installed
// fonts, ".FOT" font-resource stubs, and bare file names resolved against the Fonts
// folder and the system's search path.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "da3zor_fdb.h"
#include "sys/listed_faces.h"

// The suffix of a face's value name in the Fonts key.
enum class FontsEntryKind {
  TrueType,  // "(TrueType)"
  OpenType,  // "(OpenType)", PostScript-flavoured OpenType faces
};

// Where a lookup found a face: the key (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) and
// the value's name.
struct FontsEntryPlace {
  HKEY root = nullptr;
  std::string valueName;
};

// Looks the face up in the Fonts key: value "<full name> <suffix>", then
// "<family> <style> <suffix>", first with the suffix of kind and then with the other
// one (Windows registers PostScript-flavoured OpenType faces as "(OpenType)", Wine
// registers every face as "(TrueType)"). The machine's key is asked first; the same key
// of the current user (fonts installed without administrator rights) only when the
// machine has no value. Where neither name stands in a key, a value that registers a
// collection's faces together ("A & B (TrueType)", as Windows registers one) and names the
// full name among them is taken. Each key is opened once. out holds *size bytes; on success it
// receives the registered file name or path, *size the bytes stored with the NUL and,
// when place is given, where the value stands. Empty values and values that do not
// fit count as absent. When neither key can be opened, out is left as it was.
bool FindFontsEntry(const char* fullName, const char* familyName, const char* styleName, char* out,
                    uint32_t* size, FontsEntryKind kind, FontsEntryPlace* place = nullptr);

// The value name under which the library registers a face: "<full name> (TrueType)".
std::string FontsEntryName(const char* fullName);

// The file a TrueType or OpenType face is registered under: the Fonts key (FindFontsEntry,
// kind first), else the profile's [fonts] section under FontsEntryName. out holds 260
// bytes and receives the registered file name or path; place as for FindFontsEntry (no key
// when the profile answered). False with out empty when neither knows the face.
bool FindRegisteredFile(const char* fullName, const char* familyName, const char* styleName, FontsEntryKind kind,
                        char* out, FontsEntryPlace* place = nullptr);

// The TrueType file of an installed font (lfFaceName, elfFullName and elfStyle are
// used) into dest (260 bytes): 0, -8 when it cannot be found, -1 on a fault.
int32_t ResolveTrueTypeFile(const ENUMLOGFONTEXA* font, char* dest);

// path (260 bytes) names a ".FOT" stub, as a path or a bare name; it is opened where it
// is, else found in the Fonts folder or along the search path, and replaced by the
// TrueType path stored at byte 1024. False when no stub can be read or it holds no
// complete path.
bool FollowFotStub(char* path);

// A path without a folder (260 bytes) becomes the Fonts folder's file of that name when
// it exists there, else what the system's search path finds. A path with a folder is
// left as it is. False when a bare name is found nowhere.
bool ResolveBareFileName(char* path);

// --- what a record tells of the face it stands for ---------------------------------------
// The outlines of an sfnt file by its version tag ('OTTO': PostScript; 0x00010000 or
// 'true': TrueType; a collection's by its first face). Unknown when it cannot be read.
FaceOutlines SfntFileOutlines(const char* path);

// The record's face for the rule of sys/listed_faces.h: its family, weight, italic state,
// code and full name's key, and its outlines (for the sfnt codes 32 and 65, read from its
// FilePath, which these codes do not tell; left Unknown on a removable drive).
RecordedFace RecordedFaceOf(const FontFileRecord& record);

// The names of a listed face, read from the listed font's own 'name' table as the reader
// reads a file's: FamilyName, FullName and StyleName of out (zeroed first). False when the
// table cannot be had (ReadListedFontTable) or names no face.
bool ReadListedFaceNames(const LOGFONTA& listed, const char* fullName, FontFileRecord* out);

// The live check of a record (IsFaceInstalled with RecordedFaceOf): 1 when the system lists
// its face, also where a localized listing shows it at another weight than the record's
// (known then by the English full name of the listed font's own name table), else 0.
int IsRecordInstalled(const FontFileRecord& record);

// --- collections ------------------------------------------------------------------------
// The faces of a collection file, each read as the reader reads a face (FilePath = path);
// empty for a single font or a file that cannot be read. Faces the reader refuses are left
// out.
std::vector<FontFileRecord> CollectionFaces(const char* path);

// The value name Windows registers a collection's faces under: their full names joined by
// " & ", then " (TrueType)".
std::string CollectionEntryName(const std::vector<FontFileRecord>& faces);

// True when a face of the collection at path is listed now (the live check of each face),
// leaving out the faces of the family whose FamilyKey is familyKey (0: none left out).
bool CollectionListsFace(const std::vector<FontFileRecord>& faces, uint32_t familyKey);
