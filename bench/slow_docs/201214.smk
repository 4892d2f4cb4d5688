#set page(width: 300pt, height: 260pt, margin: 25pt, columns: 2)
#show math.equation: set text(font: "Latin Modern Math")

#enum(numbering: "1.a)", start: 3, [#grid(columns: (1fr, 1fr, 1fr, 1fr), gutter: 4pt, grid.header([w00001 `w00002` #emph[w00003 w00004 w00005] w00006 w00007

], [w00008 w00009 #box(stroke: 0.5pt, inset: 2pt)[w00010 w00011 w00012] w00013

], [w00014 w00015 w00016#footnote[w00017 w00018 w00019] $x^2 + "w00020"$

], [w00021 w00022 w00023 w00024 #emph[w00025#footnote[w00026 w00027 w00028 w00029 w00030 w00031 w00032 w00033 #box(stroke: 0.5pt, inset: 2pt)[#place(bottom + left, dx: 5%, dy: -3%)[w00034 w00035] w00036 w00037 w00038] w00039] #place(top + right, dx: -6pt, dy: 4pt)[w00040 w00041] w00042]

]), [w00043 w00044 w00045 *w00046* w00047

], [#place(center, dx: 6pt, dy: 4pt)[w00048 w00049]

], [w00050 w00051 w00052 #strong[w00053 #strong[w00054] w00055 w00056] w00057

], [w00058 w00059 w00060 w00061 w00062 $x^2 + "w00063"$ w00064 #box(stroke: 0.5pt, inset: 2pt)[w00065 w00066] #box(stroke: 0.5pt, inset: 2pt)[w00067 w00068] w00069 w00070 $sum_(i=1)^n i + "w00071"$ $x^2 + "w00072"$ w00073 w00074 w00075 w00076 w00077 w00078 w00079 #place(horizon + left, dx: 12pt)[w00080] w00081 w00082 w00083 w00084 w00085 w00086 w00087 w00088 w00089 w00090 w00091 w00092

], grid.cell(colspan: 4)[w00093 w00094 w00095

], [w00096 w00097 w00098 w00099 #place(top + right, dx: -12pt)[w00100] w00101

], grid.cell(colspan: 2)[*w00102 w00103 w00104* #strong[w00105 w00106 w00107]

], [w00108 w00109 w00110 #place(bottom + right, dx: -12pt)[w00111]

], [`w00112` w00113 w00114 w00115 w00116

], [w00117 w00118 w00119 w00120 w00121 w00122 w00123 w00124 w00125 #place(top + left, dx: 12pt)[w00126] w00127 w00128 w00129 w00130#footnote[w00131 #box(stroke: 0.5pt, inset: 2pt)[w00132 w00133] w00134 w00135 w00136 w00137 $sqrt("w00138") + x^2$ #[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[w00139 w00140 w00141 #emph[w00142 w00143 w00144 w00145] w00146 w00147 w00148 w00149 w00150

]

] w00151 w00152] w00153 w00154 w00155 w00156

], [w00157

], [w00158 w00159 w00160 `w00161`

], [#box(stroke: 0.5pt, inset: 2pt)[w00162 w00163 w00164] _w00165 w00166 w00167 w00168_ w00169

], [w00170#footnote[w00171] w00172 w00173 w00174

], grid.cell(colspan: 2)[w00175#footnote[w00176] w00177 w00178 w00179

], grid.cell(rowspan: 2)[w00180 w00181

], [w00182

], grid.cell(colspan: 2)[w00183

], [w00184 w00185

], grid.cell(rowspan: 2)[w00186 w00187 w00188 w00189 w00190 w00191

], [`w00192` w00193 w00194

], [`w00195` w00196

], [w00197 w00198 w00199 w00200 w00201

], grid.cell(rowspan: 3)[*w00202 w00203 w00204* w00205 `w00206` w00207 w00208 w00209

], [w00210 $"w00211"/2$ w00212 w00213

], [w00214 w00215 w00216 w00217 w00218

], [`w00219` w00220 w00221 w00222 w00223 w00224

], [w00225

], [`w00226` w00227 w00228

], [w00229 w00230 w00231 w00232 w00233 w00234

], [w00235 w00236 w00237

], [w00238 w00239 #strong[w00240 #place(bottom + left, dx: 6pt, dy: -4pt)[w00241] #box(stroke: 0.5pt, inset: 2pt)[w00242 #place(top, dx: 5%, dy: 3%)[w00243 w00244] w00245]] w00246 w00247 w00248

], grid.cell(rowspan: 2)[w00249 w00250 w00251 w00252

], [w00253 w00254 w00255 w00256 w00257 w00258 w00259 w00260 w00261 w00262 #box(stroke: 0.5pt, inset: 2pt)[w00263 w00264 w00265] w00266 w00267 w00268 w00269 w00270 w00271 w00272 w00273 w00274 w00275 w00276 w00277 w00278 w00279 #place(bottom + right, dy: -10%)[w00280] w00281 w00282 w00283 w00284 w00285 #place(top + left, dx: 6pt, dy: 4pt)[w00286 w00287] w00288

], [w00289 w00290 w00291 w00292

], [w00293 w00294

], [w00295 w00296 w00297 w00298 w00299

], grid.cell(colspan: 2)[w00300 w00301 w00302 w00303 #box(stroke: 0.5pt, inset: 2pt)[w00304 w00305] w00306

], grid.cell(rowspan: 2, colspan: 2)[w00307 w00308 w00309

], grid.cell(rowspan: 2)[w00310 w00311 w00312 #strong[w00313 `w00314`] w00315

], grid.cell(rowspan: 2)[w00316 w00317 w00318 w00319

], [w00320 w00321 w00322 w00323 w00324 w00325 $x^2 + "w00326"$ w00327 w00328 w00329 #emph[w00330 w00331 w00332] w00333

], grid.cell(rowspan: 2)[w00334 w00335 w00336 w00337

], [w00338 `w00339` w00340 `w00341` w00342 w00343

], [w00344 w00345 w00346

], [w00347 #place(center, dx: 5%, dy: 3%)[w00348] w00349

], grid.cell(colspan: 2)[w00350 w00351 w00352 w00353 w00354 w00355 w00356 #box(stroke: 0.5pt, inset: 2pt)[w00357] w00358 w00359 w00360

], [w00361 w00362 w00363 w00364

], [w00365

], [w00366 w00367

], [w00368 w00369 $x^2 + "w00370"$

], grid.cell(rowspan: 3, colspan: 2)[w00371 w00372 w00373

], [$sum_(i=1)^n i + "w00374"$ w00375 w00376 w00377 #place(top, dx: 12pt)[w00378 w00379] w00380 w00381 w00382 w00383

], grid.footer([w00384 #emph[*w00385 w00386 w00387* w00388 w00389 w00390]

], [w00391 w00392 w00393 w00394 w00395 $sqrt("w00396") + x^2$

], [w00397 w00398

], [w00399 w00400

]))

], [#table(columns: (1fr, 1fr, 1fr), [w00401 w00402 w00403 w00404 $"w00405"/2$ w00406#footnote[#[#block(breakable: true)[w00407 w00408 w00409 w00410 w00411 w00412

]

] w00413 w00414 w00415] w00416 w00417 #strong[#place(horizon + right)[w00418] _w00419 w00420 w00421_ w00422 w00423] w00424 _w00425 w00426 w00427_ w00428 w00429 #emph[$sum_(i=1)^n i + "w00430"$ w00431 w00432] w00433 w00434 w00435 w00436 w00437

], [#box(stroke: 0.5pt, inset: 2pt)[#place(top + right)[w00438 w00439] w00440] w00441 #box(stroke: 0.5pt, inset: 2pt)[w00442 #place(horizon + left, dx: 12pt)[w00443]] w00444 $sum_(i=1)^n i + "w00445"$ w00446 w00447 w00448 w00449 w00450 w00451 w00452 #box(stroke: 0.5pt, inset: 2pt)[w00453] w00454 #box(stroke: 0.5pt, inset: 2pt)[w00455] #box(stroke: 0.5pt, inset: 2pt)[w00456]

], [#strong[w00457 w00458 w00459] w00460

], table.cell(rowspan: 3)[w00461 w00462 w00463 w00464

], table.cell(rowspan: 2)[w00465 w00466 w00467

], [w00468#footnote[w00469 w00470 #box(stroke: 0.5pt, inset: 2pt)[w00471 w00472 w00473] w00474 w00475 w00476 w00477 w00478] w00479 #box(stroke: 0.5pt, inset: 2pt)[w00480 w00481 w00482]

], [w00483 #place(bottom + right)[w00484 w00485] w00486 _w00487_

], [w00488 w00489 w00490 w00491 w00492 #emph[*w00493 w00494 w00495 w00496*]

])

