#let f() = { [a]; return [b] }
#f()
