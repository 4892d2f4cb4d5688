#eval("a *b*", mode: "markup") #eval("x^2", mode: "math") #eval("")
