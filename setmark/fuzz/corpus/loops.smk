//smk loops with break and continue, while, destructuring
#{
  let out = ()
  for (i, x) in ("a", "b", "c").enumerate() {
    if i == 1 { continue }
    out.push(x + str(i))
  }
  let n = 0
  while n < 5 { n += 1; if n == 4 { break } }
  let (a, b, ..c) = (1, 2, 3, 4)
  for (k, v) in (x: 1, y: 2) { out.push(k) }
  [#out.join(", ") #n #a #b #c]
}
#for c in "héllo" [#c]
#let i = 0
#while true { i += 1; if i > 3 { break } }
