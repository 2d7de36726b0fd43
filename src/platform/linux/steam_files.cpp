#include "platform/linux/steam_files.h"

#include <optional>

namespace vq {
namespace {

// Sections deeper than this are passed over whole: no file of Steam's comes near it.
constexpr int kMaxDepth = 32;

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The tokens of the text: strings (quoted, with \\ \" \n \t, or bare), "{" and "}".
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  enum class Kind { End, Open, Close, String };
  struct Token {
    Kind kind = Kind::End;
    std::string text;
  };

  Token Next() {
    SkipSpaceAndComments();
    if (at_ >= text_.size()) return {};
    const char c = text_[at_];
    if (c == '{') return ++at_, Token{Kind::Open, {}};
    if (c == '}') return ++at_, Token{Kind::Close, {}};
    if (c == '"') return Quoted();
    Token t{Kind::String, {}};
    while (at_ < text_.size() && !IsSpace(text_[at_]) && text_[at_] != '{' && text_[at_] != '}' && text_[at_] != '"')
      t.text.push_back(text_[at_++]);
    return t;
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  void SkipSpaceAndComments() {
    while (at_ < text_.size()) {
      if (IsSpace(text_[at_])) {
        ++at_;
      } else if (text_.compare(at_, 2, "//") == 0) {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        break;
      }
    }
  }

  Token Quoted() {
    Token t{Kind::String, {}};
    for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
      char c = text_[at_];
      if (c == '\\' && at_ + 1 < text_.size()) {
        c = text_[++at_];
        if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
      }
      t.text.push_back(c);
    }
    if (at_ >= text_.size()) return {};  // an unterminated string ends the file
    ++at_;
    return t;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Walks a section's pairs: `onValue(key, value)` for each "key" "value", `onSection(key)` for each
// "key" { ... }, which returns whether to walk into it (else it is passed over). False when the
// text ended inside the section.
class Walker {
 public:
  explicit Walker(std::string_view text) : tokens_(text) {}

  template <typename OnValue, typename OnSection>
  bool Section(int depth, OnValue&& onValue, OnSection&& onSection) {
    for (;;) {
      Tokens::Token key = tokens_.Next();
      if (key.kind == Tokens::Kind::Close) return true;
      if (key.kind != Tokens::Kind::String) return false;
      Tokens::Token next = tokens_.Next();
      if (next.kind == Tokens::Kind::String) {
        // A platform condition ("[$WIN32]") may follow a value; it is a bare token.
        onValue(key.text, next.text);
      } else if (next.kind == Tokens::Kind::Open) {
        if (depth < kMaxDepth && onSection(key.text, depth + 1)) continue;
        if (!Skip(depth + 1)) return false;
      } else {
        return false;
      }
    }
  }

  // Passes over the rest of a section whose "{" was read.
  bool Skip(int depth) {
    for (int open = 1; open > 0;) {
      const Tokens::Token t = tokens_.Next();
      if (t.kind == Tokens::Kind::End) return false;
      if (t.kind == Tokens::Kind::Open) ++open;
      if (t.kind == Tokens::Kind::Close) --open;
    }
    return true;
  }

  // The first top-level section named `name`: true once its "{" is read.
  bool Enter(std::string_view name) {
    for (;;) {
      Tokens::Token key = tokens_.Next();
      if (key.kind != Tokens::Kind::String) return false;
      Tokens::Token next = tokens_.Next();
      if (next.kind == Tokens::Kind::Open) {
        if (EqualsAsciiNoCase(key.text, name)) return true;
        if (!Skip(1)) return false;
      } else if (next.kind != Tokens::Kind::String) {
        return false;
      }
    }
  }

 private:
  Tokens tokens_;
};

}  // namespace

std::vector<std::string> SteamLibraryPaths(std::string_view vdf) {
  std::vector<std::string> paths;
  Walker walker(vdf);
  if (!walker.Enter("libraryfolders")) return paths;
  walker.Section(
      1,
      [&](const std::string& key, const std::string& value) {
        if (IsNumber(key) && !value.empty()) paths.push_back(value);  // the older layout
      },
      [&](const std::string& key, int depth) {
        if (!IsNumber(key)) return false;
        std::optional<std::string> path;
        const bool whole = walker.Section(
            depth,
            [&](const std::string& k, const std::string& v) {
              if (!path && EqualsAsciiNoCase(k, "path")) path = v;
            },
            [](const std::string&, int) { return false; });
        if (path && !path->empty()) paths.push_back(*path);
        return whole;
      });
  return paths;
}

std::string SteamAppName(std::string_view acf) {
  std::string name;
  Walker walker(acf);
  if (!walker.Enter("AppState")) return name;
  walker.Section(
      1,
      [&](const std::string& key, const std::string& value) {
        if (name.empty() && EqualsAsciiNoCase(key, "name")) name = value;
      },
      [](const std::string&, int) { return false; });
  return name;
}

}  // namespace vq
