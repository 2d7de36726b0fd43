// What discovery needs of Steam's text files ("KeyValues": quoted keys and values, braces for
// sections, "//" comments): the library folders of "libraryfolders.vdf" and a game's name from
// its "appmanifest_<appid>.acf". Everything else in them is passed over. The input is treated as
// hostile: a malformed file gives what was read before the fault, nothing more.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vq {

// The "path" of each library section (`"libraryfolders" { "0" { "path" "..." } ... }`), and the
// numbered values of the older layout (`"LibraryFolders" { "1" "/mnt/games" }`), in file order.
std::vector<std::string> SteamLibraryPaths(std::string_view vdf);

// "name" of the "AppState" section; empty when there is none.
std::string SteamAppName(std::string_view acf);

}  // namespace vq
