#set page(width: 250pt, height: 200pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")

#pad(x: 12pt, y: 4pt)[#grid(columns: (auto, auto), gutter: 4pt, grid.header([w00001 w00002 w00003

]), [], [w00004 #box(stroke: 0.5pt, inset: 2pt)[w00005 w00006 w00007] w00008

], grid.footer([], [w00009#footnote[] w00010 w00011 w00012 w00013

]))

]

