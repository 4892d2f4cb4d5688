#let shout(body) = upper(body)
#let version = "1.2.0"
