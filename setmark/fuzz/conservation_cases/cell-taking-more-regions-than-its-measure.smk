// A numbered item holding two columns, a term list with a grid and a parent-scoped float: the
// item's cell took one region more than its measure, and the row dropped that frame (was
// lost: most of the grid's words).
#set page(width: 250pt, height: 200pt, margin: 20pt)

#enum([#columns(2, gutter: 12pt)[#terms(([], [#grid(columns: (auto,), gutter: 4pt, [w00001 w00002 w00003 w00004 w00005 w00006 w00007 w00008 w00009 w00010#footnote[] w00011 w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020

], grid.footer([w00021 w00022 w00023 w00024 w00025 w00026 w00027 #box(stroke: 0.5pt, inset: 2pt)[w00028 w00029 w00030]

]))

]))

#place(auto, float: true, scope: "parent", clearance: 1em)[#list([], [w00031

+ w00032 w00033 w00034 w00035
+ incomprehensibilities w00036 w00037 w00038 w00039
+ w00040 w00041 $x^2 + y$ w00042#footnote[] w00043 w00044 $x^2 + y$

])

]

]

])
