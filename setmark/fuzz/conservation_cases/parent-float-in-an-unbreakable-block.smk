// A float over all the columns of a block that cannot break, with more content beside it than the page
// holds: the content past the room the float leaves is drawn over it, and is warned of now.
#set page(paper: "a4", columns: 2)
#show math.equation: set text(font: "Latin Modern Math")

#terms(([], [#quote(block: true)[#quote(block: true, attribution: [Anon])[#pad(x: 12pt, y: 4pt)[w00001 w00002 w00003 w00004 w00005

]

]

#block(breakable: false)[#place(bottom, float: true, scope: "parent", clearance: 1em)[w00006 w00007 w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 #box(stroke: 0.5pt, inset: 2pt)[w00016 w00017 w00018] w00019 w00020 w00021 w00022 w00023 w00024 w00025 w00026 w00027 w00028#footnote[w00029 w00030 w00031 w00032 w00033 w00034]

w00035 w00036 w00037 w00038 w00039 w00040 w00041 w00042 $x^2 + y$ w00043

]

#box(stroke: 0.5pt, inset: 2pt)[w00044] #box(stroke: 0.5pt, inset: 2pt)[w00045 w00046 w00047] w00048#footnote[w00049 w00050 w00051 w00052 w00053 w00054] $x^2 + y$ #box(stroke: 0.5pt, inset: 2pt)[w00055 w00056] notwithstanding w00057 w00058 w00059 w00060 w00061 #place(top + left)[] w00062 w00063 w00064 w00065 w00066 w00067 w00068 w00069 w00070 w00071 w00072 w00073 w00074 w00075 w00076 w00077 w00078 w00079 w00080#footnote[w00081 w00082 w00083 w00084 w00085 w00086 #[#block(breakable: false)[w00087 w00088 w00089 w00090 w00091 w00092 w00093 w00094 w00095 w00096 w00097

]

]] w00098 w00099 w00100 w00101 w00102 extraordinary w00103 w00104 w00105 extraordinary w00106 w00107 w00108 w00109 w00110 w00111 w00112 w00113 w00114 w00115 w00116 w00117 w00118 w00119

]

]

]))

