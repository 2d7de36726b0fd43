// The settings as a person sees and changes them (the "velquist settings" command): every
// stored value with its current state, and changes that are checked before anything is written.
#pragma once

#include <vector>

#include "settings/settings_keys.h"

namespace vq::settings {

// Every value of the store, in the order of their keys.
const std::vector<const Setting*>& AllSettings();

// "Velquist\NeedUpdateCount"; a value at the top is its bare name.
Text QualifiedName(const Setting& setting);

// A setting by its qualified name ('\' or '/' between key and value name) or by its bare
// value name when only one key has it; names are matched without regard to case. Null with a
// message when there is none or the bare name is ambiguous.
const Setting* FindSetting(TextView name, Text& error);

struct SettingState {
  bool stored = false;      // false: missing, the default applies
  bool unreadable = false;  // stored, but too long for the buffer it is read into (the default applies)
  Text value;               // the stored value, or the default, as text; for an unreadable one, why
};

SettingState DescribeSetting(const Setting& setting);

// "32-bit", "64-bit", "text", "presence".
TextView TypeName(ValueType type);

// Checks `value` for the setting and stores it. A refused value writes nothing and leaves a
// message in `error`. Numbers are decimal; presence values take on/off (also yes/no, true/false,
// 1/0, present/absent); choices and language names are matched without regard to case and
// stored as listed.
bool ChangeSetting(const Setting& setting, TextView value, Text& error);

// Removes the stored value, so that the default applies again. True when none is left.
bool ResetSetting(const Setting& setting);

}  // namespace vq::settings
