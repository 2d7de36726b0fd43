// Where the Wine prefixes of a Linux desktop are, and nowhere else:
//   Wine         $WINEPREFIX and ~/.wine
//   winetricks   $XDG_DATA_HOME/wineprefixes/<name>            (default ~/.local/share)
//   Proton       <library>/steamapps/compatdata/<appid>/pfx, for Steam's own folder (also as
//                Flatpak) and every library its libraryfolders.vdf names; the game's name
//                from the library's appmanifest_<appid>.acf
//   Bottles      $XDG_DATA_HOME/bottles/bottles/<name>, and the Flatpak's
//                ~/.var/app/com.usebottles.bottles/data/bottles/bottles/<name>
//   Lutris       the "game: prefix:" of each game file in lutris/games/*.yml below
//                $XDG_CONFIG_HOME, $XDG_DATA_HOME and the Flatpak's config and data folders
//   PlayOnLinux  ~/.PlayOnLinux/wineprefix/<name>
//
// Each place named above is a root: its own links are followed (that is where the place is),
// but an entry below it that is a link leading out of it is not, nor one that cannot be
// resolved (a loop). Nothing below a prefix is searched. A folder found at such a place that is
// no whole prefix (system.reg, user.reg and drive_c) is listed with what it lacks; a prefix found
// twice is listed once, under the more specific place.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/machine.h"

namespace vq {

struct PrefixSearch {
  std::filesystem::path home;
  std::filesystem::path dataHome;    // $XDG_DATA_HOME, else ~/.local/share
  std::filesystem::path configHome;  // $XDG_CONFIG_HOME, else ~/.config
  std::filesystem::path winePrefix;  // $WINEPREFIX; empty when not set

  static PrefixSearch FromEnvironment();
};

// Wine's own prefixes first, then those of winetricks, Proton, Bottles, Lutris and PlayOnLinux;
// by name within each place.
std::vector<MachineLocation> FindWinePrefixes(const PrefixSearch& search);

}  // namespace vq
