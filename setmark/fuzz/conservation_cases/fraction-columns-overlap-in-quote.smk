// open: overlap (a grid of an auto and three fraction columns in a quote on a two-column page: the fraction cells drawn over each other)
#set page(width: 420pt, height: 400pt, margin: 30pt, columns: 2)

#quote(block: true)[#grid(columns: (auto, 1fr, 1fr, 1fr), gutter: 4pt, [w00001

], [w00002

], [w00003

])

]

