// database_bench: the font database through DA3ZOR.dll in the library's own mode, each
// figure beside its floor (the bare system calls of the same I/O) in the same process.
//   database_bench RECORDS [ROUNDS]
// Writes a sorted database of RECORDS faces as the library's own FontData.fdb, loads the
// library, then, ROUNDS times each (at least 25: one sample is a millisecond or so, and a
// median of a few of them swings with the machine's other work), alternating work and floor:
//   write-back  gxDeletePartialDBFont of one face (the whole file rewritten)
//               floor: CreateFileA (CREATE_ALWAYS over a file of the same size) + one WriteFile
//                      of as many bytes + FlushFileBuffers + CloseHandle; the same into a new
//                      file is noted apart
//   load        the next export after the file's time changed (gxGetTotalFileSize of no file)
//               floor: CreateFileA + GetFileSize + one ReadFile of the file into a buffer
//                      held across rounds + CloseHandle
//   check       the same export while nothing changed (per call, batches of 200)
//               floor: FindFirstFileA + FindClose of the database file (the check's call as it
//                      was first written); the check's call now, GetFileAttributesExA, is
//                      noted apart
// and notes the files the write-backs left beside the database (none are expected),
// and, each round in fresh processes of its own (this program started again), as an
// application meets the library: it loads the DLL and calls one export.
//   first-call  the first export of a process: initialisation, load and the lookup of one
//               face (gxGetFontInfo of a family an eighth into the file, no description);
//               the DLL is loaded before the clock starts
//               floor: CreateFileA + GetFileSize + one ReadFile of the file into memory
//                      taken fresh + CloseHandle
//   fresh-write-back  gxDeletePartialDBFont of one face after the process's first call
//               floor: CreateFileA (CREATE_ALWAYS over a file of the same size) + one WriteFile
//                      of as many bytes + FlushFileBuffers + CloseHandle
//   shared-write  four fresh processes, each after its first call, delete a face each at one
//               common start; the figure is the last to finish (they take turns at the lock,
//               and each reloads the file the one before wrote)
//               floor: four fresh processes at one start, each taking a named mutex in turn,
//                      reading the whole file of the database's size into fresh memory and
//                      writing as many bytes over it + FlushFileBuffers + CloseHandle
// Prints one line per row:
//   row <work> <size> <unit> <min> <median> <max> <floor min> <floor median> <floor max> <ratio>
// (ratio = median / floor median), "note <text>" lines and "key value" lines. Exit 0 when it ran, 1 when an
// export failed, 2 on bad usage or a missing library.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "timing.h"
#include "da3zor_fdb.h"

namespace {

// FamilyKey as the library computes it, for names of ASCII letters, digits and spaces.
uint32_t KeyOf(const char* text) {
  uint32_t sum = 0, m = 6293815u, i = 1;
  for (const char* p = text; *p; ++p) {
    char c = (*p >= 'A' && *p <= 'Z') ? char(*p + 32) : *p;
    sum += uint32_t(int32_t(static_cast<signed char>(c))) * i * m;
    ++i;
    m *= 6293815u;
  }
  return sum;
}

std::string FamilyName(uint32_t family) {
  char name[32];
  std::snprintf(name, sizeof name, "Bench Family %06u", family);
  return name;
}

// Four faces per family (regular, italic, bold, bold italic), in the order the library
// writes them, with strings of the length real faces have.
std::vector<uint8_t> DatabaseBytes(uint32_t count) {
  std::vector<FontRecord> records(count);
  std::vector<uint8_t> strings(1, 0);
  static const uint16_t kWeights[] = {400, 400, 700, 700};
  static const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
  for (uint32_t i = 0; i < count; ++i) {
    FontRecord& r = records[i];
    std::memset(&r, 0, sizeof r);
    std::string family = FamilyName(i / 4);
    uint32_t face = i % 4;
    r.RecordIndex = static_cast<uint16_t>(i);
    std::strncpy(r.FamilyName, family.c_str(), sizeof r.FamilyName - 1);
    r.FormatCode = 32;
    r.Italic = face & 1;
    r.Weight = kWeights[face];
    r.StyleClass = 0x20;
    r.FamilyKey = KeyOf(family.c_str());
    std::string names = family + " " + kStyles[face] + "\t" + kStyles[face];
    std::string path = "C:\\Fonts\\bench" + std::to_string(i) + ".ttf";
    r.FullNameKey = KeyOf(names.c_str());
    r.FilePathKey = KeyOf(path.c_str());
    r.StringOffset = static_cast<uint32_t>(strings.size());
    r.NamesLength = static_cast<uint8_t>(names.size() + 1);
    r.PathLength = static_cast<uint8_t>(path.size() + 1);
    r.VendorIndex = 255;
    strings.insert(strings.end(), names.c_str(), names.c_str() + names.size() + 1);
    strings.insert(strings.end(), path.c_str(), path.c_str() + path.size() + 1);
  }
  uint32_t recordBytes = count * uint32_t(sizeof(FontRecord));
  uint32_t header[6] = {0x20000, 24, recordBytes, 24 + recordBytes, uint32_t(strings.size()), 0};
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(header) + 24);
  const uint8_t* r = reinterpret_cast<const uint8_t*>(records.data());
  bytes.insert(bytes.end(), r, r + recordBytes);
  bytes.insert(bytes.end(), strings.begin(), strings.end());
  return bytes;
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  return CloseHandle(file) && ok;
}

