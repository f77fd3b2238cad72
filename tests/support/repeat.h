#pragma once
// Long texts for the keyword tests: `piece` written `times` times.
#include <cstddef>
#include <string>

namespace mirel_test {

inline std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace mirel_test
