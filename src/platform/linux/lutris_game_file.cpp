#include "platform/linux/lutris_game_file.h"

#include <optional>
#include <vector>

#include "base/utf.h"

namespace vq {
namespace {

// Mappings deeper than this are passed over: a game file has three or four levels.
constexpr std::size_t kMaxDepth = 64;

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A quoted scalar starting at text[0]; `end` is set past its closing quote. Nothing when it does
// not end on this line.
std::optional<std::string> Quoted(std::string_view text, std::size_t& end) {
  const char quote = text[0];
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == '\'') {
      if (c != '\'') {
        out.push_back(c);
      } else if (i + 1 < text.size() && text[i + 1] == '\'') {
        out.push_back('\'');
        ++i;
      } else {
        end = i + 1;
        return out;
      }
      continue;
    }
    if (c == '"') {
      end = i + 1;
      return out;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case '0': out.push_back('\0'); break;
      case 'x':
      case 'u':
      case 'U': {
        const std::size_t digits = text[i] == 'x' ? 2 : text[i] == 'u' ? 4 : 8;
        if (i + digits >= text.size()) return std::nullopt;
        unsigned long cp = 0;
        for (std::size_t k = 1; k <= digits; ++k) {
          const char h = text[i + k];
          const int v = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (v < 0) return std::nullopt;
          cp = cp * 16 + static_cast<unsigned long>(v);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        AppendUtf8(out, static_cast<char32_t>(cp));
        i += digits;
        break;
      }
      default: out.push_back(text[i]);  // \\ \" \/ and the rest stand for themselves
    }
  }
  return std::nullopt;
}

// A plain scalar: up to a " #" comment; "~" and "null" are no value.
std::string Plain(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if ((text[i] == ' ' || text[i] == '\t') && text[i + 1] == '#') {
      text = text.substr(0, i);
      break;
    }
  text = TrimSpaces(text);
  if (text == "~" || text == "null" || text == "Null" || text == "NULL") return {};
  return std::string(text);
}

struct KeyValue {
  std::string key;
  std::string_view rest;  // after the ":", trimmed
};

// "key: value" or "key:" at the start of `line`; nothing for other lines.
std::optional<KeyValue> SplitKey(std::string_view line) {
  KeyValue kv;
  std::size_t after = 0;
  if (line[0] == '"' || line[0] == '\'') {
    auto key = Quoted(line, after);
    if (!key) return std::nullopt;
    kv.key = std::move(*key);
  } else {
    for (after = 0; after < line.size(); ++after)
      if (line[after] == ':' && (after + 1 == line.size() || line[after + 1] == ' ' || line[after + 1] == '\t')) break;
    if (after == line.size()) return std::nullopt;
    kv.key = std::string(TrimSpaces(line.substr(0, after)));
  }
  while (after < line.size() && (line[after] == ' ' || line[after] == '\t')) ++after;
  if (after >= line.size() || line[after] != ':') return std::nullopt;
  kv.rest = TrimSpaces(line.substr(after + 1));
  return kv;
}

// A scalar value; nothing for a collection, a block scalar, an alias or a tagged value.
std::optional<std::string> Scalar(std::string_view rest) {
  if (rest.empty()) return std::nullopt;
  const char c = rest[0];
  if (c == '"' || c == '\'') {
    std::size_t end = 0;
    auto value = Quoted(rest, end);
    if (!value) return std::nullopt;
    const std::string_view after = TrimSpaces(rest.substr(end));
    if (!after.empty() && after[0] != '#') return std::nullopt;
    return value;
  }
  if (c == '{' || c == '[' || c == '|' || c == '>' || c == '&' || c == '*' || c == '!' || c == '#' || c == '@' || c == '`')
    return std::nullopt;
  return Plain(rest);
}

}  // namespace

LutrisGameFile ReadLutrisGameFile(std::string_view yaml) {
  LutrisGameFile game;
  std::optional<std::string> gameSlug, slug;
  struct Open {
    std::size_t indent;
    std::string key;
  };
  std::vector<Open> path;              // the mappings the current line is inside
  std::optional<std::size_t> block;    // inside a block scalar or a sequence of this indent
  while (!yaml.empty()) {
    const std::size_t eol = yaml.find('\n');
    std::string_view line = yaml.substr(0, eol);
    yaml = eol == std::string_view::npos ? std::string_view() : yaml.substr(eol + 1);

    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    if (indent < line.size() && line[indent] == '\t') continue;  // no YAML indentation: not read
    const std::string_view content = TrimSpaces(line.substr(indent));
    if (content.empty() || content[0] == '#') continue;
    if (block && indent > *block) continue;
    block.reset();
    if (content == "---" || content == "...") continue;
    if (content[0] == '-' || content[0] == '?') {  // sequences and complex keys are passed over
      block = indent;
      continue;
    }
    const auto kv = SplitKey(content);
    if (!kv) continue;
    while (!path.empty() && path.back().indent >= indent) path.pop_back();
    if (kv->rest.empty() || kv->rest[0] == '#') {
      if (path.size() < kMaxDepth) path.push_back({indent, kv->key});
      continue;
    }
    if (kv->rest[0] == '|' || kv->rest[0] == '>') block = indent;
    const auto value = Scalar(kv->rest);
    if (!value) continue;
    if (path.empty()) {
      if (kv->key == "name") game.name = *value;
      else if (kv->key == "game_slug") gameSlug = *value;
      else if (kv->key == "slug") slug = *value;
    } else if (path.size() == 1 && path[0].key == "game" && kv->key == "prefix") {
      game.prefix = *value;
    }
  }
  game.slug = gameSlug && !gameSlug->empty() ? *gameSlug : slug.value_or(std::string());
  return game;
}

}  // namespace vq