uint32_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}



void PrintRow(const char* work, uint32_t size, const char* unit, double scale, const std::vector<double>& times,
              const std::vector<double>& floors) {
  Spread w = SpreadOf(times), f = SpreadOf(floors);
  std::printf("row %s %u %s %.3f %.3f %.3f %.3f %.3f %.3f %.2f\n", work, size, unit, w.min * scale,
              w.median * scale, w.max * scale, f.min * scale, f.median * scale, f.max * scale,
              f.median > 0 ? w.median / f.median : 0.0);
}

// Floor of the write-back: the same number of bytes written over the file of the round
// before (a file of the same size), in one call, and flushed. Any rewrite of a database
// disposes of the old file's bytes, here by CREATE_ALWAYS truncating them; the library does
// it by deleting its backup. The time of writing into a new file with nothing to dispose of
// is kept apart in *fresh (the file then deleted, untimed).
double WriteFloor(const std::string& path, const std::vector<uint8_t>& bytes, double* fresh) {
  auto write = [&] {
    double start = NowSeconds();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
    return NowSeconds() - start;
  };
  DeleteFileA(path.c_str());
  *fresh = write();
  return write();
}

// Floor of the load: the file's bytes read into a buffer held from round to round, as the
// library reads a reload into the memory its image held (memory taken fresh costs more to
// touch than the read).
double ReadFloor(const std::string& path, std::vector<uint8_t>* buffer) {
  double start = NowSeconds();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD size = GetFileSize(file, nullptr);
  if (buffer->size() < size) buffer->resize(size);
  DWORD got = 0;
  ReadFile(file, buffer->data(), size, &got, nullptr);
  CloseHandle(file);
  double end = NowSeconds();
  volatile uint8_t sink = got ? (*buffer)[got - 1] : 0;
  (void)sink;
  return end - start;
}

// Moves the file's last-write time by one second, so that the next check reloads it.
void Touch(const std::string& path, int round) {
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  FILETIME t;
  GetFileTime(file, nullptr, nullptr, &t);
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  v.QuadPart += (round % 2 ? -1 : 1) * 10000000LL;
  t.dwLowDateTime = v.LowPart;
  t.dwHighDateTime = v.HighPart;
  SetFileTime(file, nullptr, nullptr, &t);
  CloseHandle(file);
}

constexpr int kMinRounds = 25;

template <typename Fn>
Fn Export(HMODULE library, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

// --- the rounds in fresh processes ---------------------------------------------------

std::string DatabasePathHere() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  std::string folder = windows;
  if (folder.back() != '\\') folder += '\\';
  return folder + "FontData.fdb";
}

// What one fresh process measures (seconds), or a negative value when it failed.
double FirstCall(const char* family) {
  HMODULE library = LoadLibraryA("DA3ZOR.dll");
  auto info = library ? Export<gxGetFontInfoFn>(library, "gxGetFontInfo") : nullptr;
  if (!info) return -1;
  double start = NowSeconds();
  int32_t code = info(family, 255, 700, 0, 0, nullptr);
  double took = NowSeconds() - start;
  return code == 0 ? took : -1;
}

double FreshRead(const std::string& path) {
  double start = NowSeconds();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  DWORD size = GetFileSize(file, nullptr);
  uint8_t* memory = new uint8_t[size];  // not zeroed: the read touches it first
  DWORD got = 0;
  BOOL ok = ReadFile(file, memory, size, &got, nullptr);
  CloseHandle(file);
  double took = NowSeconds() - start;
  volatile uint8_t sink = got ? memory[got - 1] : 0;
  (void)sink;
  delete[] memory;
  return ok && got == size ? took : -1;
}

// The writers that run together: each says it is ready once set up, then waits for the
// common start.
const char* const kReadyName = "DA3ZOR.bench.ready";
const char* const kStartName = "DA3ZOR.bench.start";
const char* const kFloorLockName = "DA3ZOR.bench.floor-lock";
constexpr int kTogether = 4;

