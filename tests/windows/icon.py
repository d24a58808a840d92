#!/usr/bin/env python3
"""Exit 0 when the X window's icon (_NET_WM_ICON) looks like the PNG given:
the alpha-weighted mean colour of its first picture is within 40 of the
PNG's (as ImageMagick averages it) in each channel. Tk's own feather is far
from the app's orange-and-yellow wheel.

  icon.py WINDOW FILE.png
"""
import re
import subprocess
import sys

raw = subprocess.run(["xprop", "-notype", "-id", sys.argv[1], "32c", "_NET_WM_ICON"],
                     capture_output=True, text=True).stdout
nums = [int(n) for n in re.findall(r"\d+", raw.split("=", 1)[-1])]
if len(nums) < 3:
    sys.exit("no icon: " + raw[:80])
w, h = nums[0], nums[1]
px = nums[2:2 + w * h]
sums, alpha = [0, 0, 0], 0
for p in px:
    a = (p >> 24) & 255
    for i, shift in enumerate((16, 8, 0)):
        sums[i] += ((p >> shift) & 255) * a
    alpha += a
if alpha == 0:
    sys.exit("an empty icon")
got = [s / alpha for s in sums]
txt = subprocess.run(["convert", sys.argv[2], "-resize", "1x1!", "txt:-"], capture_output=True, text=True).stdout
want = [float(v) for v in re.search(r"\(([\d.]+),([\d.]+),([\d.]+)", txt).groups()]
if max(abs(g - x) for g, x in zip(got, want)) > 40:
    sys.exit("icon colour %s, the app's is %s" % ([round(g) for g in got], [round(x) for x in want]))
