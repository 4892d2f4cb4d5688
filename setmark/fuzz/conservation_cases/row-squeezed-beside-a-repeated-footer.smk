// A body row beside a repeated footer that leaves it too little room: its cells draw over the footer, with a warning.
#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")

#grid(columns: (60pt,), gutter: 4pt, [#box(stroke: 0.5pt, inset: 2pt)[w00001]

], grid.footer([w00002 w00003 w00004 w00005 w00006 w00007 w00008

]))
