#for i in range(2) { show par: set block(below: 1em) }
#show block: set block(above: 1em)
x
