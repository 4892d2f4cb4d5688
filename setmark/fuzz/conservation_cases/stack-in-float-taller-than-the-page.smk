// A stack whose children overflow a float: the stack keeps their height, so the float knows it is taller than the page and warns.
#set page(width: 250pt, height: 200pt, margin: 20pt)
#place(auto, float: true, clearance: 1em)[w00001 w00002 #strong[w00003 #box(stroke: 0.5pt, inset: 2pt)[w00004 w00005] w00006] $sqrt("w00007") + x^2$ w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020 w00021 w00022 w00023 w00024 w00025 w00026

#stack(dir: ttb, spacing: 4pt, [w00027 w00028 w00029 w00030 w00031], [w00032], [w00033])
]
