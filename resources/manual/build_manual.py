#!/usr/bin/env python3
"""Builds the operator manual PDF from its text source.

Usage: build_manual.py <source.txt> <topics.txt> <output.pdf>

Source format, one element per block:
  % line            title page lines (first: product name, then subtitle lines)
  # Title           chapter (top-level bookmark)
  ## Title          section (bookmark nested under its chapter)
  - text            bullet item
  1. text           numbered item
  ! text            warning box
  | a | b |         table row (the first row of a table is its header)
  other lines       paragraph text; a blank line ends a paragraph

Chapters and sections are numbered and become PDF bookmarks. The program's help opens the
manual at the first bookmark whose title contains a page's help topic, so every topic of
topics.txt must occur in some chapter or section title; the build fails otherwise.
"""

import re
import sys
from xml.sax.saxutils import escape

from reportlab import rl_config
from reportlab.lib import colors
from reportlab.lib.enums import TA_CENTER
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import (BaseDocTemplate, Frame, KeepTogether, ListFlowable, ListItem, PageBreak,
                                PageTemplate, Paragraph, Spacer, Table, TableStyle)
from reportlab.platypus.tableofcontents import TableOfContents

FONT_DIR = "/usr/share/fonts/truetype/liberation"
PRODUCT = "Quellon"

# Reproducible output: no creation date or random document id in the file.
rl_config.invariant = 1


def register_fonts():
    pdfmetrics.registerFont(TTFont("LiberationSans", f"{FONT_DIR}/LiberationSans-Regular.ttf"))
    pdfmetrics.registerFont(TTFont("LiberationSans-Bold", f"{FONT_DIR}/LiberationSans-Bold.ttf"))
    pdfmetrics.registerFontFamily("LiberationSans", normal="LiberationSans", bold="LiberationSans-Bold",
                                  italic="LiberationSans", boldItalic="LiberationSans-Bold")


def make_styles():
    base = ParagraphStyle("Body", fontName="LiberationSans", fontSize=10.5, leading=14.5, spaceAfter=5)
    return {
        "body": base,
        "chapter": ParagraphStyle("Chapter", parent=base, fontName="LiberationSans-Bold", fontSize=18, leading=23,
                                  spaceBefore=6, spaceAfter=12, textColor=colors.HexColor("#12428c"), keepWithNext=1),
        "section": ParagraphStyle("Section", parent=base, fontName="LiberationSans-Bold", fontSize=13, leading=17,
                                  spaceBefore=10, spaceAfter=6, textColor=colors.HexColor("#1f2f46"), keepWithNext=1),
        "item": ParagraphStyle("Item", parent=base, spaceAfter=2),
        "cell": ParagraphStyle("Cell", parent=base, fontSize=9.5, leading=12, spaceAfter=0),
        "head": ParagraphStyle("Head", parent=base, fontName="LiberationSans-Bold", fontSize=9.5, leading=12,
                               spaceAfter=0, textColor=colors.white),
        "note": ParagraphStyle("Note", parent=base, fontName="LiberationSans-Bold", spaceAfter=0),
        "title": ParagraphStyle("Title", parent=base, fontName="LiberationSans-Bold", fontSize=40, leading=48,
                                alignment=TA_CENTER, textColor=colors.HexColor("#12428c")),
        "subtitle": ParagraphStyle("Subtitle", parent=base, fontSize=16, leading=22, alignment=TA_CENTER),
        "toc0": ParagraphStyle("TOC0", parent=base, fontName="LiberationSans-Bold", leftIndent=0, firstLineIndent=0,
                               spaceBefore=5, spaceAfter=1),
        "toc1": ParagraphStyle("TOC1", parent=base, leftIndent=16, firstLineIndent=0, spaceAfter=0, leading=13),
    }


class Heading(Paragraph):
    """A chapter or section heading that becomes a bookmark."""

    def __init__(self, text, style, level, key, in_toc=True):
        super().__init__(escape(text), style)
        self.title = text
        self.level = level
        self.key = key
        self.in_toc = in_toc


