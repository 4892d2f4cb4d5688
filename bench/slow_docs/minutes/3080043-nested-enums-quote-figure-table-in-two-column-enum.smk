#set page(width: 420pt, height: 150pt, margin: 20pt, columns: 2)
#show math.equation: set text(font: "Latin Modern Math")
#set heading(numbering: "1.1")

#enum(numbering: "1.a)", start: 3, [x], [#quote(block: true, attribution: [Anon])[#figure([x], caption: [x])

#enum(numbering: "1.a)", [w01214 w01215 w01216 #strong[w01217 w01218 w01219] w01220 w01221 w01222 w01223 #emph[x] #emph[w01225 correspondence] w01226 w01227 w01228 w01229 w01230 w01231 w01232 w01233 w01234 w01235 w01236 w01237#footnote[w01238 w01239 w01240 w01241 w01242 w01243 #box(stroke: 0.5pt, inset: 2pt)[x]] w01247 w01248 w01249 w01250 w01251 w01252 w01253 w01254#footnote[x] w01284 w01285 w01286 w01287 w01288 w01289#footnote[x] notwithstanding w01300 w01301 w01302 w01303 w01304 w01305 #place(top + left, dx: 5%, dy: 3%)[x] w01307 w01308 w01309 w01310

], [x], [#grid(columns: (60pt, 1fr, 1fr), gutter: 4pt, [x], [x], [w01318 w01319 w01320#footnote[#box(stroke: 0.5pt, inset: 2pt)[w01321 w01322 #place(horizon + left, dy: 10%)[x] w01324] w01325 w01326 w01327 #box(stroke: 0.5pt, inset: 2pt)[#place(bottom + right, dx: -12pt)[x] w01329 w01330] $x^2 + "w01331"$ w01332 #emph[x]] #emph[w01337 w01338 w01339] #box(stroke: 0.5pt, inset: 2pt)[w01340 w01341 w01342] w01343 w01344 w01345 #box(stroke: 0.5pt, inset: 2pt)[x] w01349 w01350 w01351 #box(stroke: 0.5pt, inset: 2pt)[x] #place(bottom, dy: -10%)[x] w01357 w01358 w01359

], grid.footer([w01360 w01361 w01362 w01363 w01364 w01365 w01366

], [x], [x]))

