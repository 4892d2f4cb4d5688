#!/usr/bin/env python3
"""Writes the built-in citation styles and the CSL locales into one C++ source.

gen_csl_archive.py STYLES_DIR LOCALES_DIR OWN_DIR OUT
Each built-in name is read from its file in STYLES_DIR (under the file name given
below), or from OWN_DIR when the distribution has no such style.
"""
import os
import sys

# Built-in names in archive order, each with the file that holds it.
STYLES = [
    ("alphanumeric", None),
    ("american-anthropological-association", None),
    ("american-chemical-society", None),
    ("american-geophysical-union", None),
    ("american-institute-of-aeronautics-and-astronautics", None),
    ("american-institute-of-physics", None),
    ("american-medical-association", None),
    ("american-meteorological-society", None),
    ("american-physics-society", None),
    ("american-physiological-society", None),
    ("american-political-science-association", None),
    ("american-psychological-association", "apa"),
    ("american-society-for-microbiology", None),
    ("american-society-of-civil-engineers", None),
    ("american-society-of-mechanical-engineers", None),
    ("american-sociological-association", None),
    ("angewandte-chemie", None),
    ("annual-reviews", None),
    ("annual-reviews-author-date", None),
    ("associacao-brasileira-de-normas-tecnicas", None),
    ("association-for-computing-machinery", None),
    ("biomed-central", None),
    ("bristol-university-press", None),
    ("british-medical-journal", "bmj"),
    ("cell", None),
    ("chicago-author-date", None),
    ("chicago-fullnotes", "chicago-fullnote-bibliography"),
    ("chicago-notes", "chicago-note-bibliography"),
    ("copernicus", "copernicus-publications"),
    ("council-of-science-editors", None),
    ("council-of-science-editors-author-date", None),
    ("current-opinion", None),
    ("deutsche-gesellschaft-für-psychologie", "deutsche-gesellschaft-fur-psychologie"),
    ("deutsche-sprache", None),
    ("elsevier-harvard", None),
    ("elsevier-vancouver", None),
    ("elsevier-with-titles", None),
    ("frontiers", None),
    ("future-medicine", None),
    ("future-science", "future-science-group"),
    ("gb-7714-2005-numeric", "chinese-gb7714-2005-numeric"),
    ("gb-7714-2015-author-date", "china-national-standard-gb-t-7714-2015-author-date"),
    ("gb-7714-2015-note", "china-national-standard-gb-t-7714-2015-note"),
    ("gb-7714-2015-numeric", "china-national-standard-gb-t-7714-2015-numeric"),
    ("gost-r-705-2008-numeric", "gost-r-7-0-5-2008-numeric"),
    ("harvard-cite-them-right", None),
    ("institute-of-electrical-and-electronics-engineers", "ieee"),
    ("institute-of-physics-numeric", None),
    ("iso-690-author-date", "iso690-author-date-en"),
    ("iso-690-numeric", "iso690-numeric-en"),
    ("karger", "karger-journals"),
    ("mary-ann-liebert-vancouver", None),
    ("modern-humanities-research-association", None),
    ("modern-language-association", None),
    ("modern-language-association-8", "modern-language-association-8th-edition"),
    ("multidisciplinary-digital-publishing-institute", None),
    ("nature", None),
    ("pensoft", "pensoft-journals"),
    ("public-library-of-science", "plos"),
    ("royal-society-of-chemistry", None),
    ("sage-vancouver", None),
    ("sist02", None),
    ("spie", "spie-journals"),
    ("springer-basic", "springer-basic-brackets"),
    ("springer-basic-author-date", None),
    ("springer-fachzeitschriften-medizin-psychologie", None),
    ("springer-humanities-author-date", None),
    ("springer-lecture-notes-in-computer-science", None),
    ("springer-mathphys", "springer-mathphys-brackets"),
    ("springer-socpsych-author-date", None),
    ("springer-vancouver", None),
    ("taylor-and-francis-chicago-author-date", None),
    ("taylor-and-francis-national-library-of-medicine", None),
    ("the-institution-of-engineering-and-technology", None),
    ("the-lancet", None),
    ("thieme", "thieme-german"),
    ("trends", "trends-journals"),
    ("turabian-author-date", None),
    ("turabian-fullnote-8", "turabian-fullnote-bibliography"),
    ("vancouver", None),
    ("vancouver-superscript", None),
]


def literal(text):
    delim = "csl"
    while (")" + delim + '"') in text:
        delim += "x"
    # Raw literals are split so no single literal grows past the compiler's comfort.
    parts = []
    step = 60000
    for i in range(0, len(text), step):
        parts.append('R"' + delim + "(" + text[i:i + step] + ")" + delim + '"')
    return "\n".join(parts) if parts else '""'


def accessor(lines, name, prefix, count):
    lines.append("std::span<const std::string_view> %s() {" % name)
    lines.append("  static const std::string_view texts[] = {")
    for i in range(count):
        lines.append("      std::string_view(%s%d, sizeof(%s%d) - 1)," % (prefix, i, prefix, i))
    lines.append("  };")
    lines.append("  return texts;")
    lines.append("}")
    lines.append("")


def main():
    styles_dir, locales_dir, own_dir, out = sys.argv[1:5]
    assert len(STYLES) == 81
    lines = ["// Generated by gen_csl_archive.py; do not edit.",
             '#include "library/model/csl_archive.hpp"', "", "namespace setmark {", ""]
    bodies = []
    for i, (name, file) in enumerate(STYLES):
        own = os.path.join(own_dir, name + ".csl")
        path = own if os.path.exists(own) else os.path.join(styles_dir, (file or name) + ".csl")
        with open(path, encoding="utf-8") as f:
            bodies.append(f.read())
    locales = sorted(n for n in os.listdir(locales_dir) if n.startswith("locales-") and n.endswith(".xml"))
    for i, body in enumerate(bodies):
        lines.append("static const char kStyle%d[] = %s;" % (i, literal(body)))
    for i, name in enumerate(locales):
        with open(os.path.join(locales_dir, name), encoding="utf-8") as f:
            lines.append("static const char kLocale%d[] = %s;" % (i, literal(f.read())))
    lines.append("")
    accessor(lines, "csl_archive_style_texts", "kStyle", len(bodies))
    accessor(lines, "csl_archive_locale_texts", "kLocale", len(locales))
    lines.append("}  // namespace setmark")
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
