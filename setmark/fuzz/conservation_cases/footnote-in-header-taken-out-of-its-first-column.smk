// A header that stands alone in the first column is taken out there and repeated in the
// next one: the footnote goes with that repetition (was lost when repetitions left their
// footnotes out).
#set page(width: 420pt, height: 150pt, margin: 20pt, columns: 2)
#grid(columns: (1fr, 1fr, 1fr), gutter: 4pt, grid.header([w00001 w00002 w00003 w00004#footnote[w00005] w00006 w00007 w00008

]), [w00009

])
