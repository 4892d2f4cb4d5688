#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")
#set heading(numbering: "1.1")

#table(columns: (auto, auto), table.header([], [w00001 w00002 w00003 w00004 w00005

]), [], table.cell(rowspan: 2)[], [#table(columns: (auto, 1fr, 1fr), [], table.cell(colspan: 2)[w00006 w00007#footnote[] w00008 w00009 w00010

], [], table.cell(rowspan: 2)[#box(stroke: 0.5pt, inset: 2pt)[w00011 w00012 w00013] _w00014_

], [w00015

], [#box(stroke: 0.5pt, inset: 2pt)[w00016] #place(bottom + right, dx: -12pt)[w00017]

])

], [#table(columns: (auto, auto), table.cell(colspan: 2)[], [w00018 w00019

], [w00020 #place(bottom + right)[w00021] $y/2$

], [], table.cell(rowspan: 3)[w00022 w00023

], [w00024 w00025 w00026 w00027 `w00028` w00029 w00030 w00031 w00032 w00033 _w00034_ w00035 w00036

w00037 w00038 w00039 w00040 w00041 w00042 w00043 w00044 #place(bottom)[] _w00045_ w00046 w00047

], [w00048 w00049 w00050 w00051 w00052 w00053 w00054 w00055 w00056 $sum_(i=1)^n i + "w00057"$ w00058 w00059

], [w00060 w00061 #box(stroke: 0.5pt, inset: 2pt)[w00062 w00063 #place(bottom + right)[w00064]] w00065 w00066 w00067 w00068 w00069 w00070 #place(top + right, dy: 10%)[w00071] w00072 #place(bottom + right, dx: -6pt, dy: -4pt)[w00073 w00074] w00075 w00076#footnote[w00077 w00078 w00079 w00080 w00081 w00082 w00083 w00084 w00085 #[#list([w00086 w00087 w00088 w00089 w00090 w00091

], [w00092 w00093 w00094 w00095 w00096

])

]] w00097 w00098 w00099 w00100 w00101 _w00102_ w00103 w00104

])

])

