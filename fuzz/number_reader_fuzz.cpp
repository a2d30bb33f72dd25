// Fuzz target: ReadNumber on any text. It never rejects a text; error 6 is its only failure.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contract/errors.h"
#include "core/number_reader.h"

namespace {

void Check(bool ok, const char* what, std::string_view text) {
  if (!ok) {
    std::fprintf(stderr, "ReadNumber(\"%.*s\"): %s\n", static_cast<int>(text.size()), text.data(), what);
    std::abort();
  }
}

// The value, or the error code as a negative number's stand-in.
struct Outcome {
  bool failed = false;
  float value = 0;
};

Outcome Read(std::string_view text) {
  Outcome o;
  try {
    o.value = ReadNumber(text);
  } catch (const RunError& e) {
    Check(e.code == 6, "raised an error other than 6", text);
    o.failed = true;
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Outcome o = Read(text);
  Check(o.failed || (o.value == o.value && o.value - o.value == 0), "value not finite", text);

  // The digit positions: the text less its sign and point, with the "0" put in front of a
  // leading point. 39 or more always overflow the powers of ten.
  std::string_view body = text;
  if (!body.empty() && body[0] == '-') body.remove_prefix(1);
  size_t positions = body.size() + (!body.empty() && body[0] == '.') - (body.find('.') != std::string_view::npos);
  if (positions >= 39) Check(o.failed, "39 digit positions did not overflow", text);

  // A leading minus only negates: the rest reads the same, errors included.
  if (text.empty() || text[0] != '-') {
    std::string neg = "-" + std::string(text);
    Outcome n = Read(neg);
    Check(n.failed == o.failed, "minus sign changed the outcome", text);
    if (!o.failed)
      Check(n.value == -o.value && std::signbit(n.value) != std::signbit(o.value), "minus sign did not negate", text);
  }

  // Whole numerals up to 3355443 read exactly.
  if (!text.empty() && text.size() <= 7 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    long v = std::strtol(std::string(text).c_str(), nullptr, 10);
    if (v <= 3355443) Check(!o.failed && o.value == static_cast<float>(v), "whole numeral not exact", text);
  }
  return 0;
}
