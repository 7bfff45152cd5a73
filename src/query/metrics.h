// Metrics checksums of faces: from the catalogue when it holds the face, otherwise from
// the installed font's own file.
#pragma once
#include <windows.h>

#include <cstdint>

#include "da3zor.h"

// Each request in order: the catalogue's answer, else the installed font's; an installed
// face whose file cannot be found or read reports 0, a face found nowhere keeps the
// caller's MetricsChecksum. Result fields are not written. 0; -1 on a fault, which ends
// the call (earlier requests keep their answers).
int32_t GetMetricsData(FontRequest* requests, int32_t count);

// The first candidate record with the request's family, exactly its FormatCode, Weight
// and Italic byte: MetricsChecksum set, 0. -2 none, -7 no family name, -1 fault.
int32_t DatabaseMetrics(FontRequest* request);

// The face Windows lists for the request, read from its file: MetricsChecksum set, 0.
// -2 not listed, -8 its file cannot be found or read, -1 fault.
int32_t InstalledMetrics(FontRequest* request);

// The first face Windows lists under the request's family name that matches its weight,
// italic state and format (a flag the face carries requires its format; a face without
// any imposes none), copied into out. 1 found; 0 none (out zeroed); -7 no family name or
// FormatCode 0 (out zeroed).
int32_t FindInstalledFace(const FontRequest& request, ENUMLOGFONTA* out);
