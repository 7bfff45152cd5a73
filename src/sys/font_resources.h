// Loading font files into the running system and taking them out again (GDI font
// resources), and telling other applications that the system's fonts changed.
#pragma once
#include <cstdint>

// Makes the fonts of path usable at once; the number of fonts the system added (0: none).
int LoadFontResource(const char* path);

// Unloads path again and again until the system refuses, at most maxCalls times, so that
// a file loaded several times is unloaded completely. Returns the number of unloads that
// succeeded (0: the system had nothing loaded from path).
int UnloadFontResourceFully(const char* path, int maxCalls);

// Posts WM_FONTCHANGE to every top-level window; does not wait for them.
void BroadcastFontChange();

// Posts message (both parameters 0) to the first top-level window of windowClass, any
// title. False when there is no such window or the post failed.
bool PostToWindowClass(const char* windowClass, unsigned message);
