#set document(title: "Storm")

#let chapter-title-state = state("chapter-title", "")

#let content-to-string(content) = {
  if type(content) == str { content }
  else if content.has("text") { content.text }
  else if content.func() == [ ].func() { " " }
  else if content.has("children") { content.children.map(content-to-string).join() }
  else if content.has("body") { content-to-string(content.body) }
  else { "" }
}
#set page(
  width: 5.5in, height: 8.5in,
  margin: (x: 0.85in, y: 0.85in),
  numbering: "1",
  number-align: center,
  header: context { let pg = counter(page).get().first(); if pg > 1 {
    set text()
    if calc.odd(pg) { align(center)[#chapter-title-state.get();] } else { align(center)[Storm] }
  } },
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
  chapter-title-state.update(content-to-string(it.body))
  pagebreak(weak: true)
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
  text(
    font: ("Garamond", "Georgia", "serif"),
    size: 16pt,
    weight: "bold",
  )[#it.body]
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
  align(right)[#body]
}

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
  block(breakable: false, below: 18pt)[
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

