// What the refresh remembers of each face Windows lists, from one refresh to the next:
// the record its recognition found, and, for a face the catalogue lacks, what the
// discovery of its file led to. Most faces a machine lists are the same at every refresh;
// a face the library leaves out (registered under another name form, a collection, an
// unreadable file) would otherwise cost a round of registry, profile and folder calls
// each time.
//
// A face is known by what the enumeration reports of it (face name, full name, style,
// weight, italic, ntmFlags, font type). Each part of its memory holds while what it
// rests on is unchanged:
// - the recognition, while the records are as the last complete refresh left them (the
//   refresh's own listed and installed marks aside) and the refresh has entered nothing;
// - the discovery (the file it located, or none), while the places it read are as they
//   were: one check per refresh, inline when the first face needs its discovery, over one
//   record of stamps: a watch of the machine's and the user's Fonts keys (one request:
//   whether either changed since it was set) and the last-write times of the profile file
//   (its [fonts] section) and of the Fonts folder (bare names). Any change, or a check
//   taken too soon after a file changed for a later change to show in its time, and every
//   discovery is forgotten. What follows from a located file (a record of the same path, a
//   refused file, a record entered) is decided again each time from the records and the
//   refused-file memory.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// What the enumeration reports of a face, each text NUL-padded to its field's size.
struct FaceReport {
  char faceName[LF_FACESIZE];
  char fullName[LF_FULLFACESIZE];
  char style[LF_FACESIZE];
  uint32_t weight, italic, ntmFlags, fontType;
};
FaceReport ReportOf(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, DWORD fontType);

// The file the discovery of a TrueType or OpenType face located, or none.
struct DiscoveredFile {
  bool located = false;
  std::string path;  // a full path when located
};

// --- the refresh's steps --------------------------------------------------------------
// At the start of a refresh, before it clears the listed flags: whether the records are
// as the last complete refresh left them.
void StartRememberingRefresh(bool recordsAsLeft);
// The refresh changed the records (it entered a face): every recognition is forgotten.
void NoteRecordsChangedByRefresh();

// --- the faces ------------------------------------------------------------------------
// True with *record (kNoRecord: none) when the face's recognition is remembered.
bool RememberedRecognition(const FaceReport& face, long* record);
void RememberRecognition(const FaceReport& face, long record);
// The discovery remembered for the face, or null: the face is then to be discovered. The
// first call of a refresh checks the places. Valid until the next call of
// these operations.
const DiscoveredFile* RememberedDiscovery(const FaceReport& face);
// Keeps what the discovery of the face found since this refresh's check. Nothing is kept
// when memory runs short (the face is then discovered again).
void RememberDiscovery(const FaceReport& face, const DiscoveredFile& found);

// Forgets everything, the keys' watch included (process detach, tests).
void ForgetRememberedFaces();
