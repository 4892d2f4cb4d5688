#let f(x) = [*#x*]
#for i in (0, 1, 2) [#f(i) ]
