#include "settings/settings_list.h"

#include "outside/setting_store.h"
#include "outside/string_catalog.h"

namespace vq::settings {
namespace {

// The longest text that reads back from a 1000-byte buffer with its NUL.
constexpr std::size_t kMaxTextLength = 499;

// Leading backslashes are dropped; a key of nothing but backslashes becomes empty, which
// QualifiedName shows as a bare name.
TextView KeyName(const Setting& setting) {
  TextView key = setting.key;
  while (!key.empty() && key.front() == u'\\') key.remove_prefix(1);
  return key;
}

// Accepts decimal digits only: a sign, a space or an empty text is refused. Twenty digits are
// enough for the largest 64-bit number, so longer input is refused even when it is padded with
// zeros. On false, `value` may hold a partial number.
bool ParseNumber(TextView text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
    const auto digit = static_cast<std::uint64_t>(c - u'0');
    // Tested before multiplying, so that the sum below cannot wrap. With max 4294967295 and value
    // 429496729, the digit 5 passes, since (max - 5) / 10 is 429496729; the digit 6 gives
    // 429496728 and is refused. `max` must be at least 9, or the subtraction itself would wrap.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

bool IsOneOf(TextView text, std::initializer_list<TextView> words) {
  for (TextView word : words)
    if (EqualsNoCase(text, word)) return true;
  return false;
}

Text JoinQuoted(std::span<const TextView> items) {
  Text out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += i + 1 == items.size() ? u" or " : u", ";
    out += u"\"" + Text(items[i]) + u"\"";
  }
  return out;
}

// The text to store for a text setting, or empty optional with a message.
std::optional<Text> CheckText(const Setting& setting, TextView value, Text& error) {
  const Text name = QualifiedName(setting);
  // Counted in UTF-16 units of two bytes: 499 and the NUL fill the 1000 bytes exactly.
  if (value.size() > kMaxTextLength) {
    error = name + u" takes at most " + ToText(kMaxTextLength) + u" characters";
    return std::nullopt;
  }
  if (value.find(u'\0') != TextView::npos) {
    error = name + u" cannot hold a NUL character";
    return std::nullopt;
  }
  switch (setting.rule) {
    case TextRule::Any:
      return Text(value);
    case TextRule::Choice:
      for (TextView choice : setting.choices)
        if (EqualsNoCase(value, choice)) return Text(choice);
      error = name + u" takes " + JoinQuoted(setting.choices);
      return std::nullopt;
    case TextRule::Language: {
      const auto languages = CatalogLanguages();
      if (languages.empty()) return Text(value);  // nothing to check against
      std::vector<TextView> names;
      for (const auto& language : languages) {
        // Name and code both lead to the name, so the code en is stored as English.
        if (EqualsNoCase(value, language.name) || EqualsNoCase(value, language.code)) return language.name;
        names.push_back(language.name);
      }
      error = name + u" takes a language the catalog offers: " + JoinQuoted(names);
      return std::nullopt;
    }
    case TextRule::WebAddressOrEmpty:
      // Empty text is accepted here without the address check; any other value falls through to
      // it.
      if (value.empty()) return Text();
      [[fallthrough]];
    case TextRule::WebAddress:
    case TextRule::ServiceAddress:
      if (IsWebAddress(value, setting.rule == TextRule::ServiceAddress)) return Text(value);
      error = name + (setting.rule == TextRule::ServiceAddress
                          ? u" takes an http:// or https:// address with a host and no query, such as "
                            u"\"http://127.0.0.1:8660/\""
                          : u" takes an http:// or https:// address with a host");
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<const Setting*>& AllSettings() {
  static const std::vector<const Setting*> all = {
      &kSeparate,     &kNeedUpdateCount, &kNeedUpdateBetaCount, &kVelquistUrl, &kNeedUpdateTime,
      &kIsFirst,      &kIsShowBeta,      &kUserFlagId,          &kServiceUrl,  &kDownloadSiteUrl,
      &kIsExit,       &kCheckUpdate,     &kLanguag,             &kFirstRun,    &kDetectorIsShowBeta,
      &kAutoVelquist, &kUpdateVersion,
  };
  return all;
}

Text QualifiedName(const Setting& setting) {
  const TextView key = KeyName(setting);
  return key.empty() ? Text(setting.name) : Text(key) + u"\\" + Text(setting.name);
}

// A qualified match returns at once, while bare matches are only counted until the list ends,
// because a second key may hold the same name: IsShowBeta matches twice and is refused with both
// qualified names, NeedUpdateCount matches once and is returned.
const Setting* FindSetting(TextView name, Text& error) {
  const Setting* found = nullptr;
  int bareMatches = 0;
  Text slashed(name);
  for (auto& c : slashed)
    if (c == u'/') c = u'\\';
  for (const Setting* setting : AllSettings()) {
    if (EqualsNoCase(slashed, QualifiedName(*setting))) return setting;
    if (EqualsNoCase(name, setting->name)) {
      found = setting;
      ++bareMatches;
    }
  }
  if (bareMatches == 1) return found;
  if (bareMatches > 1) {
    error = u"\"" + Text(name) + u"\" is in more than one key; name it with its key:";
    for (const Setting* setting : AllSettings())
      if (EqualsNoCase(name, setting->name)) error += u" \"" + QualifiedName(*setting) + u"\"";
  } else {
    error = u"there is no setting \"" + Text(name) + u"\"; \"velquist settings\" lists them";
  }
  return nullptr;
}

TextView TypeName(ValueType type) {
  switch (type) {
    case ValueType::Number32: return u"32-bit";
    case ValueType::Number64: return u"64-bit";
    case ValueType::Text: return u"text";
    case ValueType::Presence: return u"presence";
  }
  return u"";
}

SettingState DescribeSetting(const Setting& setting) {
  SettingState state;
  state.stored = IsPresent(setting);
  switch (setting.type) {
    case ValueType::Number32: {
      const auto value = ReadNumber32(setting);
      state.value = ToText(static_cast<long long>(value.value_or(static_cast<std::uint32_t>(setting.defaultNumber))));
      break;
    }
    case ValueType::Number64: {
      const auto value = ReadNumber64(setting).value_or(setting.defaultNumber);
      // ToText takes a signed number; this one may be larger.
      Text digits;
      std::uint64_t rest = value;
      do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + rest % 10));
        rest /= 10;
      } while (rest);
      state.value = digits;
      break;
    }
    case ValueType::Text:
      if (auto text = ReadText(setting)) {
        state.value = std::move(*text);
      } else if (state.stored) {
        StoreKeyUse key(setting.key, setting.createEx);
        std::uint32_t size = 0;
        QueryValue(key.get(), setting.name, 0, nullptr, nullptr, &size);
        state.unreadable = true;
        state.value = u"unreadable: " + ToText(static_cast<long long>(size)) + u" bytes, more than the " +
                      ToText(static_cast<long long>(setting.bufferBytes)) + u" it is read with";
      } else {
        state.value = Text(setting.defaultText);
      }
      break;
    case ValueType::Presence:
      state.value = state.stored ? u"present" : u"absent";
      break;
  }
  return state;
}

bool ChangeSetting(const Setting& setting, TextView value, Text& error) {
  const Text name = QualifiedName(setting);
  bool written = false;
  switch (setting.type) {
    case ValueType::Number32:
    case ValueType::Number64: {
      const bool wide = setting.type == ValueType::Number64;
      const std::uint64_t max = wide ? ~0ull : 0xFFFFFFFFull;
      std::uint64_t number = 0;
      if (!ParseNumber(value, max, number)) {
        error = name + u" takes a whole number from 0 to " + (wide ? Text(u"18446744073709551615") : Text(u"4294967295"));
        return false;
      }
      written = wide ? WriteNumber64(setting, number) : WriteNumber32(setting, static_cast<std::uint32_t>(number));
      break;
    }
    case ValueType::Presence:
      if (IsOneOf(value, {u"on", u"yes", u"true", u"1", u"present"})) {
        written = WritePresence(setting);
      } else if (IsOneOf(value, {u"off", u"no", u"false", u"0", u"absent"})) {
        Remove(setting);
        // Success is judged by looking again, so turning off a value that was already absent
        // succeeds.
        written = !IsPresent(setting);
      } else {
        error = name + u" takes \"on\" (present) or \"off\" (absent)";
        return false;
      }
      break;
    case ValueType::Text: {
      const auto text = CheckText(setting, value, error);
      if (!text) return false;
      written = WriteText(setting, *text);
      break;
    }
  }
  if (!written) error = u"the setting store did not take " + name;
  return written;
}

bool ResetSetting(const Setting& setting) {
  Remove(setting);
  return !IsPresent(setting);
}

}  // namespace vq::settings
