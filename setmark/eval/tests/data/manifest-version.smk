#import "@local/badver:0.1.0"
