// The program the end-to-end tests run: the POSIX binary, or, with
// PHONEIDX_TEST_WINE_EXE naming it, the Windows phoneidx.exe under Wine.
// Under Wine a host path /x/y is the Windows path Z:\x\y, and standard
// output ends its lines with CR LF.
#ifndef PHONEIDX_TESTS_TARGET_H
#define PHONEIDX_TESTS_TARGET_H

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"

namespace test_target {

inline const char* WineExe() { return std::getenv("PHONEIDX_TEST_WINE_EXE"); }
inline bool UnderWine() { return WineExe() != nullptr; }

// A host path as the program must be given it.
inline std::string ForProgram(const std::string& path) {
  if (!UnderWine() || path.empty() || path[0] != '/' || path == "/?") return path;  // "/?" is Windows' switch
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

inline std::string LineEnd() { return UnderWine() ? "\r\n" : "\n"; }

// The line a failed step writes to standard output.
inline std::string RunErrorLine(int number, const std::string& location) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.", number, location.c_str());
  return line + LineEnd();
}

inline std::string Wine() {
  const char* wine = std::getenv("PHONEIDX_TEST_WINE");
  return wine ? wine : "/usr/bin/wine";
}

// The suite's own Wine prefix, made by its wine_prefix test (under a lock,
// once): never the user's. A run with none named, or not yet made, stops
// here, before Wine could make or change one.
inline void PrepareWine() {
  static bool prepared = false;
  if (prepared) return;
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || *prefix == '\0' || !test_run::Exists(std::string(prefix) + "/.phoneidx-made")) {
    std::fprintf(stderr, "The Wine tests run in the prefix that the suite's wine_prefix test makes; run them by ctest "
                         "(WINEPREFIX is %s)\n", prefix ? prefix : "not set");
    std::exit(1);
  }
  // One wineserver for all runs, that stays, and its session started here:
  // the services the first program of a session starts would otherwise hold
  // that program's output open for as long as the server lives.
  const std::string wine = test_run::Quote(Wine());
  std::system(("export WINEDEBUG=-all; " + wine + "server -p >/dev/null 2>&1; " + wine +
               " wineboot --init >/dev/null 2>&1")
                  .c_str());
  prepared = true;
}

// `windows_program` (a host path) under Wine, with arguments as given.
// Wine maps host file names through the locale's character set (the C
// locale's cannot hold a folder name that is not ASCII), and reads the
// arguments as the locale's text, as a Windows console would.
inline test_run::Result RunUnderWine(const std::string& windows_program, test_run::Options options) {
  options.args.insert(options.args.begin(), windows_program);
  for (const char* name : {"HOME", "WINEPREFIX", "WINEARCH", "WINESERVER", "PATH", "XDG_RUNTIME_DIR"})
    if (const char* value = std::getenv(name)) options.env[name] = value;
  options.env.insert({"LANG", "C.UTF-8"});
  options.env["WINEDEBUG"] = "-all";
  options.seconds = 120;
  PrepareWine();
  return test_run::Run(Wine(), options);
}

// Runs the program; arguments and variable values that are host paths are
// turned into the program's own form.
inline test_run::Result Run(const std::string& posix_program, test_run::Options options) {
  for (std::string& arg : options.args) arg = ForProgram(arg);
  for (auto& kv : options.env) kv.second = ForProgram(kv.second);
  if (!UnderWine()) return test_run::Run(posix_program, options);
  return RunUnderWine(WineExe(), options);
}

// A Windows test program built beside the phoneidx.exe under test.
inline std::string BesideWineExe(const std::string& name) {
  const std::string exe = WineExe();
  return exe.substr(0, exe.find_last_of('/') + 1) + name;
}

}  // namespace test_target

#define SKIP_UNDER_WINE(why) \
  if (test_target::UnderWine()) GTEST_SKIP() << why

#endif
