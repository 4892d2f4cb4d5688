// A stack in a block that cannot break, beside a figure at the block's foot: its last two children, past the
// room the figure leaves, were drawn at one height; they follow one another now, and the figure is warned of.
#set page(width: 300pt, height: 260pt, margin: 25pt)
#show math.equation: set text(font: "Latin Modern Math")

#block(breakable: false, stroke: 0.5pt, inset: 6pt)[#figure([#table(columns: (60pt,), [w00001 w00002 w00003 w00004 w00005 w00006

])

], caption: [w00007 w00008 w00009 w00010 w00011

], placement: bottom)

#heading(level: 1, numbering: "I.a")[]

#stack(dir: ttb, spacing: 4pt, [#box(stroke: 0.5pt, inset: 2pt)[w00012 w00013 w00014] w00015 w00016

], [w00017

], [w00018

])

]