#grid(columns: (60pt,), gutter: 4pt, [w00497 w00498 w00499 w00500 w00501 w00502 w00503 `w00504` w00505

], [w00506 w00507 w00508 #emph[$sqrt("w00509") + x^2$ #place(top + right)[w00510]]

], [w00511

], grid.cell(rowspan: 2)[w00512 w00513 w00514 w00515#footnote[w00516 #emph[w00517 w00518 w00519 w00520] w00521 w00522 w00523] w00524 w00525

], grid.cell(rowspan: 3)[w00526 w00527 w00528 w00529 w00530

], [w00531 w00532 w00533 w00534

], grid.cell(rowspan: 3)[w00535

], [#box(stroke: 0.5pt, inset: 2pt)[w00536 w00537 #place(top + right, dx: -5%, dy: 3%)[w00538 w00539]] w00540 _w00541 w00542_ w00543 `w00544`

], [#strong[w00545 _w00546 w00547 w00548 w00549_ w00550 w00551] w00552 w00553 `w00554` w00555

])

], [#box(stroke: 0.5pt, inset: 2pt)[w00556 w00557 w00558] w00559 $sqrt("w00560") + x^2$ w00561 w00562 $x^2 + "w00563"$ w00564 w00565 w00566 w00567 w00568 w00569

#block(breakable: false)[w00570 w00571 w00572 w00573 w00574 w00575 extraordinary #emph[w00576 w00577] w00578 w00579 w00580 w00581 extraordinary w00582 $sqrt("w00583") + x^2$ w00584 w00585 w00586 w00587 w00588#footnote[w00589 w00590 w00591 w00592 w00593 w00594 `w00595` w00596 w00597 w00598 w00599 w00600 w00601 w00602 w00603 w00604 w00605 w00606 w00607 w00608 w00609 $"w00610"/2$ w00611 w00612 w00613 #emph[w00614] $"w00615"/2$ w00616 w00617 w00618 w00619 w00620 w00621 w00622 w00623 w00624 w00625 w00626 w00627 w00628 #box(stroke: 0.5pt, inset: 2pt)[w00629 w00630 w00631] w00632 #strong[w00633 w00634] notwithstanding w00635 #[#block(breakable: true)[#box(stroke: 0.5pt, inset: 2pt)[w00636] w00637 w00638 w00639 w00640 *w00641 w00642 w00643 w00644* $"w00645"/2$ #emph[w00646]

]

] w00647 w00648 w00649 w00650 w00651 w00652 w00653 w00654 w00655] w00656 _w00657 w00658 w00659_ w00660 w00661 w00662 w00663 w00664 w00665 #strong[w00666 w00667 w00668] w00669

