// Deep nesting through the real DLL, on a thread with a small stack: a million
// '[' and a valid array nested 100000 deep return normally with a defined result.
#include <windows.h>

#include <cstdio>
#include <string>

#include "vga_list_exports.h"
#include "wincheck.h"

namespace {

using vga_list_test::Exports;

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct Job {
  const Exports* dll;
  const std::string* text;
};

DWORD WINAPI RunUpdate(void* arg) {
  const Job* job = static_cast<const Job*>(arg);
  job->dll->update(job->text->c_str());
  return 0;
}

// A recursive parse of any of these texts needs far more than this stack.
bool UpdateOnSmallStack(const Exports& dll, const std::string& text) {
  Job job{&dll, &text};
  HANDLE thread = CreateThread(nullptr, 256 * 1024, RunUpdate, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!CHECK(thread != nullptr)) return false;
  const bool finished = WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0;
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  return CHECK(finished) && CHECK(code == 0);
}

}  // namespace

int main() {
  Exports dll;
  if (!vga_list_test::Load(&dll)) return wincheck::Finish("vga_list_deep_test");

  const std::string million_open = Repeat("[", 1000000);
  const std::string deep_valid = Repeat("[", 100000) + Repeat("]", 100000);
  const std::string deep_objects = Repeat("[{\"\":", 50000);
  const std::string never_matches = "[\"\\u0001\"]";  // no adapter name holds U+0001
  const std::string matches_all = "[\"\"]";           // an empty keyword is in every name

  // The probe shows the list's effect once it is in place: with the keyword that
  // never matches the flag is the adapter's own, with the empty one it is set.
  dll.update(never_matches.c_str());
  const vga_list_test::ProbeResult base = vga_list_test::Probe(dll);
  std::printf("probe %s; first adapter \"%s\", unsupported %d\n", base.wrote_name ? "ran" : "wrote nothing",
              base.name.c_str(), base.flag);

  struct Step {
    const char* name;
    const std::string* text;
    bool all_unsupported;  // what the list holds afterwards: "" (true) or U+0001 (false)
  };
  const Step steps[] = {
      {"empty keyword", &matches_all, true},
      {"a million '[' keeps the list", &million_open, true},
      {"unclosed objects keep the list", &deep_objects, true},
      {"keyword that never matches", &never_matches, false},
      {"unclosed objects keep it too", &deep_objects, false},
      {"deep valid array gives one empty entry", &deep_valid, true},
  };
  for (const Step& step : steps) {
    std::printf("step: %s\n", step.name);
    if (!UpdateOnSmallStack(dll, *step.text)) continue;
    dll.update(step.text->c_str());  // and on the main thread
    const vga_list_test::ProbeResult now = vga_list_test::Probe(dll);
    if (!now.wrote_name) continue;
    CHECK(now.flag == 0 || now.flag == 1);
    CHECK(now.flag == (step.all_unsupported ? 1 : base.flag));
  }
  return wincheck::Finish("vga_list_deep_test");
}
