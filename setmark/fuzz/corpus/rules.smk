//smk set and show rules, context, and elements
#set text(size: 12pt, fill: red)
#set heading(numbering: "1.a")
#show heading: set text(size: 14pt)
#show "word": it => [*#it*]
#show strong: it => emph(it.body)
#show: it => [Before] + it
= Heading <h>
A word, *strong* and _emph_ with `raw` and ```py print(1)``` and $x^2 + sqrt(y)$.
- item
  - nested
+ enum
/ Term: description
#context text.size
#set text(lang: "de") if true
@h
