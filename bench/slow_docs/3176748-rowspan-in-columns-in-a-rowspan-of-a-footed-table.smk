#set page(width: 250pt, height: 200pt, margin: 20pt)
#table(columns: (auto,), table.cell(rowspan: 3)[#place(auto, float: true, clearance: 1em)[#stack(dir: ttb, spacing: 4pt, [w00082
])
]
#columns(3, gutter: 12pt)[#place(bottom + left, dy: -10%)[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[w00091 w00092 w00093 w00094 w00095 w00096 w00097 w00098 w00099 w00100 w00101 w00102
]
]
#table(columns: (60pt, 1fr, 1fr), [w00103 w00104 w00105 w00106
], table.cell(rowspan: 3)[w00159 w00160 #box(stroke: 0.5pt, inset: 2pt)[w00161 w00162 w00163] w00164 w00165 w00166 w00167 w00168 w00169 w00170 w00171 w00172 w00173 w00174 w00175 w00176 _w00177_ #emph[w00178 w00179] w00180 w00181 w00182 w00183 w00184 w00185 w00186 w00187 w00188 w00189 w00190 $"w00191"/2$ w00192 w00193 w00194
], [w00239 w00240 w00241 `w00242` w00243 w00244 #strong[#place(top + left, dx: 12pt)[w00245]] #strong[w00246 w00247 `w00248`] w00249#footnote[w00250 _w00251 w00252 w00253_ w00254 w00255 #box(stroke: 0.5pt, inset: 2pt)[w00256 w00257] #[#list([w00258
])
]] w00259 w00260 w00261 w00262 w00263 w00264 w00265 w00266 w00267 w00268 *w00269* w00270 #box(stroke: 0.5pt, inset: 2pt)[w00271 w00272] #box(stroke: 0.5pt, inset: 2pt)[w00273 w00274 w00275] w00276 w00277
])
#enum(numbering: "1.a)", reversed: true, [w00310 w00311 w00312 w00313 w00314 w00315 w00316 w00317 $sum_(i=1)^n i + "w00318"$ w00319 w00320 w00321 w00322 w00323 w00324 #strong[#strong[w00325 w00326 w00327] w00328 w00329] w00330 #strong[w00331 `w00332` *w00333 w00334*] w00335 w00336 w00337 *w00338 w00339 w00340* w00341 w00342 w00343
w00420 _w00421 w00422 w00423_ w00424#footnote[w00425 w00426 #emph[w00427 w00428 w00429 w00430] w00431 #box(stroke: 0.5pt, inset: 2pt)[w00432 w00433 #place(horizon + left, dx: 5%, dy: 3%)[w00434 w00435]] w00436 w00437 #[#block(breakable: true)[w00438 w00439 w00440 *w00441 w00442 w00443*
]
] w00444 w00445 w00446] w00447 _w00448 w00449 w00450_ w00451 $x^2 + "w00452"$ `w00453` w00454#footnote[w00455 w00456 w00457 w00458 w00459 #box(stroke: 0.5pt, inset: 2pt)[w00460] #box(stroke: 0.5pt, inset: 2pt)[w00461 w00462] #[#list([w00463 w00464 w00465 w00466 w00467 w00468 w00469 w00470
])
]] w00471 $sqrt("w00472") + x^2$ w00473 $"w00474"/2$ w00475 w00476 w00477 w00478 w00479 #strong[$sqrt("w00480") + x^2$] w00481 w00482 w00483
], grid.footer([#box(stroke: 0.5pt, inset: 2pt)[w00662] w00663
]))
]
], [x], table.cell(rowspan: 3)[x], [x], table.cell(rowspan: 2)[x], [x], [x], [x], [x], table.cell(rowspan: 3)[x], [x], table.cell(rowspan: 3)[x], [x], [x], [x], [x], [x], table.cell(rowspan: 2)[x], [x], [x], table.cell(rowspan: 3)[x], [x], table.cell(rowspan: 3)[x], [x], [x], [x], [x], [x], [w01310 *w01311* w01312 w01313 w01314 w01315 w01316 w01317 w01318 w01319 w01320 w01321 w01322 #strong[w01323 w01324] w01325 w01326 w01327 $x^2 + "w01328"$ w01329 w01330#footnote[w01331 $"w01332"/2$ w01333 w01334 w01335 w01336 w01337 w01338] #strong[w01339 w01340 #place(top + left)[w01341] w01342] w01343 w01344 w01345 w01346 #box(stroke: 0.5pt, inset: 2pt)[w01347] w01348#footnote[w01349 $sum_(i=1)^n i + "w01350"$ w01351 w01352 w01353 w01354 w01355 w01356 #box(stroke: 0.5pt, inset: 2pt)[w01357 w01358 w01359 #place(horizon + right)[w01360]] w01361 w01362 w01363 w01364 w01365 w01366 w01367 #[#list([w01368 w01369 w01370
])
]] w01380 w01381 w01382 w01383 w01384 w01385 w01386 w01387 w01388
#quote(block: true)[#table(columns: (1fr, 1fr, 1fr, 1fr), table.cell(rowspan: 2)[w01389 w01390#footnote[w01391 w01392 w01393] w01394 _w01395 w01396_
], table.footer(repeat: false, [w01911 w01912 w01913#footnote[w01914 w01915 #box(stroke: 0.5pt, inset: 2pt)[w01916 w01917]] w01918#footnote[w01919 w01920 w01921 #[#list([w01922 w01923
])
]] w01924 w01925
], [w01926 #strong[#place(center)[w01927 w01928] #place(top)[w01929] w01930] w01931 w01932 w01933
], [w01934 w01935 w01936 w01937 w01938 $x^2 + "w01939"$
], [w01940#footnote[w01941 w01942 w01943 w01944 w01945 w01946 w01947 w01948 w01949 w01950 w01951 w01952 w01953 w01954 w01955 w01956 w01957 w01958 w01959 #box(stroke: 0.5pt, inset: 2pt)[w01960 w01961] w01962 w01963 w01964 w01965 w01966 w01967 w01968 _w01969 w01970_ w01971 w01972 w01973 w01974 w01975 w01976 w01977 `w01978` w01979 w01980 w01981 w01982 w01983 w01984 w01985 _w01986_ w01987 w01988 w01989 $"w01990"/2$ w01991 w01992 w01993] #box(stroke: 0.5pt, inset: 2pt)[w01994 #place(top, dy: 10%)[w01995]] w01996
]))
]
], [x], [x], [x], [x], [x], [x], [x], table.cell(rowspan: 2)[x], [x], table.cell(rowspan: 2)[x], [x], table.cell(rowspan: 2)[x], table.cell(rowspan: 2)[x], [x], table.cell(rowspan: 3)[x], table.cell(rowspan: 3)[x], [x], [x], [x], [x], [x], [x], [x], [x], [x], [x], table.footer([w02465 *w02466 w02467 w02468* w02469 w02470 w02471 w02472 w02473 w02474 w02475 w02476 w02477 w02478 w02479#footnote[w02480 w02481 w02482 w02483 w02484 $sum_(i=1)^n i + "w02485"$ w02486 w02487 w02488 w02489] #place(horizon + right, dx: -6pt, dy: 4pt)[w02490] w02491 w02492 w02493 w02494 *w02495 w02496* w02497 w02498 w02499 w02500 w02501 w02502 w02503 #box(stroke: 0.5pt, inset: 2pt)[w02504 w02505] w02506 w02507 w02508 w02509 #box(stroke: 0.5pt, inset: 2pt)[#place(top, dx: 12pt)[w02510] w02511 w02512] w02513 w02514 w02515 w02516 w02517#footnote[w02518 w02519 #[#block(breakable: false)[w02520 w02521 w02522 w02523 w02524 w02525 w02526 w02527 w02528 w02529 w02530 w02531 w02532 w02533 w02534 w02535 w02536 w02537 w02538 w02539 w02540 w02541 w02542 w02543 w02544 w02545 `w02546` w02547 w02548 w02549 w02550 w02551
]
] w02552 w02553 w02554 w02555 w02556 w02557 w02558 w02559] w02560 `w02561`
]))