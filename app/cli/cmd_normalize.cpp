// velquist normalize: the normalised name and version of programs given on standard input.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "base/utf.h"
#include "command.h"
#include "matching/find_rule.h"
#include "matching/normalize_program.h"
#include "matching/rule_file.h"

namespace vq::cli {
namespace {

// Standard input is read whole, converted to UTF-16 and split into lines, and each line becomes an
// input block of four texts. The rule found for the block, if any, steers the normalisation, and
// the result is appended to one output buffer written at the end. With explain on, a trace
// callback also collects the name after the steps, and the report shows them beside the original
// input.
struct NormalizeOptions {
  std::string rules;
  bool explain = false;
};

std::string ReadStandardInput() {
#ifdef _WIN32
  // Binary mode stops Windows from translating line ends or taking Ctrl-Z as the end of input; the
  // line loop strips '\r' itself.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::string data;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) data.append(buffer, n);
  return data;
}

// DisplayName, DisplayVersion, FileVersion, ProductVersion; missing trailing fields are empty.
InputBlock ParseLine(TextView line) {
  Text fields[4];
  std::size_t start = 0;
  // start may equal the line's size: "App\t" gives "App", then an empty second field from start 4.
  // A fifth field and what follows it are ignored.
  for (int k = 0; k < 4 && start <= line.size(); ++k) {
    const std::size_t tab = line.find(u'\t', start);
    fields[k] = Text(line.substr(start, tab == TextView::npos ? TextView::npos : tab - start));
    if (tab == TextView::npos) break;
    start = tab + 1;
  }
  return InputBlock{std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3])};
}

void AppendUtf8(std::string& out, TextView text) { out += Utf16ToUtf8(text); }

void Explain(std::string& out, const InputBlock& input, const RuleSection* rule, const NormalizedProgram& result,
             const std::vector<std::pair<std::string, Text>>& steps) {
  out += "program: ";
  AppendUtf8(out, input.displayName);
  for (const Text* t : {&input.displayVersion, &input.fileVersion, &input.productVersion}) {
    out += " | ";
    AppendUtf8(out, *t);
  }
  out += "\n  rule: ";
  if (rule) {
    out += "[";
    AppendUtf8(out, rule->sectionName);
    out += "]\n";
  } else {
    out += "none\n";
  }
  for (const auto& [step, name] : steps) {
    out += "  " + step + ": \"";
    AppendUtf8(out, name);
    out += "\"\n";
  }
  out += "  result: \"";
  AppendUtf8(out, result.name);
  out += "\" \"";
  AppendUtf8(out, result.version);
  out += "\"\n";
}

int RunNormalize(const NormalizeOptions& options) {
  // Stays empty when no rule file is given, so the lookup runs against no rules.
  RuleSet rules;
  if (!options.rules.empty()) {
    auto read = ReadRuleFile(std::filesystem::u8path(options.rules));
    if (!read) {
      std::fprintf(stderr, "velquist normalize: cannot read the rule file \"%s\"\n", options.rules.c_str());
      return kExitFailure;
    }
    rules = std::move(*read);
  }

  std::string bytes = ReadStandardInput();
  // A UTF-8 byte order mark would otherwise become part of the first program's name.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  const Text text = Utf8ToUtf16(bytes);

  std::string out;
  out.reserve(bytes.size());
  std::vector<std::pair<std::string, Text>> steps;
  // Captures steps by reference, so the vector must outlive it and is cleared for each line rather
  // than replaced.
  const NormalizeTrace trace = [&](std::string_view step, const Text& name) { steps.emplace_back(step, name); };

  // A last line without '\n' is still handled, and a final '\n' adds no extra line: "a\nb" and
  // "a\nb\n" both give two. Blank lines are processed too, so plain output keeps one line per
  // input line.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(u'\n', start);
    if (end == npos) end = text.size();
    TextView line = TextView(text).substr(start, end - start);
    if (line.ends_with(u'\r')) line.remove_suffix(1);
    start = end + 1;

    InputBlock input = ParseLine(line);
    // NormalizeProgram receives the block through a mutable pointer, so the explanation works from
    // a copy made beforehand; without explain the copy is skipped.
    const InputBlock original = options.explain ? input : InputBlock{};
    const RuleSection* rule =
        FindRule(rules, input.displayName, input.displayVersion, input.fileVersion, input.productVersion);
    NormalizedProgram result;
    steps.clear();
    NormalizeProgram(&input, rule, &result, options.explain ? &trace : nullptr);

    if (options.explain) {
      Explain(out, original, rule, result, steps);
    } else {
      AppendUtf8(out, result.name);
      out += '\t';
      AppendUtf8(out, result.version);
      out += '\n';
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // A failed flush, as on a full disk, becomes a failure exit code.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

const CommandRegistration kRegistration{Command{[](CLI::App& app) -> std::function<int()> {
  auto options = std::make_shared<NormalizeOptions>();
  CLI::App* sub = app.add_subcommand(
      "normalize",
      "Reads lines of tab-separated DisplayName, DisplayVersion, FileVersion and ProductVersion (UTF-8) "
      "from standard input and prints the normalised name and version of each, tab-separated.");
  sub->add_option("--rules", options->rules, "Rule file whose rules apply (default: none)")->type_name("FILE");
  sub->add_flag("--explain", options->explain,
                "Show the rule that applied and the name after every step that changed it");
  return [options] { return RunNormalize(*options); };
}}};

}  // namespace
}  // namespace vq::cli
