// Arranging the machine of a DLL test: settings, the main application's database,
// the atmlib.dll double's answers and its call log.
#pragma once
#include <string>
#include <vector>

// HKLM\Software\Quarrytek\Typorama\6.0\System value DataPath.
void SetDataPath(const std::string& folder);
// Section "Da3Zor" value "TestLevel" of win.ini.
void SetTestLevel(int level);
// Answer of the double's function (ATMLIB_RET_<function>).
void SetAtmAnswer(const std::string& function, const std::string& value);
// Starts the double's log in a fresh file; AtmCalls() reads it (function names only).
void StartAtmLog();
std::vector<std::string> AtmCalls();
