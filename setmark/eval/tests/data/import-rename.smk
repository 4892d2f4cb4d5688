#import "lib/m.smk"
#import m as m
#m.greet("you")
