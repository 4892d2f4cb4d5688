= Chapter One <ch1>
Some *strong* and _emph_ text with #f(x, y: 2)[body].
- item one
  continued
+ enum
/ Term: description
$ a_b^c + (x+1)/2 $
```rust
fn main() {}
```
#let f(x) = x + 1
#let (a, b) = (1, 2)
#set text(size: 12pt) if true
#show heading: it => [#it]
#import "lib.smk": a, b as c
@ch1[see]
