/*
 * Assembles small binary files in memory as byte strings: version resource blocks, PE, DOS and NE
 * executables, and shell links. Little-endian append helpers do the writing, padding helpers bring
 * the string to the next fixed offset, and the Set helpers patch fields whose values are known
 * only once later bytes exist. Larger structures are nested by building the inner string first and
 * appending it to the outer one, so offsets inside a piece count from that piece's own start. The
 * output of BuildVersionBlock can be passed to BuildPe as the version resource, which wraps it in
 * a resource section.
 */
#include "binary_builders.h"

namespace vq::testing {
namespace {

// Keeps only the low 16 bits of the value, so a length above 0xFFFF is cut without any error.
void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Overwrites bytes already present and does not grow the string, so the field must have been
// reserved before.
void Set16(std::string& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
  Set16(out, at, v & 0xFFFF);
  Set16(out, at + 2, v >> 16);
}
// Writes UTF-16 code units unchanged, surrogates included, and always ends with a zero unit, so an
// empty text still takes two bytes.
void PutWide(std::string& out, TextView text) {
  for (char16_t c : text) Put16(out, c);
  Put16(out, 0);
}
// Aligns relative to the start of this string, which matches the final file only if the string
// itself lands on a multiple of four.
void Pad4(std::string& out) {
  while (out.size() % 4) out.push_back('\0');
}
// Does nothing when the string is already longer, so content that overruns a fixed offset shifts
// every field after it.
void PadTo(std::string& out, std::size_t size) {
  if (out.size() < size) out.resize(size, '\0');
}
// Rounds up to a multiple of a: 0x201 with 0x200 gives 0x400, while 0 stays 0.
std::size_t AlignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

// One version node: header, key, value, children. `valueLength` is in the unit of `type`.
std::string Node(TextView key, std::uint16_t type, const std::string& value, std::uint16_t valueLength,
                 const std::vector<std::string>& children) {
  std::string out;
  Put16(out, 0);
  Put16(out, valueLength);
  Put16(out, type);
  PutWide(out, key);
  Pad4(out);
  out += value;
  for (const auto& child : children) {
    // Padding goes before each child and not after the last one, so the node's length ends at its
    // last real byte. Each child starts on a multiple of four, which keeps its own internal
    // padding valid in the parent.
    Pad4(out);
    out += child;
  }
  // The length covers header, key, value, inner padding and all children, so it can be filled in
  // only now.
  Set16(out, 0, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::string TextNode(TextView key, TextView text) {
  std::string value;
  PutWide(value, text);
  // Text values are counted in UTF-16 units with the terminator: "1.0" gives 4, though it takes 8
  // bytes.
  return Node(key, 1, value, static_cast<std::uint16_t>(text.size() + 1), {});
}

}  // namespace

std::string BuildVersionBlock(const VersionSpec& recipe) {
  std::string fixed;
  if (recipe.fileVersion) {
    const auto& v = *recipe.fileVersion;
    Put32(fixed, 0xFEEF04BDu);
    Put32(fixed, 0x00010000u);
    // Two parts share one 32-bit word, the first in the high half: 1, 2, 3, 4 become 0x00010002
    // and 0x00030004. Widening before the shift keeps a part of 0x8000 or more out of the sign bit
    // of an int.
    Put32(fixed, (std::uint32_t{v[0]} << 16) | v[1]);
    Put32(fixed, (std::uint32_t{v[2]} << 16) | v[3]);
    Put32(fixed, (std::uint32_t{v[0]} << 16) | v[1]);  // product version: the same
    Put32(fixed, (std::uint32_t{v[2]} << 16) | v[3]);
    Put32(fixed, 0x3F);
    Put32(fixed, 0);
    Put32(fixed, 0x40004);  // VOS_NT_WINDOWS32
    Put32(fixed, 1);        // VFT_APP
    Put32(fixed, 0);
    Put32(fixed, 0);
    Put32(fixed, 0);
  }
  std::vector<std::string> children;
  if (!recipe.tables.empty()) {
    std::vector<std::string> tables;
    for (const auto& table : recipe.tables) {
      std::vector<std::string> strings;
      for (const auto& [name, text] : table.strings) strings.push_back(TextNode(name, text));
      tables.push_back(Node(table.key, 1, {}, 0, strings));
    }
    children.push_back(Node(u"StringFileInfo", 1, {}, 0, tables));
  }
  if (!recipe.translations.empty()) {
    std::string pairs;
    for (const auto& [language, codePage] : recipe.translations) {
      Put16(pairs, language);
      Put16(pairs, codePage);
    }
    // This value is binary, so its length is in bytes: one language and code page pair gives 4.
    const std::string var = Node(u"Translation", 0, pairs, static_cast<std::uint16_t>(pairs.size()), {});
    children.push_back(Node(u"VarFileInfo", 1, {}, 0, {var}));
  }
  // Without a file version the fixed part is empty and its length is 0, but the children are still
  // written.
  return Node(u"VS_VERSION_INFO", 0, fixed, static_cast<std::uint16_t>(fixed.size()), children);
}

std::string BuildPe(const PeSpec& recipe) {
  constexpr std::uint32_t kFileAlign = 0x200, kSectionAlign = 0x1000, kRsrcRva = 0x1000;
  // The resource section: type 16 -> name 1 -> one language -> data entry -> data.
  std::string rsrc;
  if (recipe.versionResource) {
    // Each call appends exactly 24 bytes, a 16-byte header and one 8-byte entry. The offsets 24,
    // 48 and 72 below depend on that size.
    auto directory = [&](std::uint32_t id, std::uint32_t offset) {
      Put32(rsrc, 0);
      Put32(rsrc, 0);
      Put32(rsrc, 0);
      Put16(rsrc, 0);  // named entries
      Put16(rsrc, 1);  // id entries
      Put32(rsrc, id);
      Put32(rsrc, offset);
    };
    // The high bit says the offset leads to another directory. The language level leaves it clear,
    // because offset 72 holds the data entry.
    directory(16, 0x80000000u | 24);
    directory(1, 0x80000000u | 48);
    directory(recipe.resourceLanguage, 72);
    // The data entry takes an address relative to the image, unlike the directory offsets, which
    // count from the section start. Three directories of 24 bytes and this 16-byte entry put the
    // data at 88.
    Put32(rsrc, kRsrcRva + 88);
    Put32(rsrc, static_cast<std::uint32_t>(recipe.versionResource->size()));
    Put32(rsrc, 0);
    Put32(rsrc, 0);
    rsrc += *recipe.versionResource;
  } else {
    Put32(rsrc, 0);
    Put32(rsrc, 0);
    Put32(rsrc, 0);
    Put32(rsrc, 0);
  }
  const std::uint32_t rsrcVirtual = static_cast<std::uint32_t>(rsrc.size());
  // The section header carries both sizes: 388 bytes of resources keep 388 as the virtual size but
  // occupy 512 in the file.
  const std::uint32_t rsrcRaw = static_cast<std::uint32_t>(AlignUp(rsrc.size(), kFileAlign));

  std::string out;
  out += "MZ";
  PadTo(out, 0x3C);
  Put32(out, 0x40);
  // The explicit length keeps the zero bytes, which a plain literal would lose at the first one.
  out += std::string("PE\0\0", 4);
  const std::uint16_t optionalSize = recipe.is64 ? 240 : 224;
  Put16(out, recipe.is64 ? 0x8664 : 0x014C);
  Put16(out, 1);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put16(out, optionalSize);
  std::uint16_t characteristics = 0x0002 | (recipe.is64 ? 0x0020 : 0x0100) | (recipe.dll ? 0x2000 : 0);
  Put16(out, characteristics);
  const std::size_t opt = out.size();
  Put16(out, recipe.is64 ? 0x20B : 0x10B);
  out.push_back(2);  // linker version
  out.push_back(40);
  Put32(out, 0);        // size of code
  Put32(out, rsrcRaw);  // size of initialized data
  Put32(out, 0);
  Put32(out, 0);  // entry point: none
  Put32(out, kRsrcRva);  // base of code
  // Both branches add eight bytes, so the fields that follow have the same offsets in either
  // format until the stack and heap sizes.
  if (recipe.is64) {
    Put32(out, 0x40000000u);  // image base 0x140000000
    Put32(out, 0x1);
  } else {
    Put32(out, kRsrcRva);  // base of data
    Put32(out, 0x00400000u);
  }
  Put32(out, kSectionAlign);
  Put32(out, kFileAlign);
  Put16(out, 6);  // OS version
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 6);  // subsystem version
  Put16(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(kRsrcRva + AlignUp(rsrcVirtual ? rsrcVirtual : 1, kSectionAlign)));
  Put32(out, kFileAlign);  // size of headers
  Put32(out, 0);           // checksum
  Put16(out, 3);           // console
  Put16(out, recipe.is64 ? 0x8160 : 0x8140);
  const std::uint32_t stack[4] = {0x100000, 0x1000, 0x100000, 0x1000};
  for (std::uint32_t v : stack) {
    Put32(out, v);
    // These four sizes are 64-bit in the larger format. The extra 16 bytes are the difference
    // between 240 and 224.
    if (recipe.is64) Put32(out, 0);
  }
  Put32(out, 0);
  Put32(out, 16);
  for (int i = 0; i < 16; ++i) {
    // Slot 2 is the resource directory. Without a version resource it stays zero, although the
    // section itself is still written.
    Put32(out, i == 2 && recipe.versionResource ? kRsrcRva : 0);
    Put32(out, i == 2 && recipe.versionResource ? rsrcVirtual : 0);
  }
  PadTo(out, opt + optionalSize);
  out += std::string(".rsrc\0\0\0", 8);
  Put32(out, rsrcVirtual);
  Put32(out, kRsrcRva);
  Put32(out, rsrcRaw);
  Put32(out, kFileAlign);
  Put32(out, 0);
  Put32(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, 0x40000040u);
  // The headers must fit in 0x200 bytes, because the section header gives that as the file offset
  // of the raw data.
  PadTo(out, kFileAlign);
  out += rsrc;
  PadTo(out, kFileAlign + rsrcRaw);
  return out;
}

std::string BuildDosExe() {
  std::string out = "MZ";
  Put16(out, 0x90);
  Put16(out, 3);
  PadTo(out, 0x18);
  Put16(out, 0x40);  // relocation table offset
  PadTo(out, 0x3C);
  // A zero here means that no newer header follows the DOS one.
  Put32(out, 0);
  PadTo(out, 0x80);
  return out;
}

std::string BuildWin16Exe() {
  std::string out = "MZ";
  PadTo(out, 0x3C);
  Put32(out, 0x80);
  PadTo(out, 0x80);
  out += "NE";
  out.push_back(5);
  out.push_back(10);
  // The target system byte lies 0x36 bytes into the NE header, which starts at 0x80.
  PadTo(out, 0x80 + 0x36);
  out.push_back(2);  // target OS: Windows
  PadTo(out, 0x100);
  return out;
}

namespace {

// A file entry's extension block with the long name. Versions 3 and up are the shell's
// 0xBEEF0004 layouts (3: XP, 7: Vista, 8: Windows 8, 9: Windows 10); 0 is the layout Wine
// writes, without a signature and with the name at byte 20.
std::string ItemExtension(TextView name, std::uint16_t version, std::size_t extOffset) {
  std::string ext;
  Put16(ext, 0);  // size, set below
  if (version == 0) {
    Put16(ext, 0);
    Put32(ext, 0);
    Put32(ext, 0x56DD5D92u);  // two dates
    Put32(ext, 0x56DD5D92u);
    Put32(ext, 0);
  } else {
    Put16(ext, version);
    Put32(ext, 0xBEEF0004u);
    Put32(ext, 0x56DD5D92u);  // created
    Put32(ext, 0x56DD5D92u);  // accessed
    // Offset of the long name within this block, which must agree with the fields written around
    // it: 20 for version 3, 38 for 7, 42 for 8 and 46 for 9. Adding a field means changing this
    // number too.
    Put16(ext, version >= 9 ? 0x2E : version >= 8 ? 0x2A : version >= 7 ? 0x26 : 0x14);
    if (version >= 7) {
      Put16(ext, 0);
      Put32(ext, 0x1234);  // file reference
      Put32(ext, 0x10000);
      Put32(ext, 0);
      Put32(ext, 0);
    }
    Put16(ext, 0);  // size of the localised name: none
    if (version >= 9) Put32(ext, 0);
    if (version >= 8) Put32(ext, 0);
  }
  PutWide(ext, name);
  // The block ends with its own offset inside the item, and the size patched in next includes
  // these two bytes.
  Put16(ext, static_cast<std::uint32_t>(extOffset));
  Set16(ext, 0, static_cast<std::uint32_t>(ext.size()));
  return ext;
}

std::string IdList(TextView target, std::uint16_t version) {
  std::string list;
  static const unsigned char kMyComputer[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                                0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
  Put16(list, 20);
  list.push_back(0x1F);
  list.push_back(0x50);
  list.append(reinterpret_cast<const char*>(kMyComputer), 16);
  // Drive item: "C:\" padded to the fixed size the shell writes.
  std::string drive;
  drive.push_back(0x2F);
  // The target must have at least three units, a drive letter, colon and backslash, since they are
  // read without a check.
  for (int i = 0; i < 3; ++i) drive.push_back(static_cast<char>(target[i]));
  PadTo(drive, 23);
  Put16(list, static_cast<std::uint32_t>(drive.size() + 2));
  list += drive;
  std::size_t start = 3;
  // Each path part becomes one item. For "C:\P\app.exe", P is written as a folder (0x31) and
  // app.exe as a file (0x32). A part followed by a backslash counts as a folder, and a bare "C:\"
  // adds no items here.
  while (start < target.size()) {
    std::size_t end = target.find(u'\\', start);
    const bool last = end == TextView::npos;
    if (last) end = target.size();
    const TextView name = target.substr(start, end - start);
    std::string item;
    item.push_back(last ? 0x32 : 0x31);
    item.push_back(0);
    Put32(item, 0);
    Put32(item, 0);
    Put16(item, last ? 0x20 : 0x10);
    item += "SHORT~1";  // an 8.3 name unlike the long one, which only the extension block holds
    item.push_back(0);
    if ((item.size() + 2) % 2) item.push_back(0);
    // The extra 2 stands for the item's size word, which is put in front later. With the fixed
    // short name this gives 20 + 2 = 22.
    const std::size_t extOffset = item.size() + 2;
    item += ItemExtension(name, version, extOffset);
    Put16(list, static_cast<std::uint32_t>(item.size() + 2));
    list += item;
    start = end + 1;
  }
  // A zero size ends the list, and the caller's list size includes these two bytes.
  Put16(list, 0);
  return list;
}

std::string Ansi(TextView text) {
  std::string out;
  // Units below 0x100 keep their value as one byte and others become a question mark, so a
  // surrogate pair turns into two.
  for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  out.push_back('\0');
  return out;
}

}  // namespace

std::string BuildShellLink(const LinkSpec& recipe) {
  std::uint32_t flags = 0x80;  // unicode string data
  // The flags tell a reader which parts follow the header, so they must match the blocks appended
  // below, in the same order: ID list, then location block.
  if (recipe.idList) flags |= 0x1;
  if (recipe.linkInfo) flags |= 0x2;
  std::string out;
  Put32(out, 0x4C);
  static const unsigned char kClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  out.append(reinterpret_cast<const char*>(kClsid), 16);
  Put32(out, flags);
  Put32(out, 0x20);  // attributes: archive
  PadTo(out, 0x3C);
  Put32(out, 1);  // show normally
  PadTo(out, 0x4C);
  if (recipe.idList) {
    const std::string list = IdList(recipe.target, recipe.itemVersion);
    Put16(out, static_cast<std::uint32_t>(list.size()));
    out += list;
  }
  if (recipe.linkInfo) {
    const std::uint32_t headerSize = recipe.unicodeInfo ? 0x24 : 0x1C;
    // The header is reserved as zeros and patched at the end, once the positions of the strings
    // are known. Those positions count from the start of this block, not of the file: without the
    // Unicode form the base path is at 28 + 17 = 45.
    std::string info(headerSize, '\0');
    std::string volume;
    Put32(volume, 0x11);
    Put32(volume, 3);  // fixed drive
    Put32(volume, 0x12345678u);
    Put32(volume, 0x10);
    volume.push_back('\0');
    const std::uint32_t volumeAt = headerSize;
    info += volume;
    const std::uint32_t baseAt = static_cast<std::uint32_t>(info.size());
    info += Ansi(recipe.target);
    const std::uint32_t suffixAt = static_cast<std::uint32_t>(info.size());
    info += Ansi(recipe.suffix);
    std::uint32_t baseUnicodeAt = 0, suffixUnicodeAt = 0;
    if (recipe.unicodeInfo) {
      // The byte strings before this can end at any offset, so the wide strings are moved to a
      // multiple of four.
      Pad4(info);
      baseUnicodeAt = static_cast<std::uint32_t>(info.size());
      PutWide(info, recipe.target);
      suffixUnicodeAt = static_cast<std::uint32_t>(info.size());
      PutWide(info, recipe.suffix);
    }
    Set32(info, 0, static_cast<std::uint32_t>(info.size()));
    Set32(info, 4, headerSize);
    Set32(info, 8, 1);
    Set32(info, 12, volumeAt);
    Set32(info, 16, baseAt);
    Set32(info, 20, 0);
    Set32(info, 24, suffixAt);
    if (recipe.unicodeInfo) {
      Set32(info, 28, baseUnicodeAt);
      Set32(info, 32, suffixUnicodeAt);
    }
    out += info;
  }
  Put32(out, 0);  // no extra data
  return out;
}

}  // namespace vq::testing
