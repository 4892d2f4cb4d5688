#let f(n) = eval("f(n + 1)", scope: (f: f, n: n))
#f(0)
