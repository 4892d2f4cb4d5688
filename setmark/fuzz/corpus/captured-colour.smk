//smk a closure that captures a colour is hashed when called (found by the fuzzer)
#let c = red
#let f(x) = c
#f(1)
#show: it => [#(text.with(fill: green))] + it
x
