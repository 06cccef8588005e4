"""Every relative link of the README and the docs/ pages leads to a file of the
tree and, when it names a section, to a heading of that file (as GitHub makes
a heading's anchor), so that moving a section cannot leave a link behind.

    docs_links_check.py SOURCE_DIR
"""
import os
import re
import sys


def anchor(heading):
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def headings(path):
    found, fence = set(), False
    with open(path, encoding="utf-8") as page:
        for line in page:
            if line.startswith("```"):
                fence = not fence
            elif not fence and re.match(r"#+ ", line):
                found.add(anchor(line.split(" ", 1)[1]))
    return found


def broken_links(source_dir):
    pages = ["README.md"] + ["docs/" + name for name in sorted(os.listdir(os.path.join(source_dir, "docs")))
                             if name.endswith(".md")]
    for page in pages:
        with open(os.path.join(source_dir, page), encoding="utf-8") as text:
            links = re.findall(r"\]\(([^)\s]+)\)", text.read())
        for link in links:
            if re.match(r"[a-z]+:", link):
                continue
            name, _, section = link.partition("#")
            target = os.path.normpath(os.path.join(source_dir, os.path.dirname(page), name)) if name \
                else os.path.join(source_dir, page)
            if not os.path.exists(target):
                yield "%s: %s: no such file" % (page, link)
            elif section and section not in headings(target):
                yield "%s: %s: no such section" % (page, link)


if __name__ == "__main__":
    broken = list(broken_links(sys.argv[1]))
    for line in broken:
        print(line, file=sys.stderr)
    sys.exit(1 if broken else 0)
