// An inline box in padding, in a term's description that starts on a page whose room a long note took:
// its paragraph is laid out for the sliver left there (less than none inside the padding), and the box,
// cut to that, was shorter than its words, which lay over the next line.
#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")

#terms(([incomprehensibilities w00001 w00002 notwithstanding w00003 w00004 w00005 w00006 w00007 incomprehensibilities w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016 w00017#footnote[w00018 w00019 w00020 w00021 w00022 $sum_(i=1)^n i + y$ w00023 w00024 w00025 w00026 w00027 w00028 w00029 w00030 w00031 w00032 w00033 w00034 #[#block(breakable: false)[w00035 w00036 w00037 w00038 w00039 w00040 w00041 w00042 w00043 w00044

]

] w00045] w00046], []), ([w00047], [#pad(x: 12pt, y: 4pt)[#pad(x: 12pt, y: 4pt)[#box(stroke: 0.5pt, inset: 2pt)[w00048 w00049] w00050 w00051 w00052 w00053 w00054

]

]

]))

