"""The layer check: each include that runs up, sideways or into a separate module is named with
its file and line, and a source file outside every layer is named too; includes that run down, or
stay inside their own part, pass."""

import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import check_layers  # noqa: E402


class LayerCheck(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            for path, text in files.items():
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(text)
            return check_layers.faults(root)

    def test_each_include_is_held_against_the_order(self):
        files = {
            "util/text.h": "#pragma once\n",
            "access/grant.h": '#include "util/text.h"\n#include <string>\n',
            "platform/runtime/loop.h": '#include "platform/system/files.h"\n',
            "platform/system/files.h": '// #include "access/grant.h" is only named here\n',
            "platform/web/view.h": '#include "view_parts.h"\n#include "generated_table.h"\n',
            "platform/web/view_parts.h": "\n",
            "platform/bridge/bridge.h": '#include "platform/web/view.h"\n',
            "platform/web_process/module.cpp": '#include "platform/bridge/bridge.h"\n',
            "util/format.h": '#include "util/text.h"\n\n  #  include "platform/bridge/bridge.h"\n',
            "app/main_window.cpp": '#include "platform/web_process/module.cpp"\n',
            "platform/newroom/thing.cpp": '#include "util/text.h"\n',
        }
        self.assertEqual(self.check(files), [
            "src/app/main_window.cpp:1: includes platform/web_process/module.cpp, of the separate module "
            "platform/web_process/",
            "src/platform/newroom/thing.cpp: lies in no layer; give its folder a place in check_layers.py",
            "src/platform/runtime/loop.h:1: includes platform/system/files.h: platform/system/ is beside "
            "platform/runtime/",
            "src/util/format.h:3: includes platform/bridge/bridge.h: platform/bridge/ is above util/",
        ])


if __name__ == "__main__":
    unittest.main()