class ManualDoc(BaseDocTemplate):
    def __init__(self, filename, **kw):
        super().__init__(filename, pagesize=A4, leftMargin=20 * mm, rightMargin=18 * mm, topMargin=20 * mm,
                         bottomMargin=20 * mm, title=f"{PRODUCT}. Руководство оператора",
                         author="OSTREL", subject="Руководство оператора", **kw)
        frame = Frame(self.leftMargin, self.bottomMargin, self.width, self.height, id="body")
        self.addPageTemplates([PageTemplate(id="page", frames=[frame], onPage=self.decorate)])

    def decorate(self, canvas, doc):
        if doc.page == 1:
            return
        canvas.saveState()
        canvas.setFont("LiberationSans", 8.5)
        canvas.setFillColor(colors.HexColor("#5f6b73"))
        canvas.drawString(self.leftMargin, A4[1] - 12 * mm, f"{PRODUCT}. Руководство оператора")
        canvas.drawRightString(A4[0] - self.rightMargin, 12 * mm, str(doc.page))
        canvas.setStrokeColor(colors.HexColor("#d6dce2"))
        canvas.line(self.leftMargin, A4[1] - 13.5 * mm, A4[0] - self.rightMargin, A4[1] - 13.5 * mm)
        canvas.restoreState()

    def afterFlowable(self, flowable):
        if isinstance(flowable, Heading):
            # An explicit place (left, top, zoom 0 = keep the viewer's zoom) rather than "fit page":
            # the help viewer jumps to the bookmark's location and needs a valid one.
            top = self.frame._y + flowable.height + flowable.style.spaceBefore
            self.canv.bookmarkPage(flowable.key, fit="XYZ", left=0, top=top, zoom=0)
            self.canv.addOutlineEntry(flowable.title, flowable.key, level=flowable.level, closed=False)
            if flowable.in_toc:
                self.notify("TOCEntry", (flowable.level, escape(flowable.title), self.page, flowable.key))


def parse(lines):
    """Turns the source lines into (kind, payload) blocks."""
    blocks = []
    para = []

    def flush():
        if para:
            blocks.append(("para", " ".join(para)))
            para.clear()

    for raw in lines:
        line = raw.rstrip("\n")
        stripped = line.strip()
        if not stripped:
            flush()
            continue
        if stripped.startswith("% "):
            flush()
            blocks.append(("titleline", stripped[2:]))
        elif stripped.startswith("## "):
            flush()
            blocks.append(("section", stripped[3:].strip()))
        elif stripped.startswith("# "):
            flush()
            blocks.append(("chapter", stripped[2:].strip()))
        elif stripped.startswith("- "):
            flush()
            blocks.append(("bullet", stripped[2:]))
        elif re.match(r"^\d+\. ", stripped):
            flush()
            blocks.append(("number", stripped.split(" ", 1)[1]))
        elif stripped.startswith("! "):
            flush()
            blocks.append(("note", stripped[2:]))
        elif stripped.startswith("|"):
            flush()
            cells = [c.strip() for c in stripped.strip("|").split("|")]
            blocks.append(("row", cells))
        else:
            para.append(stripped)
    flush()
    return blocks


