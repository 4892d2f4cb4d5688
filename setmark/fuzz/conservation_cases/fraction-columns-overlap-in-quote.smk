#set page(width: 420pt, height: 400pt, margin: 30pt, columns: 2)

#quote(block: true)[#grid(columns: (auto, 1fr, 1fr, 1fr), gutter: 4pt, [w00001

], [w00002

], [w00003

])

]