bool ReadyThenStart() {
  HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, kReadyName);
  HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, kStartName);
  bool ok = ready && start && ReleaseSemaphore(ready, 1, nullptr) && WaitForSingleObject(start, 60000) == WAIT_OBJECT_0;
  if (ready) CloseHandle(ready);
  if (start) CloseHandle(start);
  return ok;
}

// together: the write-back waits for the common start after the first call.
double FreshWriteBack(const char* family, bool together) {
  HMODULE library = LoadLibraryA("DA3ZOR.dll");
  auto totalSize = library ? Export<gxGetTotalFileSizeFn>(library, "gxGetTotalFileSize") : nullptr;
  auto deleteFace = library ? Export<gxDeletePartialDBFontFn>(library, "gxDeletePartialDBFont") : nullptr;
  uint32_t total = 0;
  if (!totalSize || !deleteFace || totalSize("", &total) != 0) return -1;
  if (together && !ReadyThenStart()) return -1;
  double start = NowSeconds();
  int32_t code = deleteFace(family, 255, 400, 0);
  double took = NowSeconds() - start;
  return code == 0 ? took : -1;
}

// The floor file stands beside the database with the size of the database file.
double FreshWrite(const std::string& path, uint32_t size) {
  std::vector<uint8_t> bytes(size, 0x5A);  // filled before the clock, as the library's image is
  double start = NowSeconds();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), size, &written, nullptr) && written == size;
  ok = FlushFileBuffers(file) && ok;
  ok = CloseHandle(file) && ok;
  double took = NowSeconds() - start;
  return ok ? took : -1;
}

// The floor of one writer among several: in turn with the others, the file read whole into
// fresh memory and as many bytes written over it and flushed.
double TogetherWrite(const std::string& path) {
  HANDLE lock = CreateMutexA(nullptr, FALSE, kFloorLockName);
  if (!lock || !ReadyThenStart()) return -1;
  double start = NowSeconds();
  bool ok = WaitForSingleObject(lock, 60000) == WAIT_OBJECT_0;
  HANDLE file = ok ? CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)
                   : INVALID_HANDLE_VALUE;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD size = GetFileSize(file, nullptr), got = 0, written = 0;
    uint8_t* memory = new uint8_t[size];
    ok = ReadFile(file, memory, size, &got, nullptr) && got == size;
    ok = ok && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0;
    ok = ok && WriteFile(file, memory, size, &written, nullptr) && written == size;
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    delete[] memory;
  } else {
    ok = false;
  }
  ReleaseMutex(lock);
  double took = NowSeconds() - start;
  CloseHandle(lock);
  return ok ? took : -1;
}

// database_bench --fresh WORK OUTPUT [ARG]: one measurement, written to OUTPUT.
int RunFresh(int argc, char** argv) {
  std::string work = argv[2];
  std::string database = DatabasePathHere();
  double took = -1;
  if (work == "first-call" && argc == 5) took = FirstCall(argv[4]);
  else if (work == "read") took = FreshRead(database);
  else if (work == "write-back" && argc == 5) took = FreshWriteBack(argv[4], false);
  else if (work == "write-back-together" && argc == 5) took = FreshWriteBack(argv[4], true);
  else if (work == "write-together") took = TogetherWrite(database + ".floor");
  else if (work == "write" && argc == 5) took = FreshWrite(database + ".floor", uint32_t(std::atoi(argv[4])));
  FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 2;
  std::fprintf(out, "%.9f\n", took);
  std::fclose(out);
  return took < 0 ? 1 : 0;
}

// Starts this program again for one measurement (work, with its argument when not empty),
// which it writes to output; null when it cannot be started.
HANDLE StartFresh(const std::string& work, const std::string& argument, const std::string& output) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  DeleteFileA(output.c_str());
  std::string line = "\"" + std::string(self) + "\" --fresh " + work + " \"" + output + "\"";
  if (!argument.empty()) line += " \"" + argument + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> command(line.begin(), line.end());
  command.push_back(0);
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

// The seconds a fresh process wrote to output, or a negative value.
double FreshResult(const std::string& output) {
  double took = -1;
  if (FILE* in = std::fopen(output.c_str(), "rb")) {
    if (std::fscanf(in, "%lf", &took) != 1) took = -1;
    std::fclose(in);
  }
  return took;
}

std::string FreshOutput(int n) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + "database_bench_fresh" + std::to_string(n) + ".txt";
}

