//smk imports of virtual files, by name, as a module, and everything
#import "/lib0.smk": double, base
#import "/lib1.smk" as m
#import "/lib1.smk": *
= Result #double(base)
#m.twice(3) and #twice("ab")
#include "/lib0.smk"
//file lib0.smk
#let base = 21
#let double(x) = x * 2
Some text of lib0.
//file lib1.smk
#import "/lib0.smk": double
#let twice(x) = (x, x).map(y => if type(y) == int { double(y) } else { y }).map(str).join()
