"""The README's script prints what the README shows."""

import re
import subprocess
import sys
import textwrap
import unittest

from client import PATIENCE
from host import SOURCE_ROOT, HostTest


class Example(HostTest):
    def test_output_is_as_shown_each_time(self):
        readme = (SOURCE_ROOT / "README.md").read_text()
        shown = re.search(r"^ *\$ \S*python3 docs/example\.py\n((?: *[^`\s].*\n)+)", readme, re.MULTILINE)[1]
        command = [sys.executable, "-B", "docs/example.py", *map(str, self.host.endpoints[:3])]
        for _ in range(2):
            output = subprocess.check_output(command, cwd=SOURCE_ROOT, text=True, timeout=PATIENCE)
            self.assertEqual(output, textwrap.dedent(shown))


if __name__ == "__main__":
    unittest.main()
