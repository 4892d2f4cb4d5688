// A rowspan cell holding a heading and a figure, in a numbered item: the figure moved on past
// the heading took a region more than the rowspan's rows have, and that frame was dropped
// (was lost: the figure's words).
#set page(width: 250pt, height: 200pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")

#enum([#table(columns: (auto, auto), [], table.cell(rowspan: 3)[#heading(level: 1)[]

#figure([#table(columns: (auto,), [w00001 w00002

], [w00003 w00004 w00005 w00006 w00007 w00008 w00009 w00010

])

])

], table.footer([#grid(columns: (auto,), gutter: 4pt, [w00011 w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020

])

]))

])

