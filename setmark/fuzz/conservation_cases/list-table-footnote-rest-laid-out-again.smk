// A table with a header in a list on two columns, its last row's footnote too long for the first column: the row's first line is not lost when the rest of the list is laid out again with the note in the second column.
#set page(width: 250pt, height: 200pt, margin: 20pt, columns: 2)
#list([#table(columns: (auto,), table.header([w00001 w00002]), [w00003 w00004], [w00005#footnote[]], [w00006 w00007#footnote[w00008 w00009 w00010 w00011 w00012 #box(stroke: 0.5pt, inset: 2pt)[w00013] w00014 w00015 w00016] w00017])])
