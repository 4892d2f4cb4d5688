// A figure's table in an unbreakable block taller than the page, then a paragraph: the paragraph comes after the figure, not over its last rows.
#set page(width: 420pt, height: 400pt, margin: 30pt)
#terms(([], [#block(breakable: false, stroke: 0.5pt, inset: 6pt)[#figure([#table(columns: (60pt,), [w00001 w00002 w00003 w00004 w00005 w00006 $x^2 + y$ w00007 w00008], [w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020 w00021])])

w00022
]]))
