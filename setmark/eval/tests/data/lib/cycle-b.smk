#import "../cycle-a.smk"
