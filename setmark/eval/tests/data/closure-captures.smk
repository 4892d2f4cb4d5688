// One closure's syntax met again with other values outside it: each closure made keeps the
// values of its own making.
#let made = ()
#for i in range(3) { made.push(() => i * 10) }
#made.map(f => f()).map(str).join(",")

// A name read before the body binds it is captured; the later reads see the binding.
#let y = 1
#let g() = { let a = y; let y = 2; a + y }
#g()

// Parameters, a named default and a nested closure over the outer one's parameter.
#let k = 100
#let add(k, by: k) = (x) => x + k + by
#add(1)(2), #add(1, by: 5)(2)

// A name read in code and in math, and context expressions made in a loop.
#let nn = 7
#let h() = [#nn $nn + 1$]
#h()
#for j in range(2) { let w = str(j); context w }
