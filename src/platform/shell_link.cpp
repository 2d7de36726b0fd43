#include "platform/shell_link.h"

#include <cstdint>

#include "platform/byte_reader.h"

namespace vq {
namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr unsigned char kMyComputerClsid[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                                0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
constexpr std::uint32_t kHasIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kNetworkLinkAndPathSuffix = 0x2;
// Longer than any path the shell reports (its buffers hold 260 characters, long paths 32767).
constexpr std::uint64_t kMaxPath = 32767;

// A NUL-terminated text at `offset` inside `block`; Unicode or ANSI.
Text TextAt(std::string_view block, std::uint32_t offset, bool unicode) {
  if (offset == 0 || offset >= block.size()) return {};
  return unicode ? bytes::Utf16UntilNul(block, offset, kMaxPath) : bytes::AnsiUntilNul(block, offset, kMaxPath);
}

Text JoinSuffix(Text base, const Text& suffix) {
  if (suffix.empty()) return base;
  if (!base.empty() && base.back() != u'\\') base.push_back(u'\\');
  base += suffix;
  return base;
}

Text TargetFromLinkInfo(std::string_view info) {
  std::uint32_t headerSize = 0, flags = 0, localOffset = 0, networkOffset = 0, suffixOffset = 0;
  if (!bytes::U32At(info, 4, headerSize) || !bytes::U32At(info, 8, flags) ||
      !bytes::U32At(info, 16, localOffset) || !bytes::U32At(info, 20, networkOffset) ||
      !bytes::U32At(info, 24, suffixOffset))
    return {};
  std::uint32_t localUnicode = 0, suffixUnicode = 0;
  if (headerSize >= 0x24) {
    bytes::U32At(info, 28, localUnicode);
    bytes::U32At(info, 32, suffixUnicode);
  }
  const Text suffix = suffixUnicode ? TextAt(info, suffixUnicode, true) : TextAt(info, suffixOffset, false);
  if (flags & kVolumeIdAndLocalBasePath) {
    const Text base = localUnicode ? TextAt(info, localUnicode, true) : TextAt(info, localOffset, false);
    if (!base.empty()) return base + suffix;
  }
  if ((flags & kNetworkLinkAndPathSuffix) && networkOffset) {
    // CommonNetworkRelativeLink: size, flags, net name offset, device name offset, provider,
    // then the Unicode offsets when the net name offset says the header is long enough.
    std::uint32_t size = 0, netOffset = 0, netUnicode = 0;
    if (!bytes::U32At(info, networkOffset, size) || size < 0x14 || !bytes::Fits(info, networkOffset, size)) return {};
    const std::string_view link = info.substr(networkOffset, size);
    bytes::U32At(link, 8, netOffset);
    if (netOffset > 0x14) bytes::U32At(link, 20, netUnicode);
    const Text net = netUnicode ? TextAt(link, netUnicode, true) : TextAt(link, netOffset, false);
    if (!net.empty()) return JoinSuffix(net, suffix);
  }
  return {};
}

// Where the long name starts in a file entry's 0xBEEF0004 extension block: after size, version,
// signature, two dates and a 16-bit field come, from version 7 on, 18 bytes with the file
// reference, then the 16-bit size of the localised name (version 3 on), from version 8 on 4
// more bytes and from version 9 on 4 more.
std::uint64_t LongNameOffset(std::uint16_t version) {
  if (version < 3) return 0;
  std::uint64_t at = 18;
  if (version >= 7) at += 18;
  at += 2;
  if (version >= 8) at += 4;
  if (version >= 9) at += 4;
  return at;
}

// Appends the long name of a file-system item to `path`: the Unicode name of its extension
// block (the shell's 0xBEEF0004 block, or Wine's own layout with the name at byte 20), which the
// last 16 bits of the item point to; else its 8.3 name. False when the item has no name. The
// 8.3 name is only measured (the extension block lies past it) unless it is the one taken.
bool AppendItemName(std::string_view item, Text& path) {
  const std::uint8_t type = item.size() > 2 ? static_cast<std::uint8_t>(item[2]) : 0;
  const bool unicode = (type & 0x04) != 0;
  const std::uint64_t nameAt = 14;
  std::uint64_t end = 0;
  bool hasShortName = false;
  if (unicode) {
    hasShortName = bytes::Utf16UnitsUntilNul(item, nameAt, kMaxPath, &end) > 0;
  } else {
    const std::uint64_t size = bytes::AnsiBytesUntilNul(item, nameAt, kMaxPath);
    hasShortName = size > 0;
    end = nameAt + size + 1;
  }
  const auto shortName = [&] {
    if (unicode)
      bytes::AppendUtf16UntilNul(item, nameAt, kMaxPath, path);
    else
      bytes::AppendAnsiUntilNul(item, nameAt, kMaxPath, path);
    return hasShortName;
  };
  std::uint16_t extAt = 0, extSize = 0, version = 0;
  std::uint32_t signature = 0;
  if (item.size() >= 2) bytes::U16At(item, item.size() - 2, extAt);
  if (extAt < end || !bytes::U16At(item, extAt, extSize) || !bytes::Fits(item, extAt, extSize)) return shortName();
  const std::string_view ext = item.substr(extAt, extSize);
  bytes::U16At(ext, 2, version);
  bytes::U32At(ext, 4, signature);
  const std::uint64_t longAt = signature == 0xBEEF0004u ? LongNameOffset(version) : 20;
  if (longAt == 0) return shortName();
  const std::size_t start = path.size();
  bytes::AppendUtf16UntilNul(ext, longAt, kMaxPath, path);
  return path.size() > start || shortName();
}

// The file-system path of an ID list that starts at My Computer, then a drive, then folders
// and files. Anything else (a virtual folder, a control panel item) has no path.
Text TargetFromIdList(std::string_view list) {
  Text path;
  std::uint64_t at = 0;
  int index = 0;
  std::uint16_t size = 0;
  while (bytes::U16At(list, at, size) && size != 0) {
    if (size < 3 || !bytes::Fits(list, at, size)) return {};
    const std::string_view item = list.substr(static_cast<std::size_t>(at), size);
    const auto type = static_cast<std::uint8_t>(item[2]);
    if (index == 0) {
      if (type != 0x1F || size < 20 || item.compare(4, 16, std::string_view(reinterpret_cast<const char*>(kMyComputerClsid), 16)) != 0)
        return {};
    } else if (index == 1) {
      if ((type & 0x70) != 0x20) return {};
      // Room for the whole path at once: its names are fewer units than the list's bytes.
      path.reserve(list.size() / 2);
      bytes::AppendAnsiUntilNul(item, 3, 3, path);
      if (path.size() < 2 || path[1] != u':') return {};
      if (path.size() < 3) path.push_back(u'\\');
    } else {
      if ((type & 0x70) != 0x30) return {};
      if (!path.empty() && path.back() != u'\\') path.push_back(u'\\');
      if (!AppendItemName(item, path)) return {};
    }
    at += size;
    ++index;
  }
  if (index < 2) return {};
  return path;  // moved out, where the conditional expression would copy it
}

}  // namespace

Text ReadShortcutTarget(std::string_view link) {
  std::uint32_t headerSize = 0, flags = 0;
  if (!bytes::U32At(link, 0, headerSize) || headerSize != kHeaderSize || !bytes::Fits(link, 0, kHeaderSize) ||
      link.compare(4, 16, std::string_view(reinterpret_cast<const char*>(kLinkClsid), 16)) != 0 ||
      !bytes::U32At(link, 0x14, flags))
    return {};
  std::uint64_t at = kHeaderSize;
  Text fromIdList;
  if (flags & kHasIdList) {
    std::uint16_t listSize = 0;
    if (!bytes::U16At(link, at, listSize) || !bytes::Fits(link, at + 2, listSize)) return {};
    fromIdList = TargetFromIdList(link.substr(static_cast<std::size_t>(at + 2), listSize));
    at += 2 + std::uint64_t{listSize};
  }
  // The shell reports the path of the target's ID list; the location block is what it falls
  // back on to find a target that moved.
  if (!fromIdList.empty()) return fromIdList;
  if ((flags & kHasLinkInfo) && !(flags & kForceNoLinkInfo)) {
    std::uint32_t infoSize = 0;
    if (bytes::U32At(link, at, infoSize) && infoSize >= 0x1C && bytes::Fits(link, at, infoSize))
      return TargetFromLinkInfo(link.substr(static_cast<std::size_t>(at), infoSize));
  }
  return {};
}

}  // namespace vq
