//smk closures, defaults, sinks, recursion and with
#let add(a, b: 2, ..rest) = a + b + rest.pos().len()
#let count(n) = if n <= 0 { 0 } else { count(n - 1) + 1 }
#let f = x => y => x + y
#add(1) #add(1, b: 5, 7, 8) #count(50) #f(1)(2) #repr(x => x) #repr(add.with(1))
#let g = add.with(10)
#g(b: 1) #count(200)
