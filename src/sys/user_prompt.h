// The one question the library asks a user: a blocking box with OK and Cancel.
#pragma once

// Sounds the exclamation beep and shows text with caption in a box owned by the active
// window, buttons OK and Cancel. True when the user chose OK; false on Cancel and when
// the box cannot be shown.
bool AskOkCancel(const char* text, const char* caption);

// Repaints the active window (after the box above went away).
void RepaintActiveWindow();
