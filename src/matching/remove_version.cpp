// Removing the stored version from the working name where it still stands there as a number.
#include "matching/kept_words.h"
#include "matching/rule_file.h"
#include "matching/text_edit.h"
#include "matching/version_numbers.h"

namespace vq {
namespace {

using edit::CutAt;
using edit::Delete;

bool At(TextView s, std::size_t pos, TextView word) {
  return pos <= s.size() && s.substr(pos).starts_with(word);
}

bool IsUOrDigit(int c) { return c == 'u' || IsDigit(c); }

// "12u3" style suffixes: "u" and then something that is not an ASCII letter.
bool FollowedByUpdateSuffix(TextView s, std::size_t after) {
  const int next = CharAt(s, after + 1);
  return CharAt(s, after) == 'u' && next != kNoChar && !IsAsciiLetter(next);
}

enum class Outcome { Skipped, Removed, NotRemoved };

class VersionRemover {
 public:
  VersionRemover(NameNormalizer& nn, const Text& t) : nn_(nn), s_(nn.workingName), t_(t), len_(t.size()) {}

  bool RemoveEveryOccurrence() {
    bool removed = false;
    for (std::size_t n = s_.find(t_); n != npos; n = s_.find(t_, n + len_))
      if (HandleOccurrence(n) == Outcome::Removed) removed = true;
    CutTrailingNumber();
    return removed;
  }

 private:
  // The name is cut after a removed version unless a kept word follows it or the rule keeps
  // the words after versions. Decided before the version is deleted.
  bool MayCut(std::size_t afterT) const {
    if (StartsWithKeptWord(TextView(s_).substr(std::min(afterT, s_.size())))) return false;
    return !nn_.rule || nn_.rule->delVerAfter;
  }

  // Deletes `count` characters at `from` and, when allowed, cuts the name at `cut`.
  void DeleteAndCut(std::size_t from, std::size_t count, std::size_t cut, bool mayCut) {
    Delete(s_, from, count);
    if (mayCut) CutAt(s_, cut);
  }

  Outcome HandleOccurrence(std::size_t n) {
    const int before = n > 0 ? s_[n - 1] : kNoChar;
    if (n > 2 && (before == ' ' || before == 0xA0)) return AfterSpace(n);
    return AfterOther(n);
  }

  // The number stands as a word of its own.
  Outcome AfterSpace(std::size_t n) {
    const std::size_t after = n + len_;
    const int next = CharAt(s_, after);
    if (next == kNoChar) {
      Delete(s_, n - 1, len_ + 1);
    } else if (next == ' ') {
      DeleteAndCut(n, len_ + 1, n, MayCut(after));
    } else if (FollowedByUpdateSuffix(s_, after)) {
      DeleteAndCut(n, len_ + edit::RunLength(s_, after, IsUOrDigit), n, MayCut(after));
    } else if (IsAsciiLetter(next)) {
      if (!At(s_, after, u"zz") && next != 'x' && next != 'J') return Outcome::Skipped;
      DeleteAndCut(n - 1, len_ + 1, n - 1, MayCut(after));
    }
    // Any other character after it: the number stays, yet counts as removed.
    DeleteVersionWordBefore(n);
    return Outcome::Removed;
  }

  // " version 12", " 版本 12": the word before the space goes with the number.
  void DeleteVersionWordBefore(std::size_t n) {
    if (n - 1 > 8 && (At(s_, n - 9, u" version") || At(s_, n - 9, u" Version") || At(s_, n - 9, u" Volumes")))
      Delete(s_, n - 9, 8);
    else if (n >= 5 && At(s_, n - 4, u" \u7248\u672C"))
      Delete(s_, n - 4, 3);
  }

