#let greet(name) = [Hello, #name!]
#let answer = 42
Module body
