// velquist settings [set NAME VALUE | reset NAME]: the stored settings with their defaults.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "base/utf.h"
#include "command.h"
#include "output_text.h"
#include "settings/settings_list.h"

namespace vq::cli {
namespace {

using settings::Setting;

// "2024-01-31 12:00:00 UTC" for a count of seconds since 1970.
std::string UtcTime(std::uint64_t seconds) {
  using namespace std::chrono;
  // An empty result tells ValueText to leave the date out. The limit is the last second of the
  // year 9999, so the cast to a signed count cannot overflow and the year keeps to four digits.
  if (seconds > 253402300799ull) return {};  // after the year 9999
  const sys_seconds time{std::chrono::seconds{static_cast<long long>(seconds)}};
  // Rounding down to whole days splits the count into a date and a time of day: 86461 gives day 1,
  // 1970-01-02, and the 61 seconds left over give 00:01:01.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

// Used for the table and for the line after a change, so a setting reads the same in both. The
// order matters: an unreadable value leaves first, because the steps below treat the text as a
// proper value of the setting's type.
std::string ValueText(const Setting& setting, const settings::SettingState& state) {
  // Stored texts come from outside (service answers, a hand-edited store): never raw to a terminal.
  if (state.unreadable) return "(" + TerminalText(Utf16ToUtf8(state.value)) + ")";
  std::string text = TerminalText(Utf16ToUtf8(state.value));
  // The quotes go on after the escaping and let a stored empty text show as "" and not as nothing.
  if (setting.type == settings::ValueType::Text) text = "\"" + text + "\"";
  // A missing text without a default is told by its meaning alone.
  if (!state.stored && state.value.empty() && !setting.whenMissing.empty())
    return "(" + Utf16ToUtf8(setting.whenMissing) + ")";
  // The setting is recognised by its address, so this works only with pointers to the catalog's
  // own object, not to copies. stoull throws on text that does not begin with a number, which is
  // why unreadable values must have returned already. A stored 0 gets no date.
  if (&setting == &settings::kNeedUpdateTime && state.stored && state.value != u"0")
    if (const std::string time = UtcTime(std::stoull(text)); !time.empty()) text += " (" + time + ")";
  // A default that has a value shows both the value and its meaning: a default 5 reads as 5
  // followed by the meaning in brackets.
  if (!state.stored && !setting.whenMissing.empty()) text += " (" + Utf16ToUtf8(setting.whenMissing) + ")";
  return text;
}

// Collects every row before printing, since the column widths depend on the longest entry. Each
// setting is marked as stored or default, so the table also shows what a reset would affect.
int List() {
  struct Row {
    std::string name, type, state, value;
  };
  // The headings are an ordinary first row, so they count towards the widths and are padded like
  // the rest.
  std::vector<Row> rows{{"NAME", "TYPE", "STATE", "VALUE"}};
  for (const Setting* setting : settings::AllSettings()) {
    const auto state = settings::DescribeSetting(*setting);
    rows.push_back({Utf16ToUtf8(settings::QualifiedName(*setting)), Utf16ToUtf8(settings::TypeName(setting->type)),
                    state.stored ? "stored" : "default", ValueText(*setting, state)});
  }
  std::size_t nameWidth = 0, typeWidth = 0, stateWidth = 0;
  for (const auto& row : rows) {
    nameWidth = std::max(nameWidth, row.name.size());
    typeWidth = std::max(typeWidth, row.type.size());
    stateWidth = std::max(stateWidth, row.state.size());
  }
  for (const auto& row : rows) {
    // Each column is padded to its widest entry plus two spaces: with a width of 20, "NAME" gets
    // 18. The unsigned subtraction cannot wrap, because the width is the maximum over these same
    // rows. The value comes last and needs no padding.
    std::cout << row.name << std::string(nameWidth - row.name.size() + 2, ' ') << row.type
              << std::string(typeWidth - row.type.size() + 2, ' ') << row.state
              << std::string(stateWidth - row.state.size() + 2, ' ') << row.value << '\n';
  }
  return kExitOk;
}

// Prints the reason itself when the name matches no setting, so Set and Reset only have to turn
// null into kExitUsage.
const Setting* Find(const std::string& name) {
  Text error;
  const Setting* setting = settings::FindSetting(Utf8ToUtf16(name), error);
  if (!setting) std::cerr << "velquist settings: " << Utf16ToUtf8(error) << '\n';
  return setting;
}

int Set(const std::string& name, const std::string& value) {
  const Setting* setting = Find(name);
  if (!setting) return kExitUsage;
  // One choice, two records: the catalog's and "Languag"; never one without the other.
  if (setting->key == settings::kLanguag.key && setting->name == settings::kLanguag.name) return ChooseLanguage(value);
  Text error;
  if (!settings::ChangeSetting(*setting, Utf8ToUtf16(value), error)) {
    std::cerr << "velquist settings: " << Utf16ToUtf8(error) << "; nothing was changed\n";
    // The exit code hangs on how the message begins: a store that failed is a failure, anything
    // else a bad value. Rewording that message in the settings code would change the exit code
    // here.
    return error.starts_with(u"the setting store") ? kExitFailure : kExitUsage;
  }
  // Reads the setting again, so the line shows what is in force now and not merely what was typed.
  const auto state = settings::DescribeSetting(*setting);
  std::cout << Utf16ToUtf8(settings::QualifiedName(*setting)) << " = " << ValueText(*setting, state) << '\n';
  return kExitOk;
}

int Reset(const std::string& name) {
  const Setting* setting = Find(name);
  if (!setting) return kExitUsage;
  if (!settings::ResetSetting(*setting)) {
    std::cerr << "velquist settings: the setting store did not remove "
              << Utf16ToUtf8(settings::QualifiedName(*setting)) << '\n';
    return kExitFailure;
  }
  const auto state = settings::DescribeSetting(*setting);
  std::cout << Utf16ToUtf8(settings::QualifiedName(*setting)) << " = " << ValueText(*setting, state) << '\n';
  return kExitOk;
}

std::function<int()> Attach(CLI::App& app) {
  auto* command = app.add_subcommand("settings", "List the stored settings, or change or reset one");
  // None or one: a bare "velquist settings" is valid and ends in List.
  command->require_subcommand(0, 1);
  command->footer(
      "NAME is a setting as listed, such as Velquist\\ServiceUrl or Velquist/ServiceUrl, or its bare name when "
      "that is unique. Reset removes the stored value, so that its default applies again.\n");
  struct Arguments {
    std::string name, value;
  };
  // The parser writes into these strings after Attach has returned, so they live on the heap and
  // the returned function shares them. Both subcommands can bind the same name because at most one
  // of them is parsed.
  auto args = std::make_shared<Arguments>();
  auto* set = command->add_subcommand("set", "Store one setting (checked first; a bad value changes nothing)");
  set->add_option("name", args->name, "The setting")->required();
  set->add_option("value", args->value, "Its new value")->required();
  auto* reset = command->add_subcommand("reset", "Remove one stored setting, back to its default");
  reset->add_option("name", args->name, "The setting")->required();
  // Copies the shared arguments and the plain pointers to the subcommands. The app owns those, so
  // it must outlive this function.
  return [=] {
    if (set->parsed()) return Set(args->name, args->value);
    if (reset->parsed()) return Reset(args->name);
    return List();
  };
}

const CommandRegistration registration{Command{Attach}};

}  // namespace
}  // namespace vq::cli
