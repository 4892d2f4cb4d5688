// The last cell, over three rows, of a one-column table in a figure (was lost: measured in what the rows before it left of the only region, it needed nothing and was never placed).
#set page(width: 420pt, height: 400pt, margin: 30pt)

#figure([#table(columns: (60pt,), [w00001 w00002 w00003

], [#strong[w00004 w00005] w00006 w00007

], [w00008 w00009 w00010

], [w00011 #box(stroke: 0.5pt, inset: 2pt)[w00012 w00013] w00014 w00015

], [w00016 w00017 w00018 w00019 w00020

], table.cell(rowspan: 3)[w00021

])

])
