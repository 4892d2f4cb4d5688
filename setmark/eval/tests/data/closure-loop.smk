#let f(x) = [*#x*]
#for i in range(3) [#f(i)]
