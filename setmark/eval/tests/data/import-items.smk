#import "lib/m.smk": greet, answer as a, nope
