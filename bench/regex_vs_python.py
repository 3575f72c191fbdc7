#!/usr/bin/env python3
"""RegexObject against Python's re on the same chapter index of 10,000 chapters.

Usage: bench/regex_vs_python.py PATH_TO_chapter_links_timing [CHAPTERS]

Writes the index page (GBK, as a site sends it) to a temporary file, times re.findall with the
chapter-link pattern over its bytes, runs the C++ timing program on the same file, and prints
both medians and the ratio. Both sides run here, now, on the same machine.
"""
import re
import statistics
import subprocess
import sys
import tempfile
import time


def index_page(chapters):
    rows = "".join(
        f'<dd><a href="/book/18/18852/{5341826 + i}.html">第{i + 1}章 陨落的天才</a></dd>\r\n'
        for i in range(chapters))
    page = ("<html>\r\n<body>\r\n<div id=\"list\">\r\n<dl>\r\n<dt>正文</dt>\r\n" + rows +
            "</dl>\r\n</div>\r\n</body>\r\n</html>\r\n")
    return page.encode("gbk")


def python_median_ms(page, runs):
    pattern = re.compile(rb'<dd><a href="(.*?)">(.*?)</a></dd>', re.IGNORECASE)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        found = pattern.findall(page)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), len(found)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = sys.argv[1]
    chapters = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    runs = 50
    page = index_page(chapters)
    with tempfile.NamedTemporaryFile(suffix=".html") as file:
        file.write(page)
        file.flush()
        ours = []
        theirs = []
        # Alternate the two, so that a busy moment of the machine falls on both alike.
        for _ in range(5):
            out = subprocess.run([program, file.name, str(runs)], check=True,
                                 capture_output=True, text=True).stdout.split()
            ours.append(float(out[0]))
            ours_matches = int(out[1])
            python_ms, python_matches = python_median_ms(page, runs)
            theirs.append(python_ms)
    if ours_matches != python_matches:
        print(f"match counts differ: ours {ours_matches}, Python {python_matches}")
        return 1
    ours_ms = statistics.median(ours)
    python_ms = statistics.median(theirs)
    print(f"chapter index of {chapters} chapters, {len(page)} bytes, {ours_matches} matches")
    print(f"RegexObject (all groups read): {ours_ms:.3f} ms")
    print(f"Python re.findall:             {python_ms:.3f} ms")
    print(f"Python / RegexObject:          {python_ms / ours_ms:.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
