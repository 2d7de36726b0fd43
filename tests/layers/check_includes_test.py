"""The include check on a small tree of its own."""
import tempfile
import textwrap
import unittest
from pathlib import Path

import check_includes

TABLE = """
<!-- layers:begin -->
```
base:
core: base
top: base core
app/cli: base core top
group top = core/window
```
Known exceptions:
```
base -> core: src/base/old.cpp
```
<!-- layers:end -->
"""


class CheckIncludesTest(unittest.TestCase):
    def tree(self, files):
        root = Path(tempfile.mkdtemp())
        self.addCleanup(lambda: __import__("shutil").rmtree(root))
        (root / "docs").mkdir()
        (root / "docs" / "layers.md").write_text(TABLE)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(textwrap.dedent(text))
        return root

    def test_allowed_and_same_folder_includes_pass(self):
        root = self.tree({
            "src/core/a.cpp": '#include "core/a.h"\n#include "base/text.h"\n#include <vector>\n',
            "src/base/old.cpp": '#include "core/a.h"\n',
            "app/cli/main.cpp": '#include "command.h"\n#include "core/a.h"\n',
        })
        self.assertEqual(check_includes.check(root), [])

    def test_upward_include_names_file_line_and_edge(self):
        root = self.tree({
            "src/base/old.cpp": '#include "core/a.h"\n',
            "src/base/text.cpp": '// one\n#include "core/a.h"\n',
        })
        self.assertEqual(check_includes.check(root),
                         ['src/base/text.cpp:2: base may not include core ("core/a.h")'])

    def test_test_files_may_use_support_but_code_may_not(self):
        root = self.tree({
            "src/base/old.cpp": '#include "core/a.h"\n',
            "src/core/a_test.cpp": '#include "support/temp_dir.h"\n',
            "src/core/a.cpp": '#include "support/temp_dir.h"\n',
        })
        self.assertEqual(check_includes.check(root),
                         ['src/core/a.cpp:1: core may not include support ("support/temp_dir.h")'])

    def test_a_group_is_a_layer_above_the_rest_of_its_folder(self):
        root = self.tree({
            "src/base/old.cpp": '#include "core/a.h"\n',
            "src/core/window.cpp": '#include "core/window.h"\n#include "core/a.h"\n',
            "src/core/window_test.cpp": '#include "core/window.h"\n',
            "src/core/windows.cpp": '#include "core/window.h"\n',
            "app/cli/main.cpp": '#include "core/window.h"\n',
        })
        self.assertEqual(check_includes.check(root),
                         ['src/core/windows.cpp:1: core may not include top ("core/window.h")'])

    def test_an_exception_that_no_longer_occurs_and_an_unknown_folder_are_reported(self):
        root = self.tree({"src/extra/x.cpp": "\n"})
        self.assertEqual(check_includes.check(root), [
            "src/extra/x.cpp: its folder has no row in docs/layers.md",
            "docs/layers.md: the exception base -> core for src/base/old.cpp no longer occurs: remove it",
        ])


if __name__ == "__main__":
    unittest.main()
