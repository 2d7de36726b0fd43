// velquist machines [--json]: the Wine prefixes found at their usual places, each with its kind,
// Windows version, bitness and number of programs, or why it cannot be read. Linux only: on
// Windows the machine is the one the program runs on.
#ifndef _WIN32
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "base/utf.h"
#include "command.h"
#include "machine_choice.h"
#include "machine_texts.h"
#include "output_text.h"
#include "platform/platform.h"
#include "shell/machine_list.h"

namespace vq::cli {
namespace {

std::vector<MachineFacts> DescribeAll() {
  // Without platform paths the data folder is passed on as an empty path instead of being asked
  // for.
  const std::filesystem::path data = CurrentPlatform().paths ? UserDataFolder() : std::filesystem::path();
  std::vector<MachineFacts> all;
  for (const MachineLocation& where : AllMachines()) all.push_back(DescribeMachine(where, data));
  return all;
}

// The title is added in brackets only when there is one.
std::string KindText(const MachineLocation& where) {
  std::string kind = MachineKindName(where.kind);
  if (!where.title.empty()) kind += " (" + where.title + ")";
  return kind;
}

// A problem replaces the Windows details entirely. Otherwise the two parts are joined with a space
// only when both exist: "Windows 10" and "64-bit" give "Windows 10 64-bit", a bitness alone stands
// without a leading space, and neither gives "?".
std::string WindowsText(const MachineFacts& m) {
  if (!m.problem.empty()) return Fill(texts::kMachineBroken, m.problem);
  std::string text = Utf16ToUtf8(m.windows);
  if (!m.bitness.empty()) text += (text.empty() ? "" : " ") + Utf16ToUtf8(m.bitness);
  return text.empty() ? "?" : text;
}

void PrintText(const std::vector<MachineFacts>& all) {
  if (all.empty()) {
    std::cout << texts::kMachinesNone << "\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header;
  // The heading is one text split at each bar. It must yield at least the five columns the rows
  // below have, since the widths are sized by the heading and indexed by each row's cells.
  std::istringstream columns(texts::kMachinesColumns);
  for (std::string column; std::getline(columns, column, '|');) header.push_back(column);
  rows.push_back(header);
  int broken = 0;
  for (const MachineFacts& m : all) {
    // Adds 1 for each machine with a problem; the closing line uses the count.
    broken += !m.problem.empty();
    // A negative program count means unknown and shows as a dash. The texts pass through
    // TerminalText here, before the widths are taken, so what is measured is what gets printed.
    rows.push_back({TerminalText(m.where.name), TerminalText(KindText(m.where)), TerminalText(WindowsText(m)),
                    m.programs < 0 ? "-" : std::to_string(m.programs), TerminalText(m.where.prefix.string())});
  }
  std::vector<std::size_t> width(header.size(), 0);
  // Width is counted in UTF-16 units, not UTF-8 bytes: "é" takes two bytes but one column, and
  // counting bytes would shift the cells after it.
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], Utf8ToUtf16(row[i]).size());
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Fills up to the column's width plus a gap of two: a cell of 4 in a column of 10 gets 8
      // spaces. The last column gets none, so lines do not end in blanks.
      if (i + 1 < row.size()) line += std::string(width[i] - Utf8ToUtf16(row[i]).size() + 2, ' ');
    }
    std::cout << line << "\n";
  }
  // Broken machines are part of this total; the wording for one machine is used only when it is
  // not broken.
  const std::string count = std::to_string(all.size());
  if (broken > 0)
    std::cout << Fill(texts::kMachinesCount, count, std::to_string(broken)) << "\n";
  else
    std::cout << (all.size() == 1 ? std::string(texts::kMachinesCountOne) : Fill(texts::kMachinesCountWhole, count))
              << "\n";
}

// Keeps apart what the table merges: the problem has its own field beside the Windows details, and
// an unknown program count is null, not a dash.
void PrintJson(const std::vector<MachineFacts>& all) {
  std::cout << "[";
  bool first = true;
  for (const MachineFacts& m : all) {
    std::cout << (first ? "\n" : ",\n") << "  {";
    first = false;
    std::cout << "\"name\": " << JsonString(m.where.name) << ", \"kind\": " << JsonString(MachineKindName(m.where.kind))
              << ", \"title\": " << JsonString(m.where.title) << ", \"path\": " << JsonString(m.where.prefix.string())
              << ", \"broken\": " << (m.problem.empty() ? "false" : "true")
              << ", \"problem\": " << JsonString(m.problem) << ", \"windows\": " << JsonString(Utf16ToUtf8(m.windows))
              << ", \"bitness\": " << JsonString(Utf16ToUtf8(m.bitness))
              << ", \"programs\": " << (m.programs < 0 ? std::string("null") : std::to_string(m.programs))
              << ", \"dataFolder\": " << JsonString(m.dataFolder.string()) << "}";
  }
  std::cout << (all.empty() ? "]\n" : "\n]\n");
}

CommandRegistration registration{Command{[](CLI::App& app) -> std::function<int()> {
  auto json = std::make_shared<bool>(false);
  CLI::App* sub = app.add_subcommand("machines", texts::kMachinesHelp);
  sub->add_flag("--json", *json, texts::kMachinesJsonHelp);
  return [json] {
    // The machines are looked up when the command runs, not while it is being registered, so other
    // commands do not pay for it.
    const std::vector<MachineFacts> all = DescribeAll();
    if (*json)
      PrintJson(all);
    else
      PrintText(all);
    // Finding no machines, or broken ones, is a valid answer and not a failure.
    return kExitOk;
  };
}}};

}  // namespace
}  // namespace vq::cli
#endif
