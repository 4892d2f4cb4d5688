#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")
#set heading(numbering: "1.")


#table(columns: (1fr, 1fr), table.cell(rowspan: 3)[x], [#box(stroke: 0.5pt, inset: 2pt)[x]

], table.cell(rowspan: 2)[x], table.cell(rowspan: 3)[w02098 w02099 w02100 w02101

], table.cell(rowspan: 3)[x], [#[w02104 w02105 w02106 w02107#footnote[w02108 w02109 w02110 #box(stroke: 0.5pt, inset: 2pt)[x] #[#block(breakable: true)[w02114 w02115 w02116 w02117 #emph[x] w02123 w02124 w02125 #box(stroke: 0.5pt, inset: 2pt)[x] w02130 w02131 w02132 w02133 w02134 w02135 w02136 w02137 w02138 w02139 w02140 #strong[x] w02143 w02144 #strong[x] w02150 w02151 w02152 w02153 w02154 *w02155 w02156 w02157 w02158* w02159 w02160 w02161 w02162 w02163 w02164 w02165 w02166 w02167 w02168 w02169 w02170 w02171 $"w02172"/2$ w02173 w02174 w02175 w02176 w02177 #box(stroke: 0.5pt, inset: 2pt)[x] w02181 w02182 w02183 w02184 w02185

]

] w02186 w02187 w02188 w02189] w02190 #place(top)[x] w02192 w02193 w02194

])

#table(columns: (60pt, 1fr, 1fr), table.header([x], [w02199 w02200 w02201 w02202 w02203

]), table.cell(colspan: 2)[w02213 w02214 w02215 w02216 w02217

], table.cell(rowspan: 2)[x], table.cell(colspan: 2)[x], [x], table.cell(rowspan: 2)[x], [x], [w02258 w02259 w02260 w02261 w02262 w02263 w02264 w02265 w02266 w02267 w02268 w02269 w02270 #strong[x] #box(stroke: 0.5pt, inset: 2pt)[x] w02275 w02276 w02277 w02278 w02279 w02280 w02281 w02282 w02283 w02284 $sqrt("w02285") + x^2$ #place(top, dx: 12pt)[x] w02288 w02289 w02290 w02291 w02292 w02293 w02294 w02295 w02296 w02297 w02298 w02299

])

], [x], [x], [x], table.cell(rowspan: 3)[x], [x], table.cell(rowspan: 3)[x], table.cell(rowspan: 3)[x], [x], [x], [x], [x], table.cell(colspan: 2)[x], [x], [x], [x], table.cell(rowspan: 2)[x], [x], [x], table.cell(rowspan: 2)[x], [x], table.cell(rowspan: 2)[x], [x], [w02940 w02941 w02942 w02943

], table.cell(colspan: 2)[x], table.cell(rowspan: 3)[x], [x], [x], [w03009 w03010 w03011 w03012 w03013

], [x], [x], table.cell(colspan: 2)[x], [x], [x], table.cell(rowspan: 2)[x], [x], [x], table.cell(rowspan: 3, colspan: 2)[x], table.cell(rowspan: 3)[x], [x], [x], [w03208 w03209 w03210 w03211

], table.cell(colspan: 2)[x], table.cell(rowspan: 2)[x], [x], [x], [w03247 w03248 w03249 w03250 w03251#footnote[x] w03256 w03257 w03258 w03259

], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x])
