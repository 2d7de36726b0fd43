// The command line's texts for several machines and for the log-on start, in one place: each is
// English with %1, %2, ... for what is filled in, as the string catalog writes its texts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vq::cli {

// `text` with %1, %2, ... replaced by the arguments in order.
inline std::string Fill(std::string_view text, std::initializer_list<std::string_view> args) {
  // Goes through the text once and appends to a new string, so a "%1" inside an argument, such as
  // a folder name, is kept as it is and not filled in again.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a percent sign followed by 1 to 9 is a placeholder; any other, also one at the very
    // end, is copied. One digit is read, so "%12" means the first argument followed by a 2.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      // A number with no argument vanishes from the result. With "2", "5" and "x", the text
      // "[%1/%2] %3" becomes "[2/5] x".
      if (n < args.size()) out += *(args.begin() + n);
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}
// Lets callers list the arguments without braces. Each must convert to a string_view, so numbers
// go through std::to_string first. The views only have to last for the call, since the result owns
// its characters.
template <typename... Args>
std::string Fill(std::string_view text, const Args&... args) {
  // The braced list cannot match the template's own parameters, so this reaches the overload above
  // and does not call itself.
  return Fill(text, {std::string_view(args)...});
}

namespace texts {

// Options.
inline constexpr char kMachineOptionHelp[] =
    "Wine prefix to %1: a name that velquist machines lists, or a folder (default: $WINEPREFIX, else ~/.wine)";
// Offers a folder only, without the machine names that the Linux wording mentions.
inline constexpr char kWindowsMachineOptionHelp[] = "Wine prefix to %1 (default: $WINEPREFIX, else ~/.wine)";
// Handed to the parser without Fill, so a placeholder here would show up literally.
inline constexpr char kAllOptionHelp[] = "Every machine that velquist machines lists, one after another";

// velquist machines
inline constexpr char kMachinesHelp[] =
    "List the Wine prefixes found at their usual places (Wine, winetricks, Proton, Bottles, Lutris, PlayOnLinux)";
inline constexpr char kMachinesJsonHelp[] = "Print them as one JSON document";
inline constexpr char kMachinesNone[] =
    "No Wine prefix was found at the usual places ($WINEPREFIX, ~/.wine, winetricks, Steam's Proton, Bottles, "
    "Lutris, PlayOnLinux).";
inline constexpr char kMachinesColumns[] = "NAME|KIND|WINDOWS|PROGRAMS|PATH";
inline constexpr char kMachineBroken[] = "broken: %1";
// The one count text with two numbers; the two below leave out the broken machines.
inline constexpr char kMachinesCount[] = "%1 machines, %2 of them broken";
inline constexpr char kMachinesCountOne[] = "1 machine";
inline constexpr char kMachinesCountWhole[] = "%1 machines";

// Combined outputs of --all.
inline constexpr char kMachineHeading[] = "== %1 (%2) %3";
// Has no "velquist: " in front because KnownMachine adds it. kNoMachines is printed as it stands
// and carries its own.
inline constexpr char kNoSuchMachine[] = "there is no machine \"%1\" and no folder of that name (velquist machines lists the machines)";
// The argument is the command's verb, as in "no machine to check" or "no machine to read".
inline constexpr char kNoMachines[] = "velquist: no machine to %1: no Wine prefix was found at the usual places (see velquist machines)";
inline constexpr char kCheckingMachine[] = "velquist: [%1/%2] %3";
// This and kNotRead take the machine's `problem`, and the result stands where the errors of a run
// would.
inline constexpr char kNotChecked[] = "Not checked: %1";
inline constexpr char kNotRead[] = "Not read: %1";
inline constexpr char kChecksTotal[] = "%1 machines: %2 checked, %3 failed, %4 not checked. In all: %5";
// The first number includes the machine that was interrupted: a stop during the second of five
// reads "Stopped after 2 of 5 machines."
inline constexpr char kChecksStopped[] = "Stopped after %1 of %2 machines.";
inline constexpr char kMoreMachines[] = "and %1 more";

// The background detector's notice over several machines.
inline constexpr char kNoticeMachines[] = "On %1 machines:";
inline constexpr char kNoticeMachine[] = "%1: %2";

// The log-on start.
inline constexpr char kAutostartHelp[] = "Turn the log-on start on or off, or tell whether it is on";
inline constexpr char kAutostartActionHelp[] = "on, off or status (the default)";
inline constexpr char kLogonStartOn[] = "Log-on start: on";
inline constexpr char kLogonStartOff[] = "Log-on start: off";
inline constexpr char kLogonStartRuns[] = "  %1 runs %2 -autorun at log-on";
// A whole line with its own "Log-on start: off", unlike the indented kLogonStartRuns, which needs
// a line before it.
inline constexpr char kLogonStartProgramGone[] =
    "Log-on start: off: %1 runs %2, which is not there (velquist autostart on makes the entry again)";
inline constexpr char kLogonStartNoProgram[] =
    "Log-on start: off: %1 names no program (velquist autostart on makes the entry again)";
inline constexpr char kLogonStartDisabled[] = "Log-on start: off: %1 is turned off (velquist autostart on turns it on)";
// The 12 hours are plain text here, as they are in the "stale" wording of velquist status; a
// change of that limit has to reach both.
inline constexpr char kLogonStartMade[] =
    "velquist: the log-on start is now on: %1 checks at log-on when the last check is over 12 hours old "
    "(velquist autostart off turns it off)";
inline constexpr char kLogonStartNotMade[] = "velquist: the log-on start could not be made (%1)";
// A fragment without capital or full stop, like kLogonStartRefused, so that it can stand inside
// the brackets of kLogonStartNotMade: "could not be made (the system refused it)".
inline constexpr char kLogonStartNoService[] = "this system offers no log-on start";
inline constexpr char kLogonStartRefused[] = "the system refused it";
inline constexpr char kLogonStartNotRemoved[] = "velquist: the log-on start could not be removed";

}  // namespace texts
}  // namespace vq::cli
