#!/usr/bin/env python3
"""mirelprobe --html pages opened in headless Chromium: the DOM it builds holds the
adapter names and verdicts in table cells, a name with markup in it stays text, the
sort script runs (and the tables read without it), and the page fetches nothing.

usage: mirelprobe_html_browser.py MIRELPROBE WORKDIR
"""
import html
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys

probe, work = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)
    return ok


def luid(i):
    return {"highPart": 0, "lowPart": 0x1000 + i}


def snapshot(names, high_performance=None):
    s = {"format": "mirelprobe-snapshot", "version": 1, "adapters": []}
    for i, (name, vendor, device) in enumerate(names):
        s["adapters"].append({"index": i, "description": name, "vendorId": vendor, "deviceId": device,
                              "luid": luid(i)})
    if high_performance is not None:
        order = lambda o: {"adapters": [{"luid": luid(i), "index": i} for i in o]}
        s["gpuPreference"] = {"available": True, "highPerformance": order(high_performance),
                              "minimumPower": order(list(reversed(high_performance)))}
    return json.dumps(s)


EVIL = "<script>document.title='pwned'</script> & \"GeForce\" GPU"
APU = ("AMD Radeon(TM) Graphics", "0x1002", "0x1638")
NVIDIA = ("NVIDIA GeForce RTX 3060 Laptop GPU", "0x10DE", "0x2520")
INTEL = ("Intel(R) UHD Graphics 630", "0x8086", "0x3E92")

shutil.rmtree(work, ignore_errors=True)
corpus = os.path.join(work, "corpus")
os.makedirs(corpus)
machines = {
    "apu-nvidia.json": snapshot([APU, NVIDIA], [1, 0]),
    "evil.json": snapshot([(EVIL, "0x10DE", "0x1234"), INTEL], [0, 1]),
    "intel-nvidia.json": snapshot([INTEL, NVIDIA], [1, 0]),
    "old.json": snapshot([INTEL]),
}
for name, text in machines.items():
    with open(os.path.join(corpus, name), "w") as f:
        f.write(text)


def run_probe(args, status=0):
    r = subprocess.run([probe] + args, capture_output=True, text=True)
    check(r.returncode == status, "mirelprobe %s: status %d, %s" % (" ".join(args), r.returncode, r.stderr))
    return r


one_page = os.path.join(work, "one.html")
batch_page = os.path.join(work, "batch.html")
run_probe(["--replay", os.path.join(corpus, "evil.json"), "--html", one_page])
run_probe(["--replay", corpus, "--html", batch_page])


