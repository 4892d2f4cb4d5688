#import "lib/nowhere.smk"
