// The floor of a fleet's replay: every line of a stream parsed into a RapidJSON
// document and dropped, nothing assessed. Built with the tool's flags; reads the
// stream named, or standard input, and prints the lines parsed.
#include <rapidjson/document.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  std::FILE* in = argc > 1 ? std::fopen(argv[1], "rb") : stdin;
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> buffer(1 << 20);
  std::vector<char> line;
  std::size_t parsed = 0, failed = 0;
  auto parse = [&] {
    if (line.empty()) return;
    rapidjson::Document doc;
    doc.Parse(line.data(), line.size());
    doc.HasParseError() ? ++failed : ++parsed;
    line.clear();
  };
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n == 0) break;
    const char* p = buffer.data();
    const char* end = p + n;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* stop = nl ? nl : end;
      line.insert(line.end(), p, stop);
      if (nl) parse();
      p = nl ? nl + 1 : end;
    }
  }
  parse();
  std::printf("%zu lines parsed, %zu not documents\n", parsed, failed);
  return 0;
}
