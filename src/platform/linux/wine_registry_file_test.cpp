/*
 * Feeds registry file texts to ReadWineRegistryFile and reads the result back through the
 * MemoryRegistry's own key and value calls, so what is checked is what a user of the registry
 * sees. One sample, kSystemReg, mixes good and malformed lines and serves three tests: value
 * forms, architecture and truncation. Short texts of their own cover repeated values, the header
 * and the item limit.
 */
#include "platform/linux/wine_registry_file.h"

#include <gtest/gtest.h>

#include "base/utf.h"

namespace vq {
namespace {

// Escaped twice, once for C++ and once for the file: four backslashes here are two in the file and
// one in the key or value. The lines end in "\r\n", so the reader's removal of the '\r' is tested
// throughout.
constexpr const char kSystemReg[] =
    "WINE REGISTRY Version 2\r\n"
    ";; All keys relative to \\\\Machine\r\n"
    "\r\n"
    "#arch=win64\r\n"
    "\r\n"
    "[Software\\\\Foo\\\\Bar] 1700000000\r\n"
    "#time=1d9a0000000000\r\n"
    "@=\"default\"\r\n"
    "\"Plain\"=\"C:\\\\P\\\\app.exe\"\r\n"
    "\"Quote \\\"q\\\"\"=\"say \\\"hi\\\"\\n\"\r\n"
    "\"Unicode\"=\"\\x65e5\\x672c \\xe9t\\xe9\"\r\n"
    "\"Raw\"=\"Gr\xC3\xBC\xC3\x9F\"\r\n"
    "\"Count\"=dword:0000002a\r\n"
    "\"Bin\"=hex:01,02,\\\r\n"
    "  03,ff\r\n"
    "\"Expand\"=str(2):\"%ProgramFiles%\\\\Foo\"\r\n"
    "\"ExpandHex\"=hex(2):41,00,00,00\r\n"
    "\"Broken\"=dword:xyz\r\n"
    "\"Unterminated\"=\"abc\r\n"
    "garbage line\r\n"
    "\r\n"
    "[Software\\\\Wow6432Node\\\\Foo] 1700000000\r\n"
    "\"View\"=\"32\"\r\n"
    "[Software\\\\Foo\\\\Br\\]acket]\r\n"
    "\"X\"=\"1\"\r\n";

TEST(WineRegistryFile, ReadsEveryValueForm) {
  MemoryRegistry registry(WineRegistryArch(kSystemReg) == "win64");
  ASSERT_TRUE(ReadWineRegistryFile(kSystemReg, RegRoot::LocalMachine, registry));
  // Written in another case than in the file, as key lookup must ignore case.
  auto key = registry.OpenKey(RegRoot::LocalMachine, u"SOFTWARE\\foo\\BAR", reg::kRead);
  ASSERT_TRUE(key);
  // The "@" line is stored under the empty name.
  EXPECT_EQ(ReadRegText(*key, u"", 1000), u"default");
  EXPECT_EQ(ReadRegText(*key, u"plain", 1000), u"C:\\P\\app.exe");
  EXPECT_EQ(ReadRegText(*key, u"Quote \"q\"", 1000), u"say \"hi\"\n");
  // An \x escape takes up to four hex digits: \x65e5 uses all four, while \xe9 stops at the "t",
  // which is no hex digit.
  EXPECT_EQ(ReadRegText(*key, u"Unicode", 1000), U("日本 été"));
  EXPECT_EQ(ReadRegText(*key, u"Raw", 1000), U("Grüß"));
  EXPECT_EQ(ReadRegText(*key, u"Expand", 1000), u"%ProgramFiles%\\Foo");
  RegValue value;
  ASSERT_EQ(key->QueryValue(u"Count", 100, value), reg::kSuccess);
  EXPECT_EQ(value.type, reg::kDword);
  // 0x2a is stored low byte first, as 2a 00 00 00. The length is given because the text would
  // otherwise end at the first zero byte.
  EXPECT_EQ(value.data, std::string("\x2a\0\0\0", 4));
  ASSERT_EQ(key->QueryValue(u"Bin", 100, value), reg::kSuccess);
  EXPECT_EQ(value.type, reg::kBinary);
  // The list goes on over a trailing backslash, and the indent of the second line is skipped.
  EXPECT_EQ(value.data, std::string("\x01\x02\x03\xff", 4));
  ASSERT_EQ(key->QueryValue(u"ExpandHex", 100, value), reg::kSuccess);
  // The type comes from the number in "hex(2):", not from the bytes.
  EXPECT_EQ(value.type, reg::kExpandSz);
  EXPECT_EQ(key->QueryValue(u"Broken", 100, value), reg::kFileNotFound);
  // Without a closing quote the value is dropped, and reading goes on with the next line.
  EXPECT_EQ(key->QueryValue(u"Unterminated", 100, value), reg::kFileNotFound);

  // The 32-bit view of the machine's software key is Wow6432Node.
  auto view32 = registry.OpenKey(RegRoot::LocalMachine, u"Software\\Foo", reg::kRead | reg::kWow64_32Key);
  ASSERT_TRUE(view32);
  EXPECT_EQ(ReadRegText(*view32, u"View", 100), u"32");
  // The escaped bracket belongs to the name and does not end it; this header also has no
  // timestamp.
  EXPECT_TRUE(registry.OpenKey(RegRoot::LocalMachine, u"Software\\Foo\\Br]acket", reg::kRead));
}

// A value written twice in a key, in one section or in two sections of the same key, reads as
// written last, whatever the order and case of the names around it.
TEST(WineRegistryFile, TheLastOfTwoValuesOfOneNameStays) {
  // "Beta" and "BETA" meet within one section, "Gamma" and "gamma" across two, with another key's
  // section between them.
  constexpr const char kFile[] =
      "WINE REGISTRY Version 2\n"
      "[Software\\\\A]\n"
      "\"Zeta\"=\"z\"\n"
      "\"Beta\"=\"first\"\n"
      "\"alpha\"=\"a\"\n"
      "\"BETA\"=\"second\"\n"
      "\"Gamma\"=\"g1\"\n"
      "[Software\\\\B]\n"
      "\"V\"=\"b\"\n"
      "[software\\\\a]\n"
      "\"gamma\"=\"g2\"\n"
      "\"Zeta\"=dword:xyz\n";
  MemoryRegistry registry;
  ASSERT_TRUE(ReadWineRegistryFile(kFile, RegRoot::LocalMachine, registry));
  auto a = registry.OpenKey(RegRoot::LocalMachine, u"Software\\A", reg::kRead);
  ASSERT_TRUE(a);
  EXPECT_EQ(ReadRegText(*a, u"beta", 100), u"second");
  EXPECT_EQ(ReadRegText(*a, u"GAMMA", 100), u"g2");
  EXPECT_EQ(ReadRegText(*a, u"Zeta", 100), u"z");  // the malformed line sets nothing
  EXPECT_EQ(ReadRegText(*a, u"Alpha", 100), u"a");
  // Deleting must remove the name altogether: the overwritten "first" may not come back, and the
  // neighbour "alpha" must stay.
  EXPECT_EQ(a->DeleteValue(u"beta"), reg::kSuccess);
  EXPECT_EQ(ReadRegText(*a, u"Beta", 100), u"");
  EXPECT_EQ(ReadRegText(*a, u"alpha", 100), u"a");
  auto b = registry.OpenKey(RegRoot::LocalMachine, u"Software\\B", reg::kRead);
  ASSERT_TRUE(b);
  EXPECT_EQ(ReadRegText(*b, u"V", 100), u"b");
}

TEST(WineRegistryFile, ArchitectureAndHeader) {
  EXPECT_EQ(WineRegistryArch(kSystemReg), "win64");
  EXPECT_EQ(WineRegistryArch("WINE REGISTRY Version 2\n#arch=win32\n"), "win32");
  // The search for "#arch=" ends at the first key, so a line after it does not count.
  EXPECT_EQ(WineRegistryArch("WINE REGISTRY Version 2\n[A]\n#arch=win64\n"), "");
  MemoryRegistry registry;
  EXPECT_FALSE(ReadWineRegistryFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n", RegRoot::LocalMachine, registry));
  EXPECT_FALSE(ReadWineRegistryFile("", RegRoot::LocalMachine, registry));
  // The header is checked before anything is loaded, so the refused text left no key A.
  EXPECT_FALSE(registry.OpenKey(RegRoot::LocalMachine, u"A", reg::kRead));
}

TEST(WineRegistryFile, KeysAndValuesBeyondTheLimitRefuseTheFile) {
  // Two keys and two values make four items. A limit of 4 is just met; with 3, the value "y" is
  // one too many.
  const std::string text = "WINE REGISTRY Version 2\n[A]\n\"x\"=\"1\"\n[B]\n\"y\"=\"2\"\n";
  MemoryRegistry registry;
  EXPECT_EQ(ReadWineRegistryFile(text, RegRoot::LocalMachine, registry, 4), RegistryFileRead::kRead);
  EXPECT_EQ(ReadWineRegistryFile(text, RegRoot::LocalMachine, registry, 3), RegistryFileRead::kTooManyItems);
  EXPECT_EQ(ReadWineRegistryFile("REGEDIT4\n", RegRoot::LocalMachine, registry, 3), RegistryFileRead::kNotARegistryFile);
}

TEST(WineRegistryFile, TruncatedFilesNeverFail) {
  const std::string text = kSystemReg;
  // Cuts at every length, so also inside escapes, hex pairs and UTF-8 sequences. The result is
  // ignored, as a text shorter than the header is rightly refused; what counts is that each call
  // returns.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    MemoryRegistry registry;
    ReadWineRegistryFile(std::string_view(text).substr(0, n), RegRoot::LocalMachine, registry);
  }
}

}  // namespace
}  // namespace vq
