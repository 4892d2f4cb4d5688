#import "lib/m.smk": greet, answer as a
#greet("Ann") #a
#include "lib/m.smk"
