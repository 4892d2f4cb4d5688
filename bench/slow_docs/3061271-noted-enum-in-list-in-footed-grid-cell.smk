#set page(width: 250pt, height: 200pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")


#grid(columns: (auto, 1fr), gutter: 4pt, grid.header([w00001 w00002 w00003 `w00004`

], [x]), grid.cell(colspan: 2)[x], [x], [x], [x], [x], grid.cell(colspan: 2)[```
w00104 w00105 w00106 
```

#list([#stack(dir: ttb, spacing: 4pt, [x])

#enum(full: true, reversed: true, [x], [x], [#box(stroke: 0.5pt, inset: 2pt)[x]

w00177 #place(horizon + left, dx: 6pt, dy: 4pt)[x] w00179 w00180 #place(bottom + right, dx: -12pt)[x] w00183 w00184 w00185 w00186 w00187 #emph[x] w00189 $x^2 + "w00190"$ w00191 w00192 w00193 w00194 w00195

], [w00196 w00197 w00198 w00199 w00200 w00201 w00202 w00203 w00204 w00205 w00206 w00207 w00208 w00209 w00210 w00211#footnote[w00212 w00213 _w00214_ w00215 #box(stroke: 0.5pt, inset: 2pt)[x] #box(stroke: 0.5pt, inset: 2pt)[x] w00224 w00225 w00226 w00227 w00228 w00229 w00230 w00231 w00232 w00233 w00234] w00235 w00236 w00237 w00238 _w00239_

w00240 $sum_(i=1)^n i + "w00241"$ w00242 w00243 w00244

], [w00245 w00246 w00247 w00248 w00249 w00250 w00251#footnote[x] #box(stroke: 0.5pt, inset: 2pt)[x] w00261 w00262 w00263 w00264 w00265 w00266 #place(top + left)[x] w00269 `w00270` #emph[x] w00276 w00277 w00278 #place(horizon + left, dy: 10%)[x] w00280 w00281 w00282

], [x], [w00334 w00335 #box(stroke: 0.5pt, inset: 2pt)[w00336 w00337 #place(horizon + right, dx: -12pt)[x] w00340] w00341 w00342#footnote[x] w00369 w00370 #emph[x] w00380 #place(top)[x] $x^2 + "w00383"$ w00384 w00385 w00386 w00387 #box(stroke: 0.5pt, inset: 2pt)[w00388 w00389 #place(bottom + right, dx: -6pt, dy: -4pt)[x] w00391] w00392 w00393 w00394 w00395 $"w00396"/2$ w00397

], [x])

], [x], [x], [x], [x], [x])

], grid.cell(rowspan: 3)[x], grid.cell(rowspan: 3)[x], grid.cell(colspan: 2)[x], grid.cell(colspan: 2)[x], [x], [x], grid.cell(rowspan: 2)[x], [x], [#pad(x: 12pt, y: 4pt)[#figure([#table(columns: (60pt, 1fr, 1fr, 1fr), table.header(repeat: false, [x], [w01436 w01437 w01438 w01439 w01440 w01441

], [w01442 w01443 w01444

], [w01445 #box(stroke: 0.5pt, inset: 2pt)[x]

]), table.cell(colspan: 3)[x], [x], [x], [x], [x], table.cell(rowspan: 2)[x], table.cell(rowspan: 3, colspan: 2)[x], [x], table.cell(colspan: 2)[x], [x], [x], [x], table.cell(colspan: 2)[x], [x], table.cell(colspan: 4)[x])

], caption: [x])

#heading(level: 3)[x]

]

], grid.cell(colspan: 2)[x], grid.cell(colspan: 2)[x], [x], [x], [x], grid.cell(rowspan: 2)[x], [x], [x], [x], [x], grid.cell(rowspan: 2)[x], [x], [x], grid.cell(rowspan: 3)[x], [x], [x], [x], [x], [x], grid.cell(rowspan: 3)[x], [x], [x], [x], [x], [x], [x], [x], grid.cell(rowspan: 2)[x], grid.cell(rowspan: 3)[x], [x], [x], [x], [x], grid.cell(rowspan: 2)[x], [x], [x], [x], [x], [- w02359 w02360 w02361 w02362 w02363 w02364 w02365 #strong[x] w02371 w02372 w02373
- w02374 w02375 w02376 w02377 w02378 w02379 w02380 w02381 w02382 #place(top + right, dx: -5%, dy: 3%)[x]
  #[x]
- w02537 w02538 w02539
- w02540 w02541 `w02542` w02543 w02544 w02545 w02546 w02547 w02548 w02549
  - w02550 w02551 w02552 w02553
  - `w02554`
  - w02555 w02556 #strong[x] w02561 w02562#footnote[x] w02646 w02647 w02648 w02649 w02650 w02651 w02652
  - w02653 w02654 w02655 w02656 w02657 w02658 `w02659` w02660
  - w02661 w02662 w02663 w02664 w02665 w02666

], [x], grid.cell(colspan: 2)[x], [x], [x], grid.cell(colspan: 2)[x], grid.cell(colspan: 2)[x], [x], grid.cell(rowspan: 2)[x], [x], grid.cell(rowspan: 2)[x], [x], grid.cell(rowspan: 2)[x], [x], grid.cell(colspan: 2)[x], [x], grid.footer([w02764 w02765 #box(stroke: 0.5pt, inset: 2pt)[x] w02768 w02769 w02770

], [x]))

