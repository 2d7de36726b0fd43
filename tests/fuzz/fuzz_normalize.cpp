// Any program texts, with any rule file, through NormalizeProgram: the result depends only on
// its input (nothing of one program stays in the process-wide normaliser for the next), and it
// never grows past what the rule's replacements can make of the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/utf.h"
#include "fuzz_sandbox.h"
#include "matching/ini_file.h"
#include "matching/normalize_program.h"
#include "matching/rule_file.h"

namespace {

using vq::Text;

// The input: a rule file, a NUL, then the four texts separated by tabs.
vq::InputBlock Texts(std::string_view bytes) {
  Text fields[4];
  std::size_t field = 0;
  for (const char16_t c : vq::Utf8ToUtf16(bytes)) {
    if (c == u'\t' && field < 3) {
      ++field;
    } else {
      fields[field] += c;
    }
  }
  return {fields[0], fields[1], fields[2], fields[3]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = bytes.find('\0');
  const std::string_view ruleBytes = nul == std::string_view::npos ? std::string_view() : bytes.substr(0, nul);
  const vq::InputBlock input = Texts(nul == std::string_view::npos ? bytes : bytes.substr(nul + 1));
  const vq::RuleSet rules = vq::ReadRuleSet(vq::IniFile::Parse(ruleBytes));
  const vq::RuleSection* rule = rules.size() > 0 ? &rules.sections()[0] : nullptr;

  const vq::NormalizedProgram first = vq::NormalizeProgram(input, rule);
  // Another program in between, with the texts the other way round and no rule.
  vq::NormalizeProgram(vq::InputBlock{input.productVersion, input.fileVersion, input.displayVersion, input.displayName},
                       nullptr);
  const vq::NormalizedProgram again = vq::NormalizeProgram(input, rule);
  if (first.name != again.name || first.version != again.version) vq::fuzz::Fail("the result depends on the program before");

  const std::size_t texts = input.displayName.size() + input.displayVersion.size() + input.fileVersion.size() +
                            input.productVersion.size();
  // A rule may put a value of up to 259 characters in place of every character of the name.
  if (first.name.size() > 260 * (input.displayName.size() + 1) + 1024) vq::fuzz::Fail("the name grew without bound");
  if (first.version.size() > 12 * (texts + 1) + 1024) vq::fuzz::Fail("the version grew without bound");
  return 0;
}
