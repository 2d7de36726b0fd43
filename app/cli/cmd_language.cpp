// velquist language [NAME]: the languages of the user interface, and the choice among them.
#include <CLI/CLI.hpp>

#include <iostream>

#include "base/utf.h"
#include "command.h"
#include "outside/setting_store.h"
#include "outside/string_catalog.h"
#include "platform/platform.h"
#include "settings/settings_keys.h"

namespace vq::cli {
namespace {

// Returns the exit code as well as printing, so both callers can end with it directly.
int NoLanguages() {
  std::cerr << "velquist language: no language files were found";
  // The folder is named only when the platform provides paths; without them the message ends
  // early.
  if (AppPaths* paths = CurrentPlatform().paths) std::cerr << " in " << (paths->ResourceFolder() / "lang").string();
  std::cerr << '\n';
  return kExitFailure;
}

int List() {
  const auto languages = CatalogLanguages();
  if (languages.empty()) return NoLanguages();
  // Languages are compared with this by name, not by code, to place the star; if none matches, no
  // line is starred.
  const Text current = CurrentLanguage();
  for (const auto& language : languages)
    std::cout << (language.name == current ? "* " : "  ") << Utf16ToUtf8(language.name) << " ("
              << Utf16ToUtf8(language.code) << ")\n";
  return kExitOk;
}

}  // namespace

// Takes a name or a code in either case, so "DE" finds the language whose code is "de". The first
// match in catalog order decides, and the stored value is the catalog's own spelling of the name,
// not what was typed.
int ChooseLanguage(const std::string& wanted) {
  const auto languages = CatalogLanguages();
  if (languages.empty()) return NoLanguages();
  const Text name = Utf8ToUtf16(wanted);
  for (const auto& language : languages) {
    if (!EqualsNoCase(name, language.name) && !EqualsNoCase(name, language.code)) continue;
    // The catalog's choice, and the settings page's record of it.
    if (SetLanguage(language.name, store::kCurrentUser, u"\\") != store::kSuccess ||
        !settings::WriteText(settings::kLanguag, language.name)) {
      // Reached when either write fails. The settings record is tried only after the catalog has
      // taken the choice.
      std::cerr << "velquist language: the setting store did not take the choice\n";
      return kExitFailure;
    }
    std::cout << "Language: " << Utf16ToUtf8(language.name) << '\n';
    return kExitOk;
  }
  // An unknown language is a usage error, unlike a missing catalog, and the offered names and
  // codes are listed to choose from.
  std::cerr << "velquist language: there is no language \"" << wanted << "\"; offered:";
  for (const auto& language : languages)
    std::cerr << ' ' << Utf16ToUtf8(language.name) << " (" << Utf16ToUtf8(language.code) << ')';
  std::cerr << '\n';
  return kExitUsage;
}

namespace {

std::function<int()> Attach(CLI::App& app) {
  auto* command = app.add_subcommand("language", "List the languages of the user interface, or choose one");
  // Shared because the parser fills it after this function has returned and the command reads it
  // later still.
  auto name = std::make_shared<std::string>();
  command->add_option("name", *name, "A language by its name or code, such as Deutsch or de");
  // Without an argument the name stays empty, which selects the list.
  return [name] { return name->empty() ? List() : ChooseLanguage(*name); };
}

const CommandRegistration registration{Command{Attach}};

}  // namespace
}  // namespace vq::cli
