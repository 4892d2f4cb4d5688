#let d = (a: 1)
#{ d.x += 1 }
