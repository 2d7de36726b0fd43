// One catalogue written in many forms a service may send: other root names, comments and
// processing instructions with white space around them inside every field, CDATA, indentation.
// Every form holds the same programs and must read as the same entries, by every reader and in a
// whole check.
#pragma once

#include <string>
#include <vector>

#include "base/utf.h"
#include "pipeline/update_records.h"

namespace vq::testing {

// The programs of every form: srid, sname, shsv, shbv and the platform text. The x32 Wireshark
// comes first and is newer, so a 64-bit Wireshark is offered an update exactly when "x32" is
// read as anything else.
struct FormProgram {
  const char* srid;
  const char* sname;
  const char* shsv;
  const char* shbv;
  const char* platform;
};
inline const std::vector<FormProgram>& CatalogueFormPrograms() {
  static const std::vector<FormProgram> programs = {
      {"1001", "7-Zip", "24.08", "0", "x64"},
      {"1003", "VLC media player", "3.0.21", "4.0.0", "x64"},
      {"1015", "PuTTY", "0.81", "0", "x64"},
      {"1021", "Wireshark", "9.9", "0", "x32"},
      {"1020", "Wireshark", "4.4.1", "0", "x64"},
  };
  return programs;
}

// The entries every form must read as, one line each.
inline std::string DescribeCatalogueEntries(const std::vector<CatalogueEntry>& entries) {
  std::string out;
  for (const CatalogueEntry& e : entries)
    out += "[" + Utf16ToUtf8(e.srid) + "][" + Utf16ToUtf8(e.sname) + "][" + Utf16ToUtf8(e.shsv) + "][" +
           Utf16ToUtf8(e.shbv) + "]" + std::to_string(e.platform) + "\n";
  return out;
}
inline std::string ExpectedCatalogueFormEntries() {
  std::vector<CatalogueEntry> entries;
  for (const FormProgram& p : CatalogueFormPrograms()) {
    const std::string platform = p.platform;
    entries.push_back({Utf8ToUtf16(p.srid), Utf8ToUtf16(p.sname), Utf8ToUtf16(p.shsv), Utf8ToUtf16(p.shbv),
                       platform == "x32" ? 0 : platform == "x64" ? 1 : 2});
  }
  return DescribeCatalogueEntries(entries);
}

struct CatalogueForm {
  std::string what;
  std::string bytes;
};

// Every form, its root carrying version="`version`" (what the reference service announces).
inline std::vector<CatalogueForm> CatalogueForms(int version) {
  using Field = std::string (*)(const std::string& name, const std::string& value);
  const auto form = [&](const std::string& head, const std::string& root, Field field, const std::string& between = "") {
    std::string bytes = head + "<" + root + " version=\"" + std::to_string(version) + "\">" + between;
    for (const FormProgram& p : CatalogueFormPrograms()) {
      bytes += "<soft>" + between;
      for (const auto& [name, value] : {std::pair{"srid", p.srid}, {"sname", p.sname}, {"shsv", p.shsv},
                                        {"shbv", p.shbv}, {"platform", p.platform}})
        bytes += field(name, value) + between;
      bytes += "</soft>" + between;
    }
    return bytes + "</" + root + ">\n";
  };
  const Field plain = [](const std::string& n, const std::string& v) { return "<" + n + ">" + v + "</" + n + ">"; };
  return {
      {"plain", form("", "WebUpdate", plain)},
      {"another root name", form("", "Catalogue", plain)},
      {"root name in lower case, declaration and DOCTYPE",
       form("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE webupdate>\n", "webupdate", plain)},
      {"indented, comments between elements", form("<!-- catalogue -->\n", "programs", plain, "\n  <!-- x -->\n  ")},
      {"a comment and a line break after every text", form("", "WebUpdate", [](const std::string& n, const std::string& v) {
         return "<" + n + ">" + v + "<!-- note -->\n</" + n + ">";
       })},
      {"a comment and indentation before every text", form("", "WebUpdate", [](const std::string& n, const std::string& v) {
         return "<" + n + ">\n    <!-- note -->" + v + "</" + n + ">";
       })},
      {"comments on both sides, indented", form("", "List", [](const std::string& n, const std::string& v) {
         return "<" + n + ">\r\n  <!-- a -->" + v + "<!-- b -->\r\n  <!-- c -->\r\n</" + n + ">";
       })},
      {"a processing instruction and white space after every text",
       form("<?xml version=\"1.0\"?>\n<?stylesheet href=\"c.xsl\"?>\n", "WebUpdate", [](const std::string& n, const std::string& v) {
         return "<" + n + ">" + v + "<?released 2024?>\n\t</" + n + ">";
       })},
      {"a processing instruction before every text", form("", "WebUpdate", [](const std::string& n, const std::string& v) {
         return "<" + n + "> <?p?>" + v + "</" + n + ">";
       })},
      {"CDATA", form("", "WebUpdate", [](const std::string& n, const std::string& v) {
         return "<" + n + "><![CDATA[" + v + "]]></" + n + ">";
       })},
      {"CDATA with white space and a comment after it", form("", "WebUpdate", [](const std::string& n, const std::string& v) {
         return "<" + n + "><![CDATA[" + v + "]]>\n  <!-- c -->\n</" + n + ">";
       })},
      {"a text split by CDATA and a comment", form("", "WebUpdate", [](const std::string& n, const std::string& v) {
         const std::string s(v);
         const std::string second = s.size() > 1 ? s.substr(1, 1) : "", rest = s.size() > 2 ? s.substr(2) : "";
         return "<" + n + ">" + s.substr(0, 1) + "<![CDATA[" + second + "]]><!-- c -->" + rest + "</" + n + ">";
       })},
  };
}

}  // namespace vq::testing
