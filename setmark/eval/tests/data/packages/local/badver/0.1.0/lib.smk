#let x = 1
