//smk arrays, dictionaries, strings and method calls on library values
#let a = (3, 1, 2)
#let d = (k: 1, m: "x")
#{
  d.insert("z", a.sorted())
  a.push(4)
  [#a.rev() #a.sorted() #a.slice(1) #a.zip(a) #(a * 2).len() #a.flatten() #a.map(str).join("-")]
  [#d.keys() #d.values() #d.pairs() #("k" in d) #(d + (q: 0)) #a.enumerate()]
  [#"a,b,c".split(",") #"abc".rev() #upper("abc") #"é".len() #"x y".replace(" ", "_") #"aXb".find(regex("[A-Z]"))]
  [#calc.max(1, 5) #calc.rem(7, 3) #int("12") #str(1.5) #repr((:)) #type(a) #range(5).filter(x => calc.even(x))]
  [#(a.at(10, default: 0)) #"ab".at(5, default: "?") #("ab" * 3) #(1pt + 10%) #version(1, 2) #duration(days: 2)]
}
