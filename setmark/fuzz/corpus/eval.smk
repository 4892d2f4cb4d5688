//smk strings evaluated as code, markup and math
#eval("1 + 2") #eval("*strong*", mode: "markup") #eval("x^2", mode: "math")
#eval("let y = 2; y * 3") #eval("eval(\"1\")") #eval("#let z = 1; #z", mode: "markup")
