= Title
#let = 1
Text ] é ]
#set let(x: 1)
