#!/usr/bin/env python3
"""Writes a registry file that links the Western dialog fonts to a CJK font in a Wine prefix,
as Windows links them, so Chinese texts in Tahoma and Arial show their characters."""
import sys

link = "wqy-microhei.ttc,WenQuanYi Micro Hei"
data = (link + "\0\0").encode("ascii")  # REGEDIT4: hex(7) in the ANSI code page
value = "hex(7):" + ",".join("%02x" % b for b in data)
lines = ["REGEDIT4", "", "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]"]
for face in ("Tahoma", "Arial", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif", "Segoe UI"):
    lines.append('"%s"=%s' % (face, value))
with open(sys.argv[1], "w") as f:
    f.write("\n".join(lines) + "\n")
