#set document(title: "Storm", author: "A. Writer")

#let chapter-title-state = state("chapter-title", "")

#let content-to-string(content, quotes: true) = {
  let s = if type(content) == str { content }
    else if content.has("text") { content.text }
    else if content.func() == smartquote { if content.at("double", default: true) { "\u{E001}" } else { "\u{E000}" } }
    else if content.func() in ([ ].func(), linebreak, h) { " " }
    else if content.has("children") { content.children.map(c => content-to-string(c, quotes: false)).join() }
    else if content.has("body") { content-to-string(content.body, quotes: false) }
    else if content.has("child") { content-to-string(content.child, quotes: false) }
  if s == none { "" }
  else if not quotes { s }
  else if s.match(regex("[\u{E000}\u{E001}]")) == none { s.replace(regex("  +"), " ") }
  else {
    let out = ""
    let prev = " "
    for c in s.replace(regex("  +"), " ").clusters() {
      let opening = prev.match(regex("[\\s(\\[{\u{2018}\u{201C}\u{2014}\u{2013}-]")) != none
      out += if c == "\u{E000}" { if opening { "\u{2018}" } else { "\u{2019}" } }
        else if c == "\u{E001}" { if opening { "\u{201C}" } else { "\u{201D}" } }
        else { c }
      prev = c
    }
    out
  }
}
#let capitalize-words(s) = {
  let in-word(c) = c.match(regex("^[\\p{L}\\p{M}\\p{N}]")) != none
  let out = ""
  let before = " "
  let prev = " "
  for c in s.clusters() {
    let inside = in-word(prev) or (prev.match(regex("^['\u{2019}]")) != none and in-word(before))
    out += if not inside and c.match(regex("^\\p{L}")) != none { upper(c) } else { c }
    before = prev
    prev = c
  }
  out
}

#let mark-page-of(m) = {
  let at = m.location().position()
  if m.value == "opening" { at.page }
  else if at.y == 0pt { if calc.even(at.page) { at.page } }
  else if calc.odd(at.page) { at.page + 1 }
}
// The mark of each marked page, the last one that marks it counting: found once for all the
// heads and feet of a pass, which ask their own page of it.
#let marked-pages() = {
  let pages = (:)
  for m in query(<page-mark>) {
    let at = mark-page-of(m)
    if at != none { pages.insert(str(at), if m.value == "opening" { "opening" } else { "blank" }) }
  }
  pages
}
#let page-mark() = marked-pages().at(str(here().page()), default: none)
#let mark-opening() = [#metadata("opening")<page-mark>]
#let turn-to-odd(weak: false) = {
  [#metadata("turn")<page-mark>]
  pagebreak(weak: weak, to: "odd")
}

// A running head or foot taller than its margin is set smaller until it fits there, its
// letters' full height measured: every character of it is printed, on the page.
#let fit-marginal(body) = layout(size => {
  let s = 1
  while s > 0.05 and measure(block(width: size.width, text(size: s * 1em, top-edge: "ascender",
    bottom-edge: "descender", body))).height > size.height { s = s * 0.9 }
  if s == 1 { body } else { text(size: s * 1em, body) }
})
#set page(
  width: 6in, height: 9in,
  margin: (x: 1in, y: 1in),
  numbering: "1",
  number-align: center,
)

#set text(
  font: ("Georgia", "Times New Roman", "serif"),
  size: 11pt,
  lang: "en",
)

#set par(
  leading: 0.875em,
  first-line-indent: (amount: 18pt, all: true),
  justify: true,
)

#set block(breakable: true)
#show quote: set block(breakable: false)
#let ch-below-orn = none
#let ch-stacked-mode = state("ch-stacked", false)
#let ch-stacked-title = state("ch-stacked-title", none)

