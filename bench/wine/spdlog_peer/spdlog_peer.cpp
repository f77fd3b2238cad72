// spdlog's synchronous file sink, flushed after every line, behind three C
// exports so that the benchmark loads it into the same process as the module.
// It needs std::mutex, which only the posix thread model of mingw-w64 has.
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace {
std::shared_ptr<spdlog::logger> g_logger;
}  // namespace

extern "C" {

__declspec(dllexport) int __cdecl SpdlogPeerOpen(const char* path) {
  try {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
    g_logger = std::make_shared<spdlog::logger>("bench", sink);
    // The module's line shape: local time to the second, severity, file and line.
    g_logger->set_pattern("[%Y/%m/%d %H:%M:%S:%^%l%$:mirelplayer_wrapper.cpp(159)] %v");
    g_logger->flush_on(spdlog::level::trace);
    return 1;
  } catch (...) {
    return 0;
  }
}

__declspec(dllexport) void __cdecl SpdlogPeerLine(const char* text) {
  try {
    g_logger->info(text);
  } catch (...) {
  }
}

__declspec(dllexport) void __cdecl SpdlogPeerClose() { g_logger.reset(); }
}
