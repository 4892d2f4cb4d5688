// A word wider than its column runs into the next one, over its text, with a warning.
#set page(width: 250pt, height: 200pt, margin: 20pt)

w00001 w00002 #box(stroke: 0.5pt, inset: 2pt)[w00003 w00004] w00005

#terms(([w00006], [#figure([extraordinary w00007 extraordinary w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016], caption: [w00017 w00018 w00019])]), ([], [#columns(2, gutter: 12pt)[incomprehensibilities w00020 w00021 w00022]]))