#show heading.where(level: 1): it => {
  // A title that wraps is neither hyphenated nor stretched.
  set text(hyphenate: false)
  set par(justify: false)
  pagebreak(weak: true)
  chapter-title-state.update(content-to-string(it.body))
  mark-opening()
  v(144pt)
  block(width: 100%, breakable: false)[#align(center)[
    #text(
      font: ("Garamond", "Georgia", "serif"),
      size: 18pt,
      weight: "regular",
      tracking: 0.04em,
    )[#it.body]
  ]]
  context {
    if ch-stacked-mode.at(here()) {
      let title = ch-stacked-title.at(here())
      if title != none {
        v(6pt)
        align(center)[#text(
          font: ("Garamond", "Georgia", "serif"),
          size: 1.00em,
          weight: "regular",
          tracking: 0.04em,
        )[#ch-stacked-title.at(here())]]
      }
    }
  }
  context {
    if ch-below-orn != none {
      ch-below-orn
    }
  }
  // Subtract par.spacing so the total gap (v + implicit par.spacing)
  // equals exactly ch_margin_bottom, matching the Style Preview.
  context {
    v(36pt - par.spacing)
  }
}

#show heading.where(level: 2): it => {
  set text(hyphenate: false)
  set par(justify: false)
  v(18pt)
  {
    set text(
      font: ("Garamond", "Georgia", "serif"),
      size: 16pt,
      weight: "bold",
    )
    context block(sticky: true, breakable: false, above: par.spacing, below: par.spacing)[#it.body]
  }
  v(6pt)
}

#show heading: it => {
  it
  par(first-line-indent: 0pt)[]
}

#set quote(block: true)
#show quote: it => {
  set text(style: "italic", size: 0.9em, fill: rgb("#6b5d4d"))
  pad(left: 2em, right: 2em)[
    #block(
      stroke: (left: 2pt + rgb("#e5dfd5")),
      inset: (left: 1em),
    )[#it.body]
  ]
}

#let bq-attribution(body) = {
  v(6pt)
  set text(size: 0.9em, style: "normal")
  set par(first-line-indent: 0pt, justify: false)
  align(right, block(breakable: false, above: auto, below: auto, align(right)[#body]))
}
#let bq-kept(body) = block(sticky: true, above: auto, below: auto, par(body))

#let scene-break() = {
  block(sticky: true, breakable: false, width: 100%)[
    #v(12pt)
    #align(center)[#{ let sz = 0.65em; let half = 0.325em; box(width: sz, height: sz)[#polygon(stroke: 0.5pt + black, (half, 0em), (sz, half), (half, sz), (0em, half))] ; h(1em) ; box(width: sz, height: sz)[#polygon(stroke: 0.5pt + black, (half, 0em), (sz, half), (half, sz), (0em, half))] ; h(1em) ; box(width: sz, height: sz)[#polygon(stroke: 0.5pt + black, (half, 0em), (sz, half), (half, sz), (0em, half))] }]
    #v(12pt)
  ]
}

#let scene-header-block(body) = {
  v(18pt)
  set align(center)
  block(sticky: true, breakable: false, below: 18pt)[
    #set par(leading: 0.40em, first-line-indent: 0pt, justify: false)
    #set text(font: ("Garamond", "Georgia", "serif"), size: 11pt, style: "normal", weight: "regular")
    #body
  ]
}

#let sh-title-line(body) = {
  set text(size: 11pt, weight: "regular", style: "normal")
  body
}

#let sh-location-line(body) = {
  set text(size: 11pt, weight: "regular", style: "normal")
  body
}

#let sh-date-line(body) = {
  set text(size: 11pt, weight: "regular", style: "normal")
  body
}

#let sh-timeline-line(body) = {
  set text(size: 11pt, weight: "regular", style: "normal")
  body
}
#page(numbering: none, header: none, footer: none)[
  #set par(first-line-indent: 0pt, justify: false)
  #set text(hyphenate: false)
  #v(30%)
  #align(center)[
    #text(font: ("Garamond", "Georgia", "serif"), size: 24pt, weight: "regular")[Storm]
  ]
]

