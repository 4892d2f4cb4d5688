// A bottom float in padding in a block that cannot break, taller than the page: cut to the page, its content,
// aligned to its foot, is drawn over its own first block inside its frame; the float is warned of.
#set page(width: 300pt, height: 260pt, margin: 25pt)
#show math.equation: set text(font: "Latin Modern Math")

#block(breakable: false, stroke: 0.5pt, inset: 6pt)[#pad(x: 12pt, y: 4pt)[#place(bottom, float: true, clearance: 1em)[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[#box(stroke: 0.5pt, inset: 2pt)[w00001]

]

#terms(([w00002 w00003], [w00004 w00005 w00006 w00007 w00008 w00009 w00010

w00011 w00012 w00013 w00014 w00015 w00016 w00017 extraordinary w00018 w00019 w00020 $sum_(i=1)^n i + y$ #box(stroke: 0.5pt, inset: 2pt)[w00021 w00022] w00023 w00024 w00025 w00026 w00027 w00028 $x^2 + y$ w00029 w00030 w00031

]))

]

]

]

