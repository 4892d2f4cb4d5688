// A table in columns whose repeated footer leaves its body row too little room in either column: warned.
#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")

#columns(2, gutter: 12pt)[#table(columns: (auto, auto), [#terms(([w00001 #box(stroke: 0.5pt, inset: 2pt)[w00002 w00003]], []))

], table.footer([w00004

], [w00005 w00006 #place(top + left)[] w00007 w00008 w00009

]))

]

