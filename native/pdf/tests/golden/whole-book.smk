#set document(title: "The \"Long\" Road #1", author: "A. Writer")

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
  paper: "a5", binding: left,
  margin: (inside: 0.875in, outside: 0.625in, top: 0.75in, bottom: 0.75in),
  numbering: "1",
  number-align: center,
  footer: context { let pg = counter(page).get().first(); let mark = page-mark(); if mark == none and pg > 1 {
    fit-marginal(align(center)[#counter(page).display();])
  } else if mark == "opening" and pg > 1 {
    align(center)[#counter(page).display();]
  } },
)

#set text(
  font: ("Georgia", "Times New Roman", "serif"),
  size: 11pt,
  lang: "en",
)

#set par(
  leading: 0.88em,
  first-line-indent: (amount: 18pt, all: true),
  justify: true,
)

#set text(hyphenate: true)

#set block(spacing: 0.5em)

#set block(breakable: true)
#show quote: set block(breakable: false)
#let ch-below-orn = [#v(8pt) #align(center)[#box(width: 1.00em, height: 1.00em)[#curve(fill: black, curve.move((0.480em, 0.920em)), curve.cubic((0.440em, 0.800em), (0.160em, 0.700em), (0.180em, 0.520em)), curve.cubic((0.200em, 0.340em), (0.180em, 0.140em), (0.300em, 0.120em)), curve.cubic((0.450em, 0.100em), (0.680em, 0.040em), (0.780em, 0.080em)), curve.cubic((0.860em, 0.140em), (0.860em, 0.280em), (0.820em, 0.420em)), curve.cubic((0.780em, 0.560em), (0.660em, 0.770em), (0.580em, 0.820em)), curve.cubic((0.520em, 0.880em), (0.520em, 0.900em), (0.480em, 0.920em)), curve.close(mode: "straight"))]]]
#let ch-stacked-mode = state("ch-stacked", false)
#let ch-stacked-title = state("ch-stacked-title", none)