// Runs one measurement in a process of its own; the seconds it measured, or a negative value.
double InFreshProcess(const std::string& work, const std::string& argument = "") {
  const std::string output = FreshOutput(0);
  HANDLE process = StartFresh(work, argument, output);
  if (!process) return -1;
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  return FreshResult(output);
}

// Runs one measurement in each of kTogether processes, started together once all are set
// up; the longest they measured, or a negative value when one failed.
double InFreshProcessesTogether(const std::string& work, const std::vector<std::string>& arguments) {
  HANDLE ready = CreateSemaphoreA(nullptr, 0, kTogether, kReadyName);
  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, kStartName);
  std::vector<HANDLE> processes;
  bool ok = ready && start;
  for (int i = 0; ok && i < kTogether; ++i) {
    HANDLE process = StartFresh(work, arguments[size_t(i)], FreshOutput(i));
    ok = process != nullptr;
    if (ok) processes.push_back(process);
  }
  for (int i = 0; ok && i < kTogether; ++i) ok = WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0;
  if (start) SetEvent(start);
  for (HANDLE process : processes) {
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
  }
  if (ready) CloseHandle(ready);
  if (start) CloseHandle(start);
  double longest = ok ? 0 : -1;
  for (int i = 0; ok && i < kTogether; ++i) {
    double took = FreshResult(FreshOutput(i));
    if (took < 0) longest = -1;
    if (longest >= 0) longest = std::max(longest, took);
  }
  return longest;
}

