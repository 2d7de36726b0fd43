// velquist compare: the order of two version texts.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "command.h"
#include "matching/compare_versions.h"
#include "platform/codepage.h"

namespace vq::cli {
namespace {

struct CompareOptions {
  std::string a;
  std::string b;
  int count = -1;
};

const CommandRegistration kRegistration{Command{[](CLI::App& app) -> std::function<int()> {
  auto options = std::make_shared<CompareOptions>();
  CLI::App* sub = app.add_subcommand("compare", "Prints 1 when version A is higher than B, -1 when lower, 0 when equal.");
  sub->add_option("A", options->a, "First version, e.g. \"2.0 RC1\"")->required();
  sub->add_option("B", options->b, "Second version")->required();
  sub->add_option("--count", options->count, "Key elements compared: 4 components, kind, tag number (-1: all six)")
      ->check(CLI::Range(-1, 6));
  return [options] {
    // The command line arrives in the narrow code page of the platform.
    std::printf("%d\n", CompareVersions(FromNarrow(options->a), FromNarrow(options->b), options->count));
    return kExitOk;
  };
}}};

}  // namespace
}  // namespace vq::cli