  // The number is glued to what stands before it.
  Outcome AfterOther(std::size_t n) {
    const std::size_t after = n + len_;
    const int next = CharAt(s_, after);
    const bool atEnd = next == kNoChar;

    if (n >= 2 && TextView(u"vVDrRC").find(s_[n - 1]) != TextView::npos &&
        TextView(u" -_").find(s_[n - 2]) != TextView::npos) {  // " v12", "-R3", "_C4"
      if (atEnd) {
        Delete(s_, n - 2, len_ + 2);
      } else if (next == ' ' || next == '-') {
        DeleteAndCut(n - 2, len_ + 2, n - 2, MayCut(after));
      } else if (next == '.' || next == 'X' || next == 'b') {
        DeleteAndCut(n - 2, len_ + 3, n - 2, MayCut(after));
      } else {
        return Outcome::Skipped;
      }
      return Outcome::Removed;
    }
    if (n >= 3 && At(s_, n - 3, u" CS")) return DeleteWithWord(n, 3, atEnd, next);  // "Foo CS6"
    if (n >= 2 && At(s_, n - 2, u" 0")) return DeleteWithWord(n, 2, atEnd, next);   // "Foo 05"
    if (n >= 4 && (At(s_, n - 3, u" V.") || At(s_, n - 3, u" v.")))
      return DeleteWithMarker(n, 3, atEnd, next);
    if (n >= 5 && (At(s_, n - 5, u" Ver.") || At(s_, n - 5, u" ver_")))
      return DeleteWithMarker(n, 5, atEnd, next);
    if (n >= 4 && (At(s_, n - 4, u" Ver") || At(s_, n - 4, u" ver"))) {
      if (!atEnd) return Outcome::NotRemoved;
      Delete(s_, n - 4, len_ + 4);
      return Outcome::Removed;
    }
    if (n > 1 && !IsAsciiLetter(s_[n - 1]) && FollowedByUpdateSuffix(s_, after)) {
      DeleteAndCut(n, len_ + edit::RunLength(s_, after, IsUOrDigit), n, MayCut(after));
      return Outcome::Removed;
    }
    if (n > 3 && (next == ' ' || next == ':' || next == 0xC2) && !EndsWithNonVersionPrefix(n) && !IsDigit(s_[n - 1])) {
      Delete(s_, n, len_);
      return Outcome::Removed;
    }
    return Outcome::NotRemoved;
  }

  // " CS6", " 05": the word before the number goes with it; before a space, the word (without
  // its space), the number and that space go, and the name is cut at the word.
  Outcome DeleteWithWord(std::size_t n, std::size_t wordLength, bool atEnd, int next) {
    if (atEnd) {
      Delete(s_, n - wordLength, len_ + wordLength);
    } else if (next == ' ') {
      DeleteAndCut(n - wordLength + 1, len_ + wordLength, n - wordLength, MayCut(n + len_));
    }
    return Outcome::Removed;
  }

  // " V.12", " Ver.12": the marker and the number go, unless a digit follows.
  Outcome DeleteWithMarker(std::size_t n, std::size_t markerLength, bool atEnd, int next) {
    if (atEnd) {
      Delete(s_, n - markerLength, len_ + markerLength);
    } else if (!IsDigit(next)) {
      DeleteAndCut(n - markerLength, len_ + markerLength, n - markerLength, MayCut(n + len_));
    }
    return Outcome::Removed;
  }

  // Numbers that belong to a name: "MP3", "Plug-in 2", "C++ 11", "MPEG 4".
  bool EndsWithNonVersionPrefix(std::size_t n) const {
    const TextView head = TextView(s_).substr(0, n);
    for (TextView w : {u" MP", u"in", u"-", u"MPEG", u" L", u"+", u" Mp"})
      if (head.ends_with(w)) return true;
    return false;
  }

  // A number left at the very end goes too, unless it is part of a word ("Foo 2-in-1").
  void CutTrailingNumber() {
    if (!s_.ends_with(t_)) return;
    const std::size_t k = s_.size() - len_;
    const int c = k > 0 ? s_[k - 1] : kNoChar;
    if ((c >= '1' && c <= '9') || s_ == u"1by1" || (k >= 4 && At(s_, k - 4, u"-in-"))) return;
    if (c == '0') {
      if (k >= 2 && IsDigit(s_[k - 2])) return;
      CutAt(s_, k - 1);
    } else {
      CutAt(s_, k);
    }
    edit::DeleteSuffix(s_, u"-");
    if (!edit::DeleteSuffix(s_, u"VER.")) edit::DeleteSuffix(s_, u"Ver.");
  }

  NameNormalizer& nn_;
  Text& s_;
  const Text& t_;
  const std::size_t len_;
};

}  // namespace

std::optional<Text> RemoveVersionFromName(NameNormalizer& nn) {
  std::optional<Text> removed;
  for (int component : nn.components) {
    const Text t = ToText(component);
    if (VersionRemover(nn, t).RemoveEveryOccurrence()) {
      removed = t;
      break;
    }
  }
  edit::TrimInPlace(nn.workingName);
  return removed;
}

}  // namespace vq