#show heading.where(level: 1): it => {
  // A title that wraps is neither hyphenated nor stretched.
  set text(hyphenate: false)
  set par(justify: false)
  turn-to-odd()
  chapter-title-state.update(content-to-string(it.body))
  mark-opening()
  v(144pt)
  align(center)[#grid(
    columns: (1fr, auto, 1fr),
    column-gutter: (0.75em, 0.75em),
    align: (right + horizon, center + horizon, left + horizon),
    box(width: 0.88em, height: 0.88em)[#polygon(fill: black, (0.440em, 0.000em), (0.543em, 0.298em), (0.858em, 0.304em), (0.607em, 0.494em), (0.699em, 0.796em), (0.440em, 0.616em), (0.181em, 0.796em), (0.273em, 0.494em), (0.022em, 0.304em), (0.337em, 0.298em))],
    text(
      font: ("Garamond", "Georgia", "serif"),
      size: 18pt,
      weight: "regular",
      tracking: 0.04em,
    )[#it.body],
    [],
  )]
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

// Opening scene treatment — applied to first paragraph after headings
#let lead-in(body) = {
  show regex("\\p{Ll}"): it => upper(text(size: 0.8em, it))
  body
}
#let replaced-text(text, body) = box[#metadata(text)<replacement-text>#body#metadata(none)<replacement-text>]
#let opening-para(initial, words, ..after, small: false) = context {
  let around = (indent: if type(par.first-line-indent) == dictionary { par.first-line-indent.amount } else { par.first-line-indent }, spacing: par.spacing, tracking: text.tracking)
  set par(first-line-indent: 0pt)
  set text(tracking: 0.05em)
  let rest = words.join()
  if initial == "" { rest } else {
    context {
      // Measure body-text metrics at current font size
      let body-ascent = measure(text(top-edge: "cap-height", bottom-edge: "baseline")[M]).height

      // Measure actual baseline-to-baseline distance (line pitch)
      let two-lines = measure(par(leading: 0.88em)[M\ M])
      let one-line = measure(par(leading: 0.88em)[M])
      let line-pitch = two-lines.height - one-line.height

      // Target height: cap spans from line 1 cap-height to line N baseline
      let target-h = (3 - 1) * line-pitch + body-ascent

      // Compute cap font size: probe at 100pt, then scale proportionally
      let probe-size = 100pt
      // A capital reaches the first line's cap height; a small letter, which stops short of it,
      // its own top.
      let edge = if small { "bounds" } else { "cap-height" }
      let probe = measure(text(size: probe-size, weight: "bold", font: ("Georgia", "serif"), top-edge: edge, bottom-edge: "baseline")[#initial])
      let cap-size = target-h.pt() / probe.height.pt() * probe-size

      let cap = text(size: cap-size, weight: "bold", font: ("Georgia", "serif"), top-edge: edge, bottom-edge: "baseline")[#initial]
      let cap-w = measure(cap).width
      // A clear gap to the text beside: the spacing, and never less than a word space.
      let gutter-w = calc.max(measure(box(width: 0.1em)).width, measure([M]).width / 3)

      // A cap that reaches below its baseline (J, Q) takes more lines beside it, so the text
      // below keeps the same clear gap as the text beside.
      let cap-descent = calc.max(0pt, measure(text(size: cap-size, weight: "bold", font: ("Georgia", "serif"), top-edge: "baseline", bottom-edge: "bounds")[#initial]).height)
      let extra = calc.max(0, calc.ceil((cap-descent + gutter-w - (line-pitch - body-ascent)) / line-pitch))
      // Its tail reaches out to the right as far as it reaches down.
      let gutter-w = calc.max(gutter-w, cap-descent)
      let beside-h = target-h + extra * line-pitch

      // Column width for text beside the cap
      let col-w = 311.5pt - cap-w - gutter-w

      // The words beside the cap, paragraph by paragraph, set as they are measured: greedy
      // breaks, a paragraph cut short ending in a justified line. The paragraphs after the
      // cap's own are indented and spaced as the text around them.
      let paras = (words, ..after.pos())
      let ends = paras.fold((), (acc, p) => acc + (acc.at(-1, default: 0) + p.len(),))
      let total = ends.at(-1)
      let start-of(i) = if i == 0 { 0 } else { ends.at(i - 1) }
      // Paragraphs of the words by set rules: a block among them (a drawn ornament) is set
      // apart as in the text around, where a paragraph of its own would leave it out.
      let later(body) = {
        set par(first-line-indent: (amount: around.indent, all: true), spacing: around.spacing)
        set text(tracking: around.tracking)
        body
        parbreak()
      }
      let set-par(i, body) = {
        set par(leading: 0.88em, hanging-indent: 0pt, linebreaks: "simple", spacing: around.spacing)
        if i == 0 { set par(first-line-indent: 0pt); body; parbreak() } else { later(body) }
      }
      let beside-par(n) = for (i, p) in paras.enumerate() {
        let k = calc.min(p.len(), n - start-of(i))
        if i == 0 or k > 0 { set-par(i, [#p.slice(0, k).join()#if k < p.len() { linebreak(justify: true) }]) }
      }
      let beside-height(n) = measure(box(width: col-w)[#beside-par(n)]).height
      // A line stands beside the cap when the cap's lines reach it: the space between two
      // paragraphs beside it, beyond their lines' own, takes none of them.
      let gap = measure(box(width: col-w)[#set-par(0, [M])#set-par(1, [M])]).height - two-lines.height
      let gaps(n) = ends.slice(0, -1).filter(e => e < n).len()
      // The most words that fit beside the cap. Greedy lines of more words are never fewer,
      // so the count is found by halving. A line a little taller than the body's (a face of
      // larger capitals on it) still stands beside the cap: half the space between lines is
      // room enough, as the next line needs a whole one more.
      let max-check = calc.min(total, 80)
      let fits(n) = beside-height(n) <= beside-h + gaps(n) * gap + (line-pitch - body-ascent) / 2
      let low = 0
      let high = max-check
      while low < high {
        let mid = calc.quo(low + high + 1, 2)
        if fits(mid) { low = mid } else { high = mid - 1 }
      }
      let split-idx = calc.max(low, calc.min(1, total))
      // A first word taller than the cap's lines, or the space between paragraphs beside it,
      // moves the text below down, never under it.
      let beside-h = calc.max(beside-h, beside-height(split-idx))
      // Below the cap at the full width: the rest of the paragraph cut short, unindented, and
      // the paragraphs after it.
      let far = for (i, p) in paras.enumerate() {
        let k = split-idx - start-of(i)
        if k < p.len() {
          if k > 0 or i == 0 { set par(leading: 0.88em, first-line-indent: 0pt); p.slice(calc.max(k, 0)).join(); parbreak() } else { later(p.join()) }
        }
      }

      set par(first-line-indent: 0pt, spacing: 0.88em)
      grid(
        columns: (cap-w + gutter-w, 1fr),
        column-gutter: 0pt,
        box(height: target-h, baseline: body-ascent)[#place(top + left, cap)],
        block(height: beside-h)[#beside-par(split-idx)],
      )
      far
    }
  }
}

#let scene-opening-para(body) = {
  set par(first-line-indent: 0pt)
  set text(tracking: 0.05em)
  body
}

#page(numbering: none, header: none, footer: none)[
  #set par(first-line-indent: 0pt, justify: false)
  #set text(hyphenate: false)
  #v(30%)
  #align(center)[
    #text(font: ("Garamond", "Georgia", "serif"), size: 24pt, weight: "regular")[The "Long" Road \#1]
  ]
]

#turn-to-odd(weak: true)
#page(numbering: none, header: none, footer: none)[
  #set par(first-line-indent: 0pt, justify: false)
  #set text(hyphenate: false)
  #v(30%)
  #align(center)[
    #text(font: ("Garamond", "Georgia", "serif"), size: 2.5em, weight: "regular")[The "Long" Road \#1]
    #v(0.5em)
    #text(size: 0.85em)[A Novel]
    #v(2em)
    #text(size: 0.75em, style: "italic")[by]
    #v(0.25em)
    #text(size: 1.25em, weight: "regular")[A. Writer]
  ]
]

#turn-to-odd(weak: true)
#page(header: none, footer: none)[
  #place(top + left)[#box(width: 0.88em, height: 0.88em)[#polygon(fill: black, (0.440em, 0.000em), (0.543em, 0.298em), (0.858em, 0.304em), (0.607em, 0.494em), (0.699em, 0.796em), (0.440em, 0.616em), (0.181em, 0.796em), (0.273em, 0.494em), (0.022em, 0.304em), (0.337em, 0.298em))]]
  #place(top + right)[#scale(x: -100%)[#box(width: 0.88em, height: 0.88em)[#polygon(fill: black, (0.440em, 0.000em), (0.543em, 0.298em), (0.858em, 0.304em), (0.607em, 0.494em), (0.699em, 0.796em), (0.440em, 0.616em), (0.181em, 0.796em), (0.273em, 0.494em), (0.022em, 0.304em), (0.337em, 0.298em))]]]
  #place(bottom + left)[#scale(y: -100%)[#box(width: 0.88em, height: 0.88em)[#polygon(fill: black, (0.440em, 0.000em), (0.543em, 0.298em), (0.858em, 0.304em), (0.607em, 0.494em), (0.699em, 0.796em), (0.440em, 0.616em), (0.181em, 0.796em), (0.273em, 0.494em), (0.022em, 0.304em), (0.337em, 0.298em))]]]
  #place(bottom + right)[#scale(x: -100%, y: -100%)[#box(width: 0.88em, height: 0.88em)[#polygon(fill: black, (0.440em, 0.000em), (0.543em, 0.298em), (0.858em, 0.304em), (0.607em, 0.494em), (0.699em, 0.796em), (0.440em, 0.616em), (0.181em, 0.796em), (0.273em, 0.494em), (0.022em, 0.304em), (0.337em, 0.298em))]]]
#v(144pt)
#[
  #set par(first-line-indent: 0pt)
For M.


]

]

#turn-to-odd(weak: true)
#mark-opening()
#v(144pt)
#align(center)[
  #text(font: ("Garamond", "Georgia", "serif"), size: 1.5em, weight: "bold")[Preface]
]
#v(1.5em)
#[
  #set par(first-line-indent: 0pt)
#align(center)[#set par(justify: false, first-line-indent: 0pt)
Why \- and how.]


]

#turn-to-odd()
#page(numbering: none, header: none, footer: none)[
  #set par(justify: false)
  #v(35%)
  #align(center)[
    #text(
        font: ("Garamond", "Georgia", "serif"),
        size: 24pt,
        weight: "regular",
        tracking: 0pt,
        )[PART ONE]
    #v(6pt)
    #text(font: ("Garamond", "Georgia", "serif"), size: 0.75em, weight: "regular", )[ARRIVAL]
  ]
]

#ch-stacked-title.update("Rain")
#ch-stacked-mode.update(true)
= Chapter 1

#ch-stacked-mode.update(false)
#ch-stacked-title.update(none)
#align(center)[#text(font: ("Garamond", "Georgia", "serif"), size: 12pt, weight: "regular", )[A Wet Start]]
#v(36pt)
#turn-to-odd()
#scene-header-block[
#sh-title-line[Dawn]\
]
#opening-para(replaced-text("", "I"), ([#replaced-text("It")[t] ], [was ], [a ], [dark ], [night, ], [said ], [she.],))

#quote[
#bq-kept[Words.]

#bq-attribution[— Old proverb]

]


#scene-break()

#scene-header-block[
#sh-location-line[The Inn]\
]
#scene-opening-para[#lead-in[\- a list?] 1\. Not a list, see \/usr\/bin, a \/\/ b]

#image("ornament-art.png", height: 2.0em)



#turn-to-odd()
#page(numbering: none, header: none, footer: none)[
  #set par(justify: false)
  #v(35%)
  #align(center)[
    #text(
        font: ("Garamond", "Georgia", "serif"),
        size: 24pt,
        weight: "regular",
        tracking: 0pt,
        )[PART TWO]
  ]
]

= Chapter 2

#opening-para(replaced-text("", "S"), ([#emph[#replaced-text("Short")[hort]] ], [#link("https://example.org")[link]\.],))


#scene-break()

#scene-header-block[
#sh-date-line[May]\
]


#turn-to-odd(weak: true)
#mark-opening()
#v(144pt)
#align(center)[
  #text(font: ("Garamond", "Georgia", "serif"), size: 1.5em, weight: "bold")[About the Author]
]
#v(1.5em)
#[
  #set par(first-line-indent: 0pt)
Lives by the sea.


]

