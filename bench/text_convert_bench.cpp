// UTF-8 <-> UTF-16 conversion against ICU and glibc iconv, in one run, on the
// texts the module meets (short adapter names) and on long ones. Every peer
// returns a new std::u16string / std::string, as the module's conversions do;
// the *_stored cases convert short texts into the caller's storage on both sides.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/text_convert.h"

namespace {

constexpr std::size_t kLong = 64 * 1024;

std::string Repeat(const std::string& piece) {
  std::string out;
  while (out.size() + piece.size() <= kLong) out += piece;
  // Fill up to 64 KiB with whole characters only.
  for (std::size_t i = 0; out.size() < kLong && i < piece.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(piece[i]);
    const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (out.size() + len > kLong) break;
    out.append(piece, i, len);
    i += len - 1;
  }
  return out;
}

// 0: a 23-byte adapter name; 1: a 30-byte one with four accented letters;
// 2: 64 KiB of ASCII; 3: 64 KiB of Chinese and Japanese text with Latin words and
// numbers (18% of the bytes ASCII); 4: the same with every 100th byte 0xFF;
// 5: CJK words among more ASCII (46% of the bytes), whose UTF-16 form outgrows the
// n / 2 units reserved when the first byte is not ASCII.
const std::string& Utf8Input(int which) {
  static const std::string ascii_name = "NVIDIA GeForce GTX 1060";
  static const std::string accented_name = u8"Contrôleur vidéo générique";
  static const std::string ascii = Repeat("Intel(R) UHD Graphics 630, AMD Radeon RX 580 Series; ");
  static const std::string mixed = Repeat(
      u8"显卡驱动程序已更新到版本 531.29，图形处理器型号为 NVIDIA GeForce GTX 1060，运行状态正常。"
      u8"日本語のテキストも含まれています。");
  static const std::string broken = [] {
    std::string s = mixed;
    for (std::size_t i = 50; i < s.size(); i += 100) s[i] = '\xFF';
    return s;
  }();
  static const std::string ascii_heavy = Repeat(u8"显卡 NVIDIA GeForce 驱动程序 531.29 正常运行 日本語 ok. ");
  const std::string* inputs[] = {&ascii_name, &accented_name, &ascii, &mixed, &broken, &ascii_heavy};
  return *inputs[which];
}

std::u16string IcuToWide(const std::string& bytes) {
  // UTF-16 never needs more units than the UTF-8 has bytes.
  std::u16string out(bytes.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(&out[0], static_cast<int32_t>(out.size()), &length, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::string IcuToUtf8(const std::u16string& units) {
  std::string out(units.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(&out[0], static_cast<int32_t>(out.size()), &length, units.data(),
                     static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

// The UTF-16 inputs: the same texts, and for the last one 1% of the units made
// lone surrogates (0xFF bytes would still be valid UTF-16).
const std::u16string& WideInput(int which) {
  static const std::u16string inputs[] = {IcuToWide(Utf8Input(0)),
                                          IcuToWide(Utf8Input(1)),
                                          IcuToWide(Utf8Input(2)),
                                          IcuToWide(Utf8Input(3)),
                                          [] {
                                            std::u16string s = IcuToWide(Utf8Input(3));
                                            for (std::size_t i = 50; i < s.size(); i += 100) s[i] = u'\xDC00';
                                            return s;
                                          }(),
                                          IcuToWide(Utf8Input(5))};
  return inputs[which];
}

// iconv stops at a malformed unit; a caller wanting replacement writes U+FFFD
// and steps over it, as done here.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  template <class Out>
  void Convert(const void* data, std::size_t bytes, std::size_t unit, const char* replacement, std::size_t rlen,
               Out& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(static_cast<const char*>(data));
    std::size_t in_left = bytes;
    char* const start = reinterpret_cast<char*>(&out[0]);
    char* put = start;
    std::size_t out_left = out.size() * sizeof(out[0]);
    while (in_left > 0) {
      if (iconv(cd_, &in, &in_left, &put, &out_left) != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) break;
      for (std::size_t i = 0; i < rlen && out_left > 0; ++i, --out_left) *put++ = replacement[i];
      const std::size_t skip = errno == EILSEQ ? unit : in_left;
      in += skip;
      in_left -= skip;
    }
    out.resize(static_cast<std::size_t>(put - start) / sizeof(out[0]));
  }

 private:
  iconv_t cd_;
};

std::u16string IconvToWide(const std::string& bytes) {
  static Iconv cd("UTF-16LE", "UTF-8");
  std::u16string out(bytes.size(), u'\0');
  cd.Convert(bytes.data(), bytes.size(), 1, "\xFD\xFF", 2, out);
  return out;
}

std::string IconvToUtf8(const std::u16string& units) {
  static Iconv cd("UTF-8", "UTF-16LE");
  std::string out(units.size() * 3, '\0');
  cd.Convert(units.data(), units.size() * 2, 2, "\xEF\xBF\xBD", 3, out);
  return out;
}

std::u16string MirelToWide(const std::string& bytes) { return mirel::ConvertUtf8ToWide(bytes.data(), bytes.size()); }
std::string MirelToUtf8(const std::u16string& units) { return mirel::ConvertWideToUtf8(units); }

// One conversion of input `which`, timed; throughput counts the input's bytes.
template <class In, class Out, const In& (*Input)(int), Out (*Convert)(const In&)>
void Measure(benchmark::State& state, int which) {
  const In& input = Input(which);
  for (auto _ : state) {
    Out out = Convert(input);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(input[0])));
}

template <std::u16string (*Fn)(const std::string&)>
void ToWide(benchmark::State& state, int which) {
  Measure<std::string, std::u16string, Utf8Input, Fn>(state, which);
}

template <std::string (*Fn)(const std::u16string&)>
void ToUtf8(benchmark::State& state, int which) {
  Measure<std::u16string, std::string, WideInput, Fn>(state, which);
}

// Short texts into the caller's storage, as the module converts adapter names,
// log operands and keywords: no result string is made on either side.
void ToWideStored(benchmark::State& state, int which, bool icu) {
  const std::string& input = Utf8Input(which);
  char16_t out[512];
  for (auto _ : state) {
    std::size_t length;
    if (icu) {
      int32_t written = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strFromUTF8WithSub(out, 512, &written, input.data(), static_cast<int32_t>(input.size()), 0xFFFD, nullptr,
                           &status);
      length = static_cast<std::size_t>(written);
    } else {
      length = mirel::ConvertUtf8ToWide(input.data(), input.size(), out);
    }
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void ToUtf8Stored(benchmark::State& state, int which, bool icu) {
  const std::u16string& input = WideInput(which);
  char out[3 * 512];
  for (auto _ : state) {
    std::size_t length;
    if (icu) {
      int32_t written = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strToUTF8WithSub(out, 3 * 512, &written, input.data(), static_cast<int32_t>(input.size()), 0xFFFD, nullptr,
                         &status);
      length = static_cast<std::size_t>(written);
    } else {
      length = mirel::ConvertWideToUtf8(input.data(), input.size(), out);
    }
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * 2));
}

// The fastest of the repetitions: on a shared machine the least disturbed run.
double Fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

template <class Fn>
void Register(const std::string& name, Fn fn, int which) {
  benchmark::RegisterBenchmark(name.c_str(), fn, which)->ComputeStatistics("min", Fastest);
}

// Named <direction>/<input>/<implementation>, peers side by side.
const bool kRegistered = [] {
  const char* const inputs[] = {"ascii_name_23", "accented_name_30",       "ascii_64k",
                                "cjk_mixed_64k", "cjk_mixed_64k_1pct_bad", "ascii_heavy_cjk_64k"};
  for (int which = 0; which < 6; ++which) {
    const std::string wide = std::string("to_utf16/") + inputs[which];
    Register(wide + "/mirel", ToWide<MirelToWide>, which);
    Register(wide + "/icu", ToWide<IcuToWide>, which);
    Register(wide + "/iconv", ToWide<IconvToWide>, which);
    const std::string narrow = std::string("to_utf8/") + inputs[which];
    Register(narrow + "/mirel", ToUtf8<MirelToUtf8>, which);
    Register(narrow + "/icu", ToUtf8<IcuToUtf8>, which);
    Register(narrow + "/iconv", ToUtf8<IconvToUtf8>, which);
  }
  for (int which = 0; which < 2; ++which) {
    for (bool icu : {false, true}) {
      const std::string side = icu ? "/icu" : "/mirel";
      benchmark::RegisterBenchmark((std::string("to_utf16_stored/") + inputs[which] + side).c_str(), ToWideStored,
                                   which, icu)
          ->ComputeStatistics("min", Fastest);
      benchmark::RegisterBenchmark((std::string("to_utf8_stored/") + inputs[which] + side).c_str(), ToUtf8Stored,
                                   which, icu)
          ->ComputeStatistics("min", Fastest);
    }
  }
  return true;
}();

}  // namespace