$x^2 + "w00670"$ w00671 w00672 w00673 #strong[w00674 w00675 w00676#footnote[w00677 w00678 w00679 w00680 w00681]] w00682 w00683 w00684

w00685 w00686 w00687 w00688 w00689 w00690 w00691 w00692 w00693 w00694 w00695#footnote[w00696 w00697 w00698 #strong[w00699 w00700 w00701] w00702 w00703 w00704] w00705 w00706 w00707 w00708 w00709 _w00710 w00711 w00712 w00713_ w00714 w00715 w00716 #box(stroke: 0.5pt, inset: 2pt)[w00717 w00718 w00719] w00720 w00721 w00722 w00723 w00724 $x^2 + "w00725"$

]

])

```
w00726 w00727 w00728 w00729
w00730 w00731 w00732 
```

#quote(block: true, attribution: [Anon])[#grid(columns: (60pt, 1fr), gutter: 4pt, grid.header([w00733 w00734

], [w00735 w00736 w00737

]), [w00738 w00739#footnote[w00740 w00741 w00742 w00743 w00744 $sqrt("w00745") + x^2$ #[#block(breakable: true, stroke: 0.5pt, inset: 6pt)[w00746 w00747 w00748 w00749 w00750 w00751 *w00752 w00753 w00754 w00755* w00756

]

]] w00757 w00758 w00759 w00760

], grid.footer([`w00761` w00762 w00763 w00764 w00765

], [w00766 w00767

]))

#place(top, float: true, clearance: 1em)[w00768 w00769 $sum_(i=1)^n i + "w00770"$ w00771 w00772 $x^2 + "w00773"$ correspondence w00774 w00775

]

*w00776 w00777* #strong[#box(stroke: 0.5pt, inset: 2pt)[w00778 w00779 w00780] w00781 w00782 w00783] w00784 w00785 w00786 $x^2 + "w00787"$ w00788 $"w00789"/2$ w00790 w00791 w00792 w00793 w00794 w00795 w00796 `w00797` w00798 notwithstanding

]

#box(stroke: 0.5pt, inset: 2pt)[w00799 w00800 w00801 #place(bottom + left, dy: -10%)[w00802 w00803]] w00804
