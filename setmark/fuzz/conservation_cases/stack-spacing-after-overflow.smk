// A stack in a float taller than what is left of the page: once its children overflow, the spacing between them is none, never negative, and they are not drawn over each other.
#set page(width: 250pt, height: 200pt, margin: 20pt)
#place(auto, float: true, clearance: 1em)[w00001 w00002 #strong[w00003 #box(stroke: 0.5pt, inset: 2pt)[w00004 w00005] w00006] $sqrt("w00007") + x^2$ w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020 #box(stroke: 0.5pt, inset: 2pt)[w00021] w00022

#stack(dir: ttb, spacing: 4pt, [w00023 w00024 w00025 w00026 w00027], [w00028], [w00029])
]
