#import "@local/tools:1.2.0"
#import tools: shout
#shout("hi") #tools.version
