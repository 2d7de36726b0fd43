// The string catalog: every user-visible text by a numeric id, in the chosen language.
//
// Each language is one UTF-8 file "<code>.lang" in the program's resource folder "lang"
// (CurrentPlatform().paths->ResourceFolder() / "lang"): lines "id=text", a line
// "language=<name>" naming the language as it is listed, '#' or ';' starting a comment line.
// In a text "%1", "%2" and "%3" mark the places of the insertions and "\n", "\t", "\\" stand
// for a line break, a tab and a backslash. The chosen language persists in the configuration
// store, as the text value "Language" of the key that SetLanguage is given.
//
// All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace vq {

struct CatalogLanguage {
  Text code;  // the file name without ".lang": "en", "de", "zh-CN"
  Text name;  // as listed and stored: "English", "Deutsch", "简体中文"
  std::vector<std::pair<Text, Text>> texts;  // (id, text) in file order, first of each id only
};

// One language file; nullopt when it names no language.
std::optional<CatalogLanguage> ParseLanguageFile(std::string_view bytes, Text code);

// The text of `id` with the insertions in place of "%1", "%2", "%3" (placed in one pass: an
// insertion is never searched for placeholders). With all three insertions empty the text comes
// back unchanged. An id the language lacks falls back to English, and then to the id itself.
// The result stays valid until the next GetText on the same thread.
const char16_t* GetText(TextView id, TextView insertion1 = {}, TextView insertion2 = {}, TextView insertion3 = {});

// The names of the offered languages joined by `separator`; valid until the next call on the
// same thread.
const char16_t* GetLanguageList(TextView separator);
// One more than the number of languages offered.
int GetLanguageCount();
// Chooses a listed language (the name matched without regard to case) and stores the choice
// under `subkey` of the store (the system passes HKEY_CURRENT_USER and "\\"). 0 on success;
// an unknown name changes nothing.
std::int32_t SetLanguage(TextView name, std::uint32_t root, TextView subkey);

// The chosen language's name; empty when no language is offered.
Text CurrentLanguage();
// The languages offered, in list order.
std::vector<CatalogLanguage> CatalogLanguages();

// Reads the languages of `folder` and chooses the one stored at the store's top (English when
// none is stored or it is not offered). Without this call the catalog loads the resource
// folder's "lang" at its first use. False when the folder holds no language.
bool LoadCatalog(const std::filesystem::path& folder);
// Forgets the loaded languages; the next use loads the resource folder again.
void UnloadCatalog();

// The insertion rule of GetText, on any text.
Text ExpandInsertions(TextView text, TextView insertion1, TextView insertion2, TextView insertion3);

namespace catalog {
constexpr char16_t kLanguageValue[] = u"Language";  // the stored choice
constexpr char16_t kDefaultLanguageCode[] = u"en";
}  // namespace catalog

}  // namespace vq
