// A term list in a quote in three columns: the quote's and the list's indents leave its
// body less than no width, and its term ran over the next item's with no warning.
#set page(width: 250pt, height: 200pt, margin: 20pt, columns: 2)
#show math.equation: set text(font: "Latin Modern Math")

= w00001 w00002 w00003

#columns(3, gutter: 12pt)[#quote(block: true)[#terms(([w00004 w00005], [```
w00006 w00007 
```

]), ([w00008], []))

]

]

