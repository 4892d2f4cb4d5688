#import "lib/cycle-b.smk"
