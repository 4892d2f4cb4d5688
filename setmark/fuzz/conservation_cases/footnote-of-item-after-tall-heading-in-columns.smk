// A numbered list on three columns whose second item is a heading too tall for a column: the third item's note waits for its marker instead of printing a page before it.
#set page(width: 420pt, height: 150pt, margin: 20pt)

#columns(3, gutter: 12pt)[#enum([w00001#footnote[]

], [= w00002 w00003 w00004 w00005 w00006

], [w00007#footnote[w00008]

])

]

