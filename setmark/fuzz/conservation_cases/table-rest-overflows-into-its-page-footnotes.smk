// A table row broken over three short pages whose last part's footnotes take the room it was laid out with: the rest overflows into the notes, and the compile warns that it does.
#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")

#table(columns: (auto, auto), table.header([w00001 w00002 w00003 w00004

]), [], [w00005 w00006 w00007 w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016 w00017 w00018 w00019 w00020 w00021 w00022 w00023

w00024 w00025#footnote[w00026] w00027#footnote[#strong[w00028 w00029 w00030 w00031] w00032 w00033 w00034 $sqrt(y) + x^2$ w00035] w00036

], [w00037

])
