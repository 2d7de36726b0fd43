// What discovery needs of a Lutris game file (YAML, "~/.local/share/lutris/games/<slug>-<n>.yml"):
// the game's prefix ("game: prefix:"), its name and slug. The reader knows the block form of
// mappings and plain, single- and double-quoted scalars; anything else (sequences, flow
// collections, block scalars, anchors, tags) is passed over. Nothing in the file is run or
// expanded. The input is treated as hostile: a line it cannot read is skipped.
#pragma once

#include <string>
#include <string_view>

namespace vq {

struct LutrisGameFile {
  std::string prefix;  // as written; empty when the game names none
  std::string name;    // "name"
  std::string slug;    // "game_slug", else "slug"
};

LutrisGameFile ReadLutrisGameFile(std::string_view yaml);

}  // namespace vq