#table(columns: (60pt, 1fr, 1fr, 1fr), table.cell(rowspan: 3)[x], [x], table.cell(rowspan: 3)[x], [x], [x], [x], table.cell(rowspan: 2)[x], table.cell(rowspan: 2)[w01472 w01473 w01474 w01475 *w01476* w01477 w01478 w01479 w01480#footnote[w01481 w01482 w01483 w01484 w01485 w01486 w01487 w01488 w01489 w01490] `w01491` w01492 #place(top + left, dx: 5%, dy: 3%)[x] w01494 #emph[w01495 w01496 #emph[x] w01501#footnote[w01502 w01503 w01504 w01505 w01506 w01507 w01508 w01509 w01510 w01511 w01512 w01513 w01514 w01515 w01516 w01517 w01518 w01519 w01520 w01521 w01522 #box(stroke: 0.5pt, inset: 2pt)[x] w01525 w01526 w01527 w01528 w01529 w01530 w01531 w01532 w01533 w01534 w01535 w01536 w01537 w01538 w01539 w01540 w01541 w01542 w01543 w01544 w01545 w01546 w01547 w01548 w01549 w01550 w01551 w01552 w01553 w01554 w01555 w01556 w01557 w01558 w01559 w01560 w01561 w01562 w01563 w01564 w01565 w01566 w01567 w01568 w01569 w01570 w01571 w01572 w01573 w01574 w01575 w01576 w01577 w01578 w01579 w01580]] w01581 w01582 w01583 w01584 w01585 w01586 w01587 w01588 w01589 #place(bottom + left, dx: 5%, dy: -3%)[x] w01592 w01593 w01594 w01595 w01596 w01597

], [x], [x], [x])

], [w01638 w01639 w01640 w01641 w01642 #emph[notwithstanding w01643 w01644 w01645#footnote[#[#block(breakable: true, stroke: 0.5pt, inset: 6pt)[w01646 w01647 #emph[x] w01650 #strong[x] w01655 w01656 w01657 w01658 w01659 w01660 w01661

]

] w01662 w01663 w01664 #box(stroke: 0.5pt, inset: 2pt)[w01665] w01666]] w01667 w01668 w01669 w01670#footnote[x] #emph[x] w01675 w01676 w01677 w01678 `w01679` w01680 w01681 lighthouse w01682 w01683 w01684 w01685 w01686 w01687 w01688 w01689 w01690 w01691 w01692 w01693 w01694 w01695 w01696 w01697 #place(horizon + left, dy: 10%)[x] w01700 w01701#footnote[w01702 w01703 w01704 w01705 w01706 w01707 w01708] w01709 #place(horizon + left, dx: 6pt, dy: 4pt)[x] w01711 w01712#footnote[x] w01719 #strong[x] w01723 w01724 w01725 w01726 w01727 #place(horizon + left, dx: 6pt, dy: 4pt)[x]

], [#heading(level: 2)[x]

#enum([x], [w01758 w01759 w01760 w01761 w01762 w01763 *w01764* w01765 #place(top + left, dx: 12pt)[x] w01767 `w01768` w01769

w01770 w01771 w01772 w01773 #strong[x] w01775 w01776 w01777 w01778 w01779 w01780 $x^2 + "w01781"$ w01782 *w01783 w01784 w01785 w01786* w01787 w01788 w01789 w01790 w01791 w01792 w01793 w01794#footnote[w01795 w01796 w01797 #box(stroke: 0.5pt, inset: 2pt)[x] w01801 #[#block(breakable: true, stroke: 0.5pt, inset: 6pt)[w01802 w01803 w01804 w01805 w01806 w01807 w01808 incomprehensibilities w01809 w01810 *w01811 w01812 w01813* w01814

]

] w01815 w01816 #box(stroke: 0.5pt, inset: 2pt)[x] w01820 w01821] w01822 w01823 w01824#footnote[x] w01834 w01835 w01836 w01837

], [x], [x], [x], [x], [x])

], [x], [#place(auto, float: true, scope: "parent", clearance: 1em)[w02041 w02042 w02043 w02044 w02045 w02046 w02047 w02048 w02049 w02050#footnote[x]

w02054 w02055 w02056 w02057#footnote[x] w02080#footnote[x] #emph[x] w02091 w02092 w02093 w02094 w02095 w02096

]

])

#columns(2, gutter: 12pt)[#heading(level: 1, numbering: "I.a")[x]

w02098 w02099 w02100

#place(center, dx: 6pt, dy: 4pt)[x]

]

]

