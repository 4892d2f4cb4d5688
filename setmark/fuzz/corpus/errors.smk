//smk errors everywhere: each is reported, none is fatal
#let x = 1
#(x + "a")
#unknown
#(1 / 0)
#calc.rem(1, 0)
#"a".at(10)
#(9223372036854775807 + 1)
#datetime(year: 3000000000, month: 1, day: 1)
#assert(false, message: "no")
#eval("(")
#let f(x) = f(x)
#f(1)
#import "/missing.smk"
#include "/main.smk"
#(a: 1).b
#range(3).map(x => x.y)
#break
