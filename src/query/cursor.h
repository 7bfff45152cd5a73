// The cursor of gxGetFont: steps through the catalogue face by face or family by family.
#pragma once
#include <cstdint>

#include "da3zor.h"

// Moves from the record named by description's RecordIndex in direction (cursor_direction;
// the caller runs the refresh before First) and describes the record found into
// description at level, without a live check. 1 when a record was found and described;
// 0 otherwise, the description then left as it was. A fault answers 0.
int32_t StepCursor(int32_t direction, int32_t level, FontDescription* description);
