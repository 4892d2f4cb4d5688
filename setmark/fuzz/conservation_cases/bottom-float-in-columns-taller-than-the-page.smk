// A float at the bottom of columns in a list item, taller than the page: it runs above the page's top with a warning.
#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")

#enum([#columns(2, gutter: 12pt)[#place(bottom, float: true, clearance: 1em)[w00001 w00002 w00003 w00004 #place(top + left)[] w00005 w00006 #box(stroke: 0.5pt, inset: 2pt)[w00007 #place(top + left)[] w00008 w00009] w00010 w00011 w00012 w00013 w00014 w00015 w00016 w00017

]

]

])
