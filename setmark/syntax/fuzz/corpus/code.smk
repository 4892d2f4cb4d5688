#let f(x, ..rest) = (a: x, b: rest)
#for (k, v) in f(1) { [#k: #v] }
