// Every value the system keeps in the configuration store: its key, name, type and what a
// missing value counts as; the reads and writes of one value; and the operations on the key
// "\\Velquist" that several windows share.
//
// Every read or write is one use of a key (open, create when the open fails, one or two values,
// close). Nothing is cached here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/text.h"
#include "base/url.h"

namespace vq {
namespace settings {

enum class ValueType {
  Number32,  // type 4, 4 bytes
  Number64,  // type 11, 8 bytes
  Text,      // type 1, UTF-16 with its NUL; read into a buffer of `bufferBytes`
  Presence,  // only its existence counts; written as type 4 holding "only show update"
};

// What a text value accepts when a person changes it (the command line); the system's own
// writes are not checked.
enum class TextRule { Any, Choice, Language, WebAddress, WebAddressOrEmpty, ServiceAddress };

struct Setting {
  TextView key;   // from the store's top: "\\Velquist"
  TextView name;  // "NeedUpdateCount"
  ValueType type;
  std::uint64_t defaultNumber = 0;  // what a missing number counts as
  TextView defaultText = {};        // what a missing text counts as
  TextView whenMissing = {};        // what a missing value means, in words
  bool createEx = false;            // the key is opened with CreateKeyEx alone
  std::uint32_t bufferBytes = 1000;
  TextRule rule = TextRule::Any;
  std::span<const TextView> choices = {};
};

inline constexpr TextView kTopKey = u"\\";
inline constexpr TextView kVelquistKey = u"\\Velquist";
inline constexpr TextView kUpdateDetectorKey = u"\\UpdateDetector";
inline constexpr TextView kSettingsKey = u"\\Settings";
inline constexpr TextView kVelQuistKey = u"\\Vel Quist";

inline constexpr TextView kIsExitMinimize = u"minimize";
inline constexpr TextView kIsExitProgram = u"exit program";
inline constexpr TextView kIsExitChoices[] = {kIsExitMinimize, kIsExitProgram};
inline constexpr TextView kCheckUpdateChoices[] = {u"Auto", u"Notify", u"NoSet"};
inline constexpr TextView kFirstRunChoices[] = {u"FirstRun"};
// The data of a presence value: this text with its NUL, 34 bytes, under type 4.
inline constexpr TextView kOnlyShowUpdate = u"only show update";

// Key "\\Velquist": the outcome of the last check and the result view.
inline constexpr Setting kNeedUpdateCount{.key = kVelquistKey, .name = u"NeedUpdateCount", .type = ValueType::Number32};
inline constexpr Setting kNeedUpdateBetaCount{.key = kVelquistKey, .name = u"NeedUpdateBetaCount",
                                             .type = ValueType::Number32};
inline constexpr Setting kVelquistUrl{.key = kVelquistKey, .name = u"VelquistURL", .type = ValueType::Text,
                                      .rule = TextRule::WebAddressOrEmpty};
inline constexpr Setting kNeedUpdateTime{.key = kVelquistKey, .name = u"NeedUpdateTime",
                                         .type = ValueType::Number64, .whenMissing = u"no check yet"};
inline constexpr Setting kIsFirst{.key = kVelquistKey, .name = u"IsFirst", .type = ValueType::Number32,
                                  .defaultNumber = 1, .whenMissing = u"no check has ended"};
inline constexpr Setting kIsShowBeta{.key = kVelquistKey, .name = u"IsShowBeta", .type = ValueType::Presence,
                                     .whenMissing = u"beta versions shown"};
inline constexpr Setting kUserFlagId{.key = kVelquistKey, .name = u"UserFlagId", .type = ValueType::Text,
                                     .whenMissing = u"none yet"};
// Why the last check reached no verdict: the catalog id of the message that says so ("4001170"
// the service could not be reached, "4001171" it answered wrongly); missing when it did.
inline constexpr Setting kCheckProblem{.key = kVelquistKey, .name = u"CheckProblem", .type = ValueType::Text,
                                       .whenMissing = u"the last check reached the update service"};
// The update service's base address (the local reference service unless changed).
inline constexpr Setting kServiceUrl{.key = kVelquistKey, .name = u"ServiceUrl", .type = ValueType::Text,
                                     .defaultText = u"http://127.0.0.1:8660/", .rule = TextRule::ServiceAddress};
// The maker's download site, opened from the tray menu.
inline constexpr Setting kDownloadSiteUrl{.key = kVelquistKey, .name = u"DownloadSiteUrl", .type = ValueType::Text,
                                          .defaultText = u"http://127.0.0.1:8660/download/",
                                          .rule = TextRule::WebAddress};

// Key "\\UpdateDetector": the background detector and the settings dialog.
inline constexpr Setting kIsExit{.key = kUpdateDetectorKey, .name = u"IsExit", .type = ValueType::Text,
                                 .whenMissing = u"closing ends the program", .rule = TextRule::Choice,
                                 .choices = kIsExitChoices};
inline constexpr Setting kCheckUpdate{.key = kUpdateDetectorKey, .name = u"CheckUpdate", .type = ValueType::Text,
                                      .whenMissing = u"no self-update check", .rule = TextRule::Choice,
                                      .choices = kCheckUpdateChoices};
inline constexpr Setting kLanguag{.key = kUpdateDetectorKey, .name = u"Languag", .type = ValueType::Text,
                                  .defaultText = u"English", .rule = TextRule::Language};
inline constexpr Setting kFirstRun{.key = kUpdateDetectorKey, .name = u"FirstRun", .type = ValueType::Text,
                                   .whenMissing = u"first-run set-up not done", .rule = TextRule::Choice,
                                   .choices = kFirstRunChoices};
// Only carried through the settings dialog, which reads it with a 256-byte buffer.
inline constexpr Setting kDetectorIsShowBeta{.key = kUpdateDetectorKey, .name = u"IsShowBeta",
                                             .type = ValueType::Presence, .bufferBytes = 256};

// Key "\\Settings", opened with CreateKeyEx.
inline constexpr Setting kAutoVelquist{.key = kSettingsKey, .name = u"AutoVelquist", .type = ValueType::Number32,
                                       .defaultNumber = 1, .createEx = true};

// Key "\\Vel Quist": the catalogue file's version.
inline constexpr Setting kUpdateVersion{.key = kVelQuistKey, .name = u"UpdateVersion", .type = ValueType::Number32};

// The store's top: the installation kind (tests of the suite form set it to 0).
inline constexpr Setting kSeparate{.key = kTopKey, .name = u"Separate", .type = ValueType::Number32,
                                   .defaultNumber = 1, .whenMissing = u"a product of its own"};

// Outside the store, in the machine-wide registry (HKEY_LOCAL_MACHINE): the old Run entry
// (read and deleted, never written) and the task service's start value (2 = automatic).
inline constexpr TextView kMachineRunKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr TextView kMachineRunValue = u"Vel Quist";
inline constexpr TextView kScheduleServiceKey = u"SYSTEM\\CurrentControlSet\\services\\Schedule";
inline constexpr TextView kScheduleStartValue = u"Start";
inline constexpr std::uint32_t kScheduleAutomaticStart = 2;

// Missing (nullopt) when the value cannot be read: absent, or larger than its buffer.
std::optional<std::uint32_t> ReadNumber32(const Setting& setting);
std::optional<std::uint64_t> ReadNumber64(const Setting& setting);
std::optional<Text> ReadText(const Setting& setting);
// Whether the value exists, whatever its type and data.
bool IsPresent(const Setting& setting);

// True when the store took the value.
bool WriteNumber32(const Setting& setting, std::uint32_t value);
bool WriteNumber64(const Setting& setting, std::uint64_t value);
bool WriteText(const Setting& setting, TextView text);
// A presence value: type 4 with the text "only show update" and its NUL, 34 bytes.
bool WritePresence(const Setting& setting);
bool Remove(const Setting& setting);

// The one check of web addresses (base/url.h), also under this name.
using vq::IsWebAddress;

}  // namespace settings

// "IsShowBeta" of "\\Velquist" exists: beta versions are hidden.
bool IsBetaHiddenStored();
void StoreBetaHidden();
void ClearBetaHidden();
// Stores "NeedUpdateCount" and, only when that write succeeded, "NeedUpdateBetaCount"; when
// both succeeded `refresh` (when given) asks the window to update its controls. True then.
bool WritePendingCounts(std::int32_t stableCount, std::int32_t betaCount, const std::function<void()>& refresh);

// The update service's base address, always ending in "/": the stored "ServiceUrl" when it is
// a usable http or https address, else the default (the local reference service). The service
// paths ("sf.php", "server.php", ...) are appended to it.
Text ServiceBaseUrl();
// The maker's download site for the tray menu: the stored "DownloadSiteUrl" when it is a
// usable http or https address, else the default.
Text DownloadSiteUrl();

}  // namespace vq
