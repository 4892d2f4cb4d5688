// A term list in three columns in three columns: its indent is wider than its column, so
// its words were set in less than no width and ran into the next column with no warning.
#set page(width: 250pt, height: 200pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")

#columns(3, gutter: 12pt)[#columns(3, gutter: 12pt)[#terms(([], []), ([w00001 w00002 w00003 w00004 w00005 w00006 w00007 w00008 w00009 w00010], []))

]

]