class Dom(html.parser.HTMLParser):
    """Tables by id as rows of cell texts; every element with its attributes."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tables, self.elements, self.title = {}, [], ""
        self._table = self._row = self._cell = None
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, dict(attrs)))
        if tag == "table":
            self._table = self.tables.setdefault(dict(attrs).get("id", ""), [])
        elif tag == "tr" and self._table is not None:
            self._row = []
            self._table.append(self._row)
        elif tag in ("td", "th") and self._row is not None:
            self._cell = []
        elif tag == "title":
            self._in_title = True

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._cell is not None:
            self._row.append("".join(self._cell).strip())
            self._cell = None
        elif tag == "table":
            self._table = None
        elif tag == "title":
            self._in_title = False

    def handle_data(self, data):
        if self._cell is not None:
            self._cell.append(data)
        if self._in_title:
            self.title += data


def chromium(page, tag, extra=()):
    profile = os.path.join(work, "profile-" + tag)
    netlog = os.path.join(work, "netlog-" + tag + ".json")
    # Every fetch fails (a proxy on a closed port, no name resolves); the net log shows any attempt.
    args = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
            "--proxy-server=http://127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND",
            "--log-net-log=" + netlog] + list(extra)
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    r = subprocess.run(args + ["--dump-dom", "file://" + os.path.abspath(page)], capture_output=True, text=True,
                       timeout=120)
    check(r.returncode == 0 and r.stdout.startswith("<!DOCTYPE html>"), "chromium on %s: %d %s" % (page, r.returncode,
                                                                                                 r.stderr[-500:]))
    dom = Dom()
    dom.feed(r.stdout)
    return dom, r.stdout, netlog


def fetched(netlog):
    """What the page itself asked the network for (Chromium's own requests have no origin)."""
    with open(netlog) as f:
        log = json.load(f)
    start = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    return [e["params"]["url"] for e in log["events"]
            if e["type"] == start and "url" in e.get("params", {}) and e["params"].get("initiator") != "not an origin"]


def column(table, heading):
    return [row[table[0].index(heading)] for row in table[1:] if len(row) == len(table[0])]


# The check for fetches sees a page that does fetch.
control = os.path.join(work, "control.html")
with open(control, "w") as f:
    f.write('<!DOCTYPE html><title>c</title><img src="http://probe.invalid/x.png">')
_, _, netlog = chromium(control, "control")
check(fetched(netlog) == ["http://probe.invalid/x.png"], "the control page's fetch is seen: %s" % fetched(netlog))

# One machine.
dom, text, netlog = chromium(one_page, "one")
check(fetched(netlog) == [], "the single page fetched %s" % fetched(netlog))
check(dom.title == "mirelprobe: " + EVIL, "the name's script did not run: title %r" % dom.title)
check(text.count("<script") == 1, "one script element, the page's own")
adapters = dom.tables.get("adapters", [])
check(column(adapters, "Name")[:2] == [EVIL, INTEL[0]], "adapter names in cells: %s" % adapters)
check(column(adapters, "High-performance rank")[:2] == ["1", "2"], "ranks in cells: %s" % adapters)
answers = {row[0]: row[1:] for row in dom.tables.get("answers", []) if row}
check(answers.get("discrete", [""])[0] == "yes", "discrete yes: %s" % answers)
check(answers.get("unsupported", [""])[0] == "no", "unsupported no: %s" % answers)
check(answers.get("name", [""])[0] == EVIL.lower(), "the reported name, lower-cased: %s" % answers)
check(answers.get("second opinion", [""])[0] == "agree, discrete", "second opinion: %s" % answers)
check(all(not (set(a) & {"src", "href", "srcset", "action", "data", "poster"}) for _, a in dom.elements),
      "no element points anywhere")
check("url(" not in text, "no url() in the style")

# A batch: the sort script has run under the page's policy (its buttons are there).
dom, text, netlog = chromium(batch_page, "batch")
check(fetched(netlog) == [], "the batch page fetched %s" % fetched(netlog))
check(dom.title == "mirelprobe: 4 snapshots" and text.count("<script") == 1, "the name's script stays text: %r" % dom.title)
rows = dom.tables.get("machines", [])
check(len(rows) == 1 + len(machines), "a row per machine: %s" % rows)
# A folder's snapshots are named by their paths within it.
check(column(rows, "Snapshot") == sorted(machines), "files: %s" % rows)
check(column(rows, "First adapter") == [APU[0], EVIL, INTEL[0], INTEL[0]], "first adapters: %s" % rows)
check(column(rows, "Discrete") == ["yes", "yes", "no", "no"], "discrete: %s" % rows)
check(column(rows, "Second opinion") == ["discrete by keywords, not the system's choice", "agree, discrete",
                                         "a later discrete adapter the verdict ignores", "no second opinion recorded"],
      "opinions: %s" % rows)
check(rows and text.count("<button") == len(rows[0]) + len(dom.tables.get("keywords", [[]])[0]),
      "the sort script made a button per heading")
opinion = dom.tables.get("second-opinion", [])
check(opinion[1:] == [["discrete", "1 agree", "1 disagree"], ["not discrete", "0 disagree", "1 ignore a later discrete adapter"]],
      "second-opinion table: %s" % opinion)
summary = {row[0]: row[1] for row in dom.tables.get("summary", []) if len(row) == 2}
check(summary.get("discrete yes") == "2" and summary.get("unsupported no") == "4", "summary: %s" % summary)

# The keyword report's table: hits per keyword, names hit only inside a word marked.
keyword_list = os.path.join(work, "list.json")
with open(keyword_list, "w") as f:
    f.write('["hd", "rtx", "zzz"]')
keyword_page = os.path.join(work, "keywords.html")
run_probe(["--replay", corpus, "--keywords", keyword_list, "--html", keyword_page])
dom, _, netlog = chromium(keyword_page, "keywords")
check(fetched(netlog) == [], "the keyword page fetched %s" % fetched(netlog))
keywords = dom.tables.get("keywords", [])
check(column(keywords, "Keyword") == ["hd", "rtx", "zzz"], "keywords: %s" % keywords)
check(column(keywords, "Machines hit") == ["3", "2", "0"], "machines hit: %s" % keywords)
names = column(keywords, "Adapter names hit")
check(len(names) == 3 and names[0] == INTEL[0] + " (inside the word uhd)" and names[1] == NVIDIA[0] and
      names[2] == "hits nothing", "names hit: %s" % names)

# A click on a heading sorts by that column, a second the other way round (the clicks
# are added to a copy of the page, which its policy lets run inline).
with open(batch_page) as f:
    page = f.read()
for clicks, expected in ((1, sorted(column(rows, "First adapter"))), (2, sorted(column(rows, "First adapter"))[::-1])):
    sorted_page = os.path.join(work, "sorted-%d.html" % clicks)
    with open(sorted_page, "w") as f:
        f.write(page.replace("</body>", "<script>var b = document.querySelectorAll('#machines th button')[1];" +
                             " b.click();" * clicks + "</script>\n</body>"))
    dom, _, _ = chromium(sorted_page, "sorted-%d" % clicks)
    check(column(dom.tables.get("machines", []), "First adapter") == expected,
          "%d click(s) on First adapter: %s" % (clicks, dom.tables.get("machines")))

# Without script the same cells are there, with plain headings: the tables are in the file itself.
with open(batch_page) as f:
    text = f.read()
dom = Dom()
dom.feed(text)
rows = dom.tables.get("machines", [])
check(rows and rows[0][0] == "Snapshot" and "<button" not in text and len(rows) == 1 + len(machines) and
      column(rows, "First adapter")[1] == EVIL,
      "readable without script: %s" % rows[:1])

# With an expect file: the flips with their reasons and adapter names, and on a
# 400 px screen the column that marks them stays in view however far the table
# scrolls (the probe scrolls it to its right end, then measures).
expect_file = os.path.join(work, "built-in.expect")
run_probe(["--replay", corpus, "--write-expect", expect_file])
flips_page = os.path.join(work, "flips.html")
run_probe(["--replay", corpus, "--keywords", keyword_list, "--expect", expect_file, "--html", flips_page], status=8)
dom, text, netlog = chromium(flips_page, "flips")
check(fetched(netlog) == [], "the flips page fetched %s" % fetched(netlog))
check('before: rule none; now: keyword "hd" in "Intel(R) UHD Graphics 630", inside the word "uhd"' in
      html.unescape(text), "the flips' reasons on the page")
rows = dom.tables.get("machines", [])
check(rows and rows[0][0] == "Expected" and rows[0][1] == "Snapshot", "the flip column first: %s" % rows[:1])
check(INTEL[0] in text, "adapter names in the table")
with open(flips_page) as f:
    page = f.read()
narrow = os.path.join(work, "narrow.html")
with open(narrow, "w") as f:
    f.write(page.replace("</body>", "<script>var t = document.getElementById('machines'); var s = t.parentNode;"
                         " s.scrollLeft = s.scrollWidth; var c = t.tBodies[0].rows[0].cells[0].getBoundingClientRect();"
                         " document.title = (s.scrollLeft > 0 ? 'scrolled ' : 'not scrolled ') +"
                         " (c.left >= 0 && c.right <= window.innerWidth ? 'in view' : 'off screen');</script>\n</body>"))
args = ["--window-size=400,900"]
dom, _, _ = chromium(narrow, "narrow", args)
check(dom.title == "scrolled in view", "at 400 px the flip column: %s" % dom.title)

# Printed, every page that continues the machine table repeats its headings, with
# their words (Chromium repeats the heading row but paints no buttons in it).
fleet = os.path.join(work, "fleet.ndjson")
with open(fleet, "wb") as f:
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                                 "mirelprobe", "make-fleet"), "45", "--names"], stdout=f, check=True)
long_page = os.path.join(work, "long.html")
run_probe(["--replay", fleet, "--html", long_page])
pdf = os.path.join(work, "long.pdf")
print_args = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--user-data-dir=" +
              os.path.join(work, "profile-print"), "--print-to-pdf=" + pdf, "--no-pdf-header-footer"]
if os.geteuid() == 0:
    print_args.append("--no-sandbox")
subprocess.run(print_args + ["file://" + os.path.abspath(long_page)], capture_output=True, timeout=120)
pages = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout.split("\f")
continued = [p for p in pages if re.search(r"^\s*pc-", p, re.M) and "Machines" not in p]
check(len(continued) >= 1 and all("Snapshot" in p and "First adapter" in p for p in continued),
      "printed pages that continue the machine table: %d, headed %s" %
      (len(continued), ["First adapter" in p for p in continued]))

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
shutil.rmtree(work, ignore_errors=True)
print("all checks passed")