// The rows measured in fresh processes; false when a round failed.
bool FreshRows(uint32_t count, int rounds, const std::string& database) {
  std::vector<double> work, floors;
  for (int r = 0; r < rounds; ++r) {
    double floor = InFreshProcess("read"), first = InFreshProcess("first-call", FamilyName(count / 8));
    if (floor < 0 || first < 0) {
      std::fprintf(stderr, "database_bench: a fresh first call failed\n");
      return false;
    }
    floors.push_back(floor);
    work.push_back(first);
  }
  PrintRow("first-call", count, "ms", 1e3, work, floors);

  work.clear();
  floors.clear();
  for (int r = 0; r < rounds; ++r) {
    // Faces of the families the warm rounds left alone.
    std::string family = FamilyName(uint32_t(r) * (count / 4 / uint32_t(rounds)) + 1);
    double floor = InFreshProcess("write", std::to_string(SizeOf(database)));
    double took = InFreshProcess("write-back", family);
    if (floor < 0 || took < 0) {
      std::fprintf(stderr, "database_bench: a fresh write-back failed\n");
      return false;
    }
    floors.push_back(floor);
    work.push_back(took);
  }
  PrintRow("fresh-write", count, "ms", 1e3, work, floors);

  // Several writers at once, each a face of families no round before touched.
  const uint32_t step = count / 4 / uint32_t(rounds);
  work.clear();
  floors.clear();
  for (int r = 0; step >= 2 + kTogether && r < rounds; ++r) {
    std::vector<std::string> families, none(kTogether);
    for (int i = 0; i < kTogether; ++i) families.push_back(FamilyName(uint32_t(r) * step + 2 + uint32_t(i)));
    double floor = InFreshProcessesTogether("write-together", none);
    double took = InFreshProcessesTogether("write-back-together", families);
    if (floor < 0 || took < 0) {
      std::fprintf(stderr, "database_bench: writers at once failed\n");
      return false;
    }
    floors.push_back(floor);
    work.push_back(took);
  }
  DeleteFileA((database + ".floor").c_str());
  if (work.empty()) {
    std::printf("note database %u records: too few families for %d writers a round; no shared-write row\n", count,
                kTogether);
    return true;
  }
  PrintRow("shared-write", count, "ms", 1e3, work, floors);
  return true;
}

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--fresh") return RunFresh(argc, argv);
  if (argc < 2 || argc > 3 || std::atoi(argv[1]) < 8) {
    std::fprintf(stderr, "usage: database_bench RECORDS [ROUNDS]   (RECORDS at least 8)\n");
    return 2;
  }
  uint32_t count = uint32_t(std::atoi(argv[1]));
  int rounds = std::max(kMinRounds, argc == 3 ? std::atoi(argv[2]) : 9);
  if (uint32_t(rounds) > count / 4) rounds = int(count / 4);  // a face of another family each round

  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  std::string folder = windows;
  if (folder.back() != '\\') folder += '\\';
  std::string database = folder + "FontData.fdb", floorFile = folder + "FloorBench.tmp";
  if (!WriteWhole(database, DatabaseBytes(count))) {
    std::fprintf(stderr, "database_bench: cannot write %s\n", database.c_str());
    return 2;
  }

  HMODULE library = LoadLibraryA("DA3ZOR.dll");
  if (!library) {
    std::fprintf(stderr, "database_bench: cannot load DA3ZOR.dll (error %lu)\n", GetLastError());
    return 2;
  }
  auto deleteFace = Export<gxDeletePartialDBFontFn>(library, "gxDeletePartialDBFont");
  auto totalSize = Export<gxGetTotalFileSizeFn>(library, "gxGetTotalFileSize");
  auto capabilities = Export<gxGetCapabilitiesFn>(library, "gxGetCapabilities");
  if (!deleteFace || !totalSize || !capabilities) {
    std::fprintf(stderr, "database_bench: DA3ZOR.dll lacks an export\n");
    return 2;
  }
  uint32_t version = 0;
  if (capabilities(&version) != 2) {
    std::fprintf(stderr, "database_bench: the library does not run in its own mode\n");
    return 2;
  }
  uint32_t total = 0;
  if (totalSize("", &total) != 0) {
    std::fprintf(stderr, "database_bench: the database does not load\n");
    return 1;
  }

  std::vector<double> work, floors, freshFloors;
  // Write-back: each round deletes the regular face of another family.
  for (int r = 0; r < rounds; ++r) {
    std::vector<uint8_t> same(SizeOf(database), 0x5A);
    double fresh = 0;
    floors.push_back(WriteFloor(floorFile, same, &fresh));
    freshFloors.push_back(fresh);
    std::string family = FamilyName(uint32_t(r) * (count / 4 / uint32_t(rounds)));
    double start = NowSeconds();
    int32_t code = deleteFace(family.c_str(), 255, 400, 0);
    work.push_back(NowSeconds() - start);
    if (code != 0) {
      std::fprintf(stderr, "database_bench: gxDeletePartialDBFont answered %d\n", code);
      return 1;
    }
  }
  PrintRow("write-back", count, "ms", 1e3, work, floors);
  DeleteFileA(floorFile.c_str());
  // What the write-backs left beside the database: nothing but the database is expected.
  std::string beside;
  {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "FontData.*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (lstrcmpiA(entry.cFileName, "FontData.fdb") != 0) beside += std::string(" ") + entry.cFileName;
      } while (FindNextFileA(find, &entry));
      FindClose(find);
    }
  }
  std::printf("note database %u records: files beside the database after the write-backs:%s\n", count,
              beside.empty() ? " none" : beside.c_str());
  const Spread fresh = SpreadOf(freshFloors);
  std::printf("note database %u records: write-back floor into a new file (nothing to dispose of) %.3f/%.3f/%.3f ms\n",
              count, fresh.min * 1e3, fresh.median * 1e3, fresh.max * 1e3);

  work.clear();
  floors.clear();
  std::vector<uint8_t> readBuffer(SizeOf(database), 0);
  for (int r = 0; r < rounds; ++r) {
    Touch(database, r);
    floors.push_back(ReadFloor(database, &readBuffer));
    double start = NowSeconds();
    int32_t code = totalSize("", &total);
    work.push_back(NowSeconds() - start);
    if (code != 0) {
      std::fprintf(stderr, "database_bench: the reload answered %d\n", code);
      return 1;
    }
  }
  PrintRow("load", count, "ms", 1e3, work, floors);

  work.clear();
  floors.clear();
  std::vector<double> attributeFloors;
  const int kBatch = 200;
  for (int r = 0; r < rounds; ++r) {
    double start = NowSeconds();
    for (int i = 0; i < kBatch; ++i) {
      WIN32_FIND_DATAA entry;
      HANDLE find = FindFirstFileA(database.c_str(), &entry);
      if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
    floors.push_back((NowSeconds() - start) / kBatch);
    start = NowSeconds();
    for (int i = 0; i < kBatch; ++i) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      GetFileAttributesExA(database.c_str(), GetFileExInfoStandard, &data);
    }
    attributeFloors.push_back((NowSeconds() - start) / kBatch);
    start = NowSeconds();
    for (int i = 0; i < kBatch; ++i) totalSize("", &total);
    work.push_back((NowSeconds() - start) / kBatch);
  }
  PrintRow("check", count, "us", 1e6, work, floors);
  const Spread attributes = SpreadOf(attributeFloors);
  std::printf("note database %u records: the check's own call, GetFileAttributesExA, %.3f/%.3f/%.3f us\n", count,
              attributes.min * 1e6, attributes.median * 1e6, attributes.max * 1e6);
  FreeLibrary(library);
  if (!FreshRows(count, rounds, database)) return 1;
  std::printf("records %u\nrounds %d\nfile_bytes %u\n", count, rounds, SizeOf(database));
  return 0;
}
