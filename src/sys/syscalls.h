// The process-wide table of every operating-system call the library makes.
// It starts filled with the real functions; tests replace single entries
// (SyscallOverride) to script what the platform answers. Product code outside
// src/sys/ calls the system only through Sys.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <winnetwk.h>
#include <time.h>

#define DA3ZOR_SYSCALLS(X)                                                              \
  /* files and folders */                                                               \
  X(CreateFileA) X(ReadFile) X(WriteFile) X(SetFilePointer) X(GetFileSize)              \
  X(CloseHandle) X(FlushFileBuffers) X(FindFirstFileA) X(FindNextFileA) X(FindClose)    \
  X(CopyFileA) X(MoveFileExA) X(DeleteFileA) X(CreateDirectoryA) X(SearchPathA)         \
  X(GetDriveTypeA) X(SetCurrentDirectoryA) X(GetFullPathNameA) X(GetFileAttributesA)    \
  X(CompareFileTime) X(GetWindowsDirectoryA) X(GetFileAttributesExA)                    \
  /* locks shared between processes, and other processes */                             \
  X(CreateMutexA) X(WaitForSingleObject) X(ReleaseMutex) X(OpenProcess)                 \
  X(GetProcessTimes) X(GetCurrentProcessId)                                             \
  /* profile and registry */                                                            \
  X(GetProfileIntA) X(GetProfileStringA) X(RegOpenKeyExA) X(RegQueryValueExA)           \
  X(RegSetValueExA) X(RegDeleteValueA) X(RegEnumValueA) X(RegCloseKey)                  \
  X(RegCreateKeyExA) X(RegNotifyChangeKeyValue) X(CreateEventA) X(ResetEvent)           \
  /* modules and time */                                                                \
  X(LoadLibraryA) X(GetProcAddress) X(FreeLibrary) X(GetTickCount) X(_time64)           \
  X(GetSystemTimeAsFileTime)                                                            \
  /* text */                                                                            \
  X(LoadStringA) X(CharLowerBuffA) X(WideCharToMultiByte) X(MultiByteToWideChar)        \
  /* GDI */                                                                             \
  X(GetDC) X(ReleaseDC) X(EnumFontFamiliesExA) X(EnumFontFamiliesA) X(AddFontResourceA) \
  X(RemoveFontResourceA) X(CreateFontIndirectA) X(DeleteObject) X(CreateCompatibleDC)     \
  X(DeleteDC) X(GetFontData)                                                            \
  /* user interface and messages */                                                     \
  X(MessageBoxA) X(PostMessageA) X(SendMessageA) X(FindWindowA) X(GetActiveWindow)      \
  X(DialogBoxParamA) X(MessageBeep) X(UpdateWindow) X(SetErrorMode)                    \
  /* dialogs, windows, drawing and image lists (the chooser) */                         \
  X(EndDialog) X(GetDlgItem) X(GetParent) X(IsWindow) X(SetWindowTextA)                 \
  X(GetWindowLongA) X(SetWindowLongA) X(CallWindowProcA) X(DefWindowProcA)              \
  X(GetWindowRect) X(GetClientRect) X(MoveWindow) X(InvalidateRect) X(GetSystemMetrics) \
  X(GetSysColor) X(SetBkColor) X(GetBkColor) X(SetTextColor) X(GetTextColor)            \
  X(ExtTextOutA) X(DrawTextA) X(LoadBitmapA) X(GetObjectA) X(InitCommonControls)        \
  X(ImageList_Create) X(ImageList_AddMasked) X(ImageList_Merge) X(ImageList_Draw)       \
  X(ImageList_Destroy) X(BeginPaint) X(EndPaint) X(SelectObject) X(GetTextMetricsA)     \
  X(GetOutlineTextMetricsA) X(CreateWindowExA)                                          \
  /* memory and the fault handler of caller memory */                                  \
  X(VirtualQuery) X(AddVectoredExceptionHandler) X(RemoveVectoredExceptionHandler)     \
  /* network names */                                                                   \
  X(WNetGetConnectionA)

struct SystemCallTable {
#define DA3ZOR_SYSCALL_FIELD(name) decltype(&::name) name;
  DA3ZOR_SYSCALLS(DA3ZOR_SYSCALL_FIELD)
#undef DA3ZOR_SYSCALL_FIELD
};

extern SystemCallTable Sys;

// The table as it starts: every entry the real function.
SystemCallTable RealSystemCalls();

// Replaces one entry of Sys for the life of the object (tests).
template <typename Fn>
class SyscallOverride {
 public:
  SyscallOverride(Fn& slot, Fn replacement) : slot_(slot), saved_(slot) { slot_ = replacement; }
  ~SyscallOverride() { slot_ = saved_; }
  SyscallOverride(const SyscallOverride&) = delete;
  SyscallOverride& operator=(const SyscallOverride&) = delete;

 private:
  Fn& slot_;
  Fn saved_;
};
