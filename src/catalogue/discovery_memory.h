// What the discovery of each listed face that the catalogue lacks led to, kept from one
// refresh to the next. Most faces a machine lists and the library leaves out (faces
// registered under another name form, collections, unreadable files) would otherwise
// cost a round of registry, profile and folder calls at every refresh.
//
// A face is known by what the enumeration reports of it (face name, full name, style,
// weight, italic, ntmFlags, font type). Its discovery is the file it located, or none;
// what follows from the file (a record of the same path, a refused file, a record
// entered) is decided again each time from the records and the refused-file memory.
// Everything remembered rests on the places discovery reads, and one look per refresh
// decides whether they are as they were: the last-write times of the machine's and the
// user's Fonts keys, of the profile file (its [fonts] section) and of the Fonts folder
// (bare names). Any change, or a look taken too soon after the last change for a later
// change to show in those times, and everything remembered is forgotten.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// The file the discovery of a TrueType or OpenType face located, or none.
struct DiscoveredFile {
  bool located = false;
  std::string path;  // a full path when located
};

// The look at the start of each refresh: forgets every discovery when any place they
// rest on has changed since the discoveries were made.
void LookAtDiscoveryPlaces();

// The discovery remembered for the face, or null: the face is then to be discovered.
// Valid until the next call of these operations.
const DiscoveredFile* RememberedDiscovery(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, DWORD fontType);

// Keeps what the discovery of the face found, made since the last look. Nothing is kept
// when memory runs short (the face is then discovered again).
void RememberDiscovery(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, DWORD fontType, const DiscoveredFile& found);

// Forgets every discovery and the last look (process detach, tests).
void ForgetDiscoveries();