w02103 #place(top + left, dx: 12pt)[x] w02106 `w02107` w02108

], [x], [#list([#place(bottom, float: true, scope: "parent", clearance: 1em)[#grid(columns: (1fr, 1fr), gutter: 4pt, [x], [x], [x], [x], grid.cell(rowspan: 2)[x], [x], [x], grid.cell(colspan: 2)[x], grid.cell(rowspan: 2)[x], [x], grid.cell(rowspan: 3)[x], grid.cell(rowspan: 2)[x], [x], grid.cell(rowspan: 2)[x], [x], grid.cell(colspan: 2)[x], [x], [x], grid.cell(colspan: 2)[x], [x], [x], grid.cell(rowspan: 3)[x], grid.cell(rowspan: 3)[x], [x], grid.cell(rowspan: 3)[x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], grid.cell(rowspan: 2)[x], [x], [x], [x], [x], [x], [x], [x], grid.cell(rowspan: 2)[x], [x], grid.cell(rowspan: 2)[x], [x], [x], grid.cell(colspan: 2)[x], [x], [x], [x], [x], [x], grid.cell(rowspan: 3)[x], [x], [x], [x], [x], grid.cell(rowspan: 2, colspan: 2)[x], [x], [x], [x], [x], [x], grid.cell(rowspan: 3)[x], [x], [x], grid.cell(colspan: 2)[x], [x], grid.cell(rowspan: 2)[x], [x], [x], [x], [x], [x], grid.cell(rowspan: 3)[x], grid.cell(rowspan: 3)[x], [x], grid.cell(rowspan: 3)[x], [x], grid.cell(rowspan: 2)[x], [x], [x], [x], grid.cell(rowspan: 2)[x], [x], [x], [x], grid.cell(rowspan: 2)[x])

]

], [#place(top, float: true, clearance: 1em)[#heading(level: 1, numbering: "I.a")[x]

#table(columns: (1fr, 1fr, 1fr, 1fr), table.header(repeat: false, [x], [x], [x], [x]), [x], [x], [x], [x], table.cell(rowspan: 3)[x], table.cell(rowspan: 2)[x], [x], table.cell(rowspan: 2)[x], table.cell(rowspan: 2)[$sqrt("w03184") + x^2$ w03185

], [x], [x], [w03192 #place(bottom + right, dx: -5%, dy: -3%)[w03193 w03194] #strong[x] w03199

], [x], table.cell(rowspan: 2)[x], [#box(stroke: 0.5pt, inset: 2pt)[#place(horizon + right, dx: -6pt, dy: 4pt)[w03245] w03246] w03247

], [x], [w03254#footnote[x] #place(horizon + right, dx: -5%, dy: 3%)[x] #place(top + right, dx: -6pt, dy: 4pt)[w03261 w03262] w03263

], table.cell(rowspan: 2)[x], [x], [x], [x], [x])

]

], [#heading(level: 3, numbering: none)[x]

#terms(([x], [w03292 w03293 w03294 w03295 w03296 notwithstanding w03297 w03298 w03299 w03300 w03301 w03302 w03303 w03304 w03305 w03306 #box(stroke: 0.5pt, inset: 2pt)[x] w03309 w03310 w03311 extraordinary w03312 w03313 #box(stroke: 0.5pt, inset: 2pt)[x] w03319 w03320 #emph[x] w03322 #strong[x] #place(horizon + right, dx: -5%, dy: 3%)[x] w03326 w03327 #emph[x] $"w03330"/2$ w03331 w03332

]), ([x], [#align(right)[w03336 w03337 w03338 w03339 w03340 #place(horizon + left, dy: 10%)[x] w03342 w03343 w03344 $sqrt("w03345") + x^2$ w03346 w03347 w03348 w03349 w03350 w03351 w03352 w03353 *w03354 w03355 w03356 w03357* w03358 w03359 w03360 w03361 w03362 incomprehensibilities w03363 w03364

]

w03365 w03366 w03367 w03368 w03369 #strong[x] w03374 w03375

]), ([x], [x]), ([x], [x]))

], [x], [x], [x], [x], [x])

w05968 w05969 w05970 w05971 w05972 w05973 w05974 w05975 w05976 w05977 w05978 $sqrt("w05979") + x^2$ w05980 $sqrt("w05981") + x^2$ w05982 w05983 $x^2 + "w05984"$ w05985 w05986 #place(top, dy: 10%)[x] w05989 _w05990 w05991 w05992 w05993_ `w05994` w05995 w05996 w05997 w05998 #strong[x] $sqrt("w06002") + x^2$ w06003#footnote[x] $"w06020"/2$ w06021 w06022 w06023 w06024 w06025 w06026 w06027#footnote[x] #place(center, dx: 12pt)[x] w06034 w06035 w06036 w06037 w06038 w06039 #emph[x] #place(bottom + left, dy: -10%)[x] w06045 #box(stroke: 0.5pt, inset: 2pt)[x] w06049 w06050 w06051 w06052 w06053 w06054 w06055 w06056

], [x], [x])

