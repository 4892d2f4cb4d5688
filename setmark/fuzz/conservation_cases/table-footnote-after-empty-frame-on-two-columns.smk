// An empty stack, then a table on two columns whose second cell's long footnote fills the second column: the empty frame of the first column does not stand for the table's first frame, so the first cell's line after the break is not lost.
#set page(width: 250pt, height: 200pt, margin: 20pt, columns: 2)
#show math.equation: set text(font: "Latin Modern Math")

#stack(dir: ttb, spacing: 4pt)

#table(columns: (auto, auto, auto, auto), [w00001 w00002 w00003 w00004 w00005 w00006 $x^2 + y$ w00007 w00008

], [w00009#footnote[w00010 w00011 w00012 w00013 $sum_(i=1)^n i + "w00014"$ w00015 w00016 w00017 w00018 w00019 w00020 w00021 w00022 w00023 w00024 w00025 w00026 w00027 w00028 w00029 w00030 w00031 w00032 w00033 w00034 w00035 w00036 w00037 w00038 w00039 w00040 w00041 w00042 w00043 w00044 w00045 w00046 w00047 w00048 w00049]

])
