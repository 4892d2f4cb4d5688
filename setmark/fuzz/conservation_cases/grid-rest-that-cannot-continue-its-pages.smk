// open: off-page (a repeated footer taller than the room a page leaves: its cells' frames are no taller than their region, so the grid does not see the rows overflow and warns only that text lies outside the page)
#set page(width: 300pt, height: 200pt, margin: 20pt)
#grid(columns: (auto, 1fr), grid.header([w00001 #range(2, 40).map(i => "w" + str(i + 100000).slice(1)).join(" ")], [w00040]), ..range(41, 81).map(i => [#("w" + str(i + 100000).slice(1))]), grid.footer([#range(81, 92).map(i => "w" + str(i + 100000).slice(1)).join(" ")], [w00092#footnote[w00093 w00094]]))
