// A float at the bottom taller than its column: its content, aligned to its foot, runs above the page's top with a warning.
#set page(width: 250pt, height: 200pt, margin: 20pt, columns: 2)
#show math.equation: set text(font: "Latin Modern Math")

#place(bottom, float: true, clearance: 1em)[w00001 $x^2 + "w00002"$ w00003 w00004 w00005 w00006 w00007 w00008 w00009 w00010 w00011 w00012 w00013 w00014

w00015 w00016 w00017 w00018 w00019 w00020 w00021

]
