// A table whose repeated header has footnotes, and whose rowspan cell's last lines never fit beside the header and the notes it brings to each page (pages without end).
#set page(width: 420pt, height: 150pt, margin: 20pt)
#table(columns: (auto, auto, auto), table.header([w00110#footnote[w00111 w00112 w00113 w00114 w00115 w00116 w00117 w00118] w00119 w00120#footnote[w00121 w00122 w00123 $"w00124"/2$ w00125] w00126], [w00127 w00128 w00129 w00130 w00131 w00132 w00133], [w00134 w00135]), table.cell(rowspan: 3)[w00150 w00151 w00152 w00153 w00154 w00155])
