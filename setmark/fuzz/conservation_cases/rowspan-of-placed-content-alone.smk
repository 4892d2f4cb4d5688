// A rowspan holding only placed content, over rows nothing else gives a height (its content was lost).
#set page(paper: "a4")

#grid(columns: (auto,), gutter: 4pt, grid.cell(rowspan: 2)[#place(top + left)[w00001

]

])

w00002
