// Four fraction columns in a nested table too narrow for their words: each keeps its longest word, and the table overflows with a warning instead of drawing the words over each other.
#set page(paper: "a4")
#table(columns: (60pt,), [#enum([#table(columns: (1fr, 1fr, 1fr, 1fr), [w00001], [w00002])])])