def build_story(blocks, styles):
    story = []
    titles = []
    title_lines = [b[1] for b in blocks if b[0] == "titleline"]
    if title_lines:
        story.append(Spacer(1, 70 * mm))
        story.append(Paragraph(escape(title_lines[0]), styles["title"]))
        story.append(Spacer(1, 10 * mm))
        for line in title_lines[1:]:
            story.append(Paragraph(escape(line), styles["subtitle"]))
        story.append(PageBreak())
    toc = TableOfContents()
    toc.levelStyles = [styles["toc0"], styles["toc1"]]
    story.append(Heading("Содержание", styles["chapter"], 0, "contents", in_toc=False))
    story.append(toc)

    chapter = section = 0
    pending_list = []  # (kind, text) of consecutive list items
    pending_rows = []

    def flush_list():
        if not pending_list:
            return
        kind = pending_list[0][0]
        items = [ListItem(Paragraph(escape(t), styles["item"]), leftIndent=14) for _, t in pending_list]
        if kind == "bullet":
            story.append(ListFlowable(items, bulletType="bullet", start="•", leftIndent=14,
                                      bulletFontName="LiberationSans"))
        else:
            story.append(ListFlowable(items, bulletType="1", leftIndent=16, bulletFontName="LiberationSans",
                                      bulletFormat="%s."))
        story.append(Spacer(1, 4))
        pending_list.clear()

    def flush_rows():
        if not pending_rows:
            return
        data = [[Paragraph(escape(c), styles["head"]) for c in pending_rows[0]]]
        data += [[Paragraph(escape(c), styles["cell"]) for c in row] for row in pending_rows[1:]]
        table = Table(data, colWidths=[62 * mm, None], repeatRows=1, hAlign="LEFT")
        table.setStyle(TableStyle([
            ("BACKGROUND", (0, 0), (-1, 0), colors.HexColor("#1f6fd1")),
            ("ROWBACKGROUNDS", (0, 1), (-1, -1), [colors.white, colors.HexColor("#eef2f6")]),
            ("GRID", (0, 0), (-1, -1), 0.4, colors.HexColor("#b0bac4")),
            ("VALIGN", (0, 0), (-1, -1), "TOP"),
            ("TOPPADDING", (0, 0), (-1, -1), 3),
            ("BOTTOMPADDING", (0, 0), (-1, -1), 3),
        ]))
        story.append(table)
        story.append(Spacer(1, 6))
        pending_rows.clear()

    for kind, payload in blocks:
        if kind not in ("bullet", "number") or (pending_list and pending_list[0][0] != kind):
            flush_list()
        if kind != "row":
            flush_rows()
        if kind == "titleline":
            continue
        if kind == "chapter":
            chapter += 1
            section = 0
            title = f"{chapter}. {payload}"
            titles.append(title)
            story.append(PageBreak())
            story.append(Heading(title, styles["chapter"], 0, f"ch{chapter}"))
        elif kind == "section":
            if chapter == 0:
                raise SystemExit(f"section before the first chapter: {payload}")
            section += 1
            title = f"{chapter}.{section}. {payload}"
            titles.append(title)
            story.append(Heading(title, styles["section"], 1, f"ch{chapter}s{section}"))
        elif kind in ("bullet", "number"):
            pending_list.append((kind, payload))
        elif kind == "note":
            box = Table([[Paragraph(escape(payload), styles["note"])]], colWidths=[None])
            box.setStyle(TableStyle([
                ("BACKGROUND", (0, 0), (-1, -1), colors.HexColor("#fff4cc")),
                ("BOX", (0, 0), (-1, -1), 0.8, colors.HexColor("#f29b1d")),
                ("LEFTPADDING", (0, 0), (-1, -1), 8),
                ("RIGHTPADDING", (0, 0), (-1, -1), 8),
                ("TOPPADDING", (0, 0), (-1, -1), 6),
                ("BOTTOMPADDING", (0, 0), (-1, -1), 6),
            ]))
            story.append(KeepTogether([box, Spacer(1, 6)]))
        elif kind == "row":
            pending_rows.append(payload)
        elif kind == "para":
            story.append(Paragraph(escape(payload), styles["body"]))
    flush_list()
    flush_rows()
    return story, titles


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, topics_file, output = argv[1:]
    with open(source, encoding="utf-8") as f:
        blocks = parse(f.readlines())
    with open(topics_file, encoding="utf-8") as f:
        topics = [t.strip() for t in f if t.strip()]

    register_fonts()
    story, titles = build_story(blocks, make_styles())

    missing = [t for t in topics if not any(t in title for title in titles)]
    if missing:
        print("help topics without a bookmark title:\n  " + "\n  ".join(missing), file=sys.stderr)
        return 1

    doc = ManualDoc(output)
    doc.multiBuild(story)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
