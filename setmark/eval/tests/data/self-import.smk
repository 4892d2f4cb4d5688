#import "self-import.smk"
