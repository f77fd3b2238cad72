// Deep nesting through the real DLL, on a thread with a small stack: a million
// '[' and a valid array nested 100000 deep return normally with a defined result,
// read off the probe over the stand-in's one adapter.
#include <windows.h>

#include <string>

#include "repeat.h"
#include "vga_list_exports.h"
#include "wincheck.h"

namespace {

using mirel_test::Repeat;
using vga_list_test::Exports;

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
void UpdateOnSmallStack(const Exports& dll, const std::string& text) {
  Job job{&dll, &text};
  HANDLE thread = CreateThread(nullptr, 256 * 1024, RunUpdate, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!CHECK(thread != nullptr)) return;
  CHECK(WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  CHECK(code == 0);
}

void CheckFlag(const Exports& dll, bool unsupported) {
  const vga_list_test::ProbeResult now = vga_list_test::Probe(dll);
  CHECK(vga_list_test::ReportsTheAdapter(now));
  CHECK(now.flag == (unsupported ? 1 : 0));
}

int Child() {
  Exports dll;
  if (!vga_list_test::Load(&dll)) return wincheck::Finish("vga_list_deep_test");
  CheckFlag(dll, false);  // none of the built-in keywords is in the name

  const std::string million_open = Repeat("[", 1000000);
  const std::string deep_valid = Repeat("[", 100000) + Repeat("]", 100000);
  const std::string deep_objects = Repeat("[{\"\":", 50000);
  const std::string never_matches = vga_list_test::kNeverMatches;
  const std::string matches_all = "[\"\"]";  // an empty keyword is in every name

  struct Step {
    const char* name;
    const std::string* text;
    bool unsupported;  // the flag with what the list holds afterwards
  };
  const Step steps[] = {
      {"empty keyword", &matches_all, true},
      {"a million '[' keeps the list", &million_open, true},
      {"unclosed objects keep the list", &deep_objects, true},
      {"keyword that never matches", &never_matches, false},
      {"a million '[' keeps that one too", &million_open, false},
      {"unclosed objects keep it too", &deep_objects, false},
      {"deep valid array gives one empty entry", &deep_valid, true},
  };
  for (const Step& step : steps) {
    probe::ScopedCase trace(step.name);
    UpdateOnSmallStack(dll, *step.text);
    CheckFlag(dll, step.unsupported);
    dll.update(step.text->c_str());  // and on the main thread
    CheckFlag(dll, step.unsupported);
  }
  const DxgiStandinRecord record = dll.standin.Record();
  CHECK(record.factoryCalls == 1 + 2 * sizeof steps / sizeof steps[0]);
  vga_list_test::CheckReleased(record);
  return wincheck::Finish("vga_list_deep_test");
}

}  // namespace

int main(int argc, char** argv) { return vga_list_test::Main(argc, argv, L"vga_list_deep", Child); }
