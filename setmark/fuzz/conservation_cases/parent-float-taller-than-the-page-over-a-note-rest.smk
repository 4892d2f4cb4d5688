// A parent-scoped float taller than the page, on the page a note's rest is carried to: the float is
// warned of, and the note's rest is pushed above the top of that page (listed as off-page-warned).
#set page(width: 300pt, height: 260pt, margin: 25pt, columns: 2)

w00001 w00002 w00003#footnote[w00004 #box(stroke: 0.5pt, inset: 2pt)[w00005 w00006 w00007] w00008 w00009 w00010 w00011 w00012 w00013 w00014 #box(stroke: 0.5pt, inset: 2pt)[w00015 w00016 #place(top + left)[] w00017] w00018 w00019 #box(stroke: 0.5pt, inset: 2pt)[w00020] w00021 w00022 w00023 w00024 w00025 w00026 w00027 w00028 w00029 w00030 w00031 w00032 w00033 $x^2 + "w00034"$ w00035 w00036 w00037 w00038 w00039 w00040 w00041 w00042 w00043 w00044 w00045 w00046 w00047 w00048 w00049 w00050 w00051 w00052 w00053 w00054 w00055 w00056 w00057 w00058 w00059 w00060 w00061 w00062 w00063 w00064 #strong[w00065 w00066] w00067 w00068 w00069 w00070 w00071 w00072 w00073 w00074 w00075 w00076]

#place(bottom, float: true, scope: "parent", clearance: 1em)[w00077 w00078 w00079 w00080 w00081 w00082 #place(top + left)[] w00083 w00084 w00085 w00086 extraordinary w00087 w00088 w00089 w00090 w00091 w00092 w00093 w00094 w00095#footnote[] w00096 w00097 w00098 w00099 w00100 w00101 w00102 w00103 w00104 w00105 w00106 w00107 w00108 w00109 #box(stroke: 0.5pt, inset: 2pt)[w00110] w00111 w00112 w00113 extraordinary w00114 w00115 w00116 w00117 $x^2 + "w00118"$ w00119 w00120 w00121 w00122 w00123 w00124 extraordinary

]
