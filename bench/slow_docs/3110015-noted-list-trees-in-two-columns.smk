#set page(paper: "a4", columns: 2)
#show math.equation: set text(font: "Latin Modern Math")
#set heading(numbering: "1.")


#[#set enum(numbering: "1.a)", start: 3)
+ $sqrt("w01209") + x^2$ w01210 w01211 w01212 w01213 w01214 w01215 w01216 w01217
+ w01218 w01219 #emph[w01220] w01221 w01222 $sum_(i=1)^n i + "w01223"$ w01224 w01225
+ w01226 w01227 w01228 #place(horizon + left, dx: 5%, dy: 3%)[w01229] w01230 w01231 w01232 w01233 w01234
+ w01235#footnote[w01236 w01237 #box(stroke: 0.5pt, inset: 2pt)[w01238] w01239 $sqrt("w01240") + x^2$ w01241] w01242 w01243 w01244 w01245 w01246 `w01247`
+ #box(stroke: 0.5pt, inset: 2pt)[w01248 w01249 w01250]
  - w01251 w01252 w01253 w01254 w01255 w01256 w01257#footnote[#box(stroke: 0.5pt, inset: 2pt)[#place(horizon + right, dy: 10%)[w01258 w01259] w01260 w01261] w01262 #box(stroke: 0.5pt, inset: 2pt)[w01263 w01264] w01265 #[#block(breakable: true)[w01266 $sqrt("w01267") + x^2$ w01268 w01269 w01270 w01271 w01272 w01273 w01274

]

] w01275 w01276] w01277 w01278 w01279 extraordinary
  - `w01280` w01281 #box(stroke: 0.5pt, inset: 2pt)[w01282 w01283 w01284 #place(top + right, dx: -12pt)[w01285 w01286]] $x^2 + "w01287"$ w01288 $sum_(i=1)^n i + "w01289"$ w01290 w01291 w01292
  - #strong[*w01293*] w01294 w01295 w01296 w01297 w01298 w01299 w01300 w01301 #box(stroke: 0.5pt, inset: 2pt)[w01302] w01303 w01304
    #[#set enum(full: true, start: 3)
    + #place(bottom)[w01305 w01306] $sum_(i=1)^n i + "w01307"$ #place(horizon + right, dx: -6pt, dy: 4pt)[w01308] w01309 w01310 w01311 w01312
      - w01313 incomprehensibilities $x^2 + "w01314"$ w01315 w01316 w01317 w01318 w01319
        #[#set enum(numbering: "1.a)", reversed: true)
        + `w01320`
        + w01321 w01322 w01323 *w01324 w01325 w01326* w01327
        + w01328 w01329 w01330 w01331 w01332#footnote[w01333 w01334 w01335 w01336 w01337 w01338 w01339 w01340 w01341 `w01342`] w01343 w01344#footnote[w01345 w01346 w01347 w01348 `w01349` w01350 w01351 w01352 w01353 w01354]
        ]
    + w01355#footnote[w01356 w01357 #box(stroke: 0.5pt, inset: 2pt)[w01358 w01359] w01360 #box(stroke: 0.5pt, inset: 2pt)[w01361 w01362] w01363 #[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[w01364 `w01365` w01366 w01367

]

] w01368 w01369 w01370 w01371] w01372 w01373 $x^2 + "w01374"$ w01375
    + w01376 w01377 w01378 w01379 w01380 w01381 w01382
      + w01383
      + w01384 lighthouse w01385 w01386 w01387 w01388 w01389 *w01390 w01391 w01392* w01393 w01394
      + w01395#footnote[w01396 w01397 w01398 w01399 w01400] w01401 _w01402_ w01403 w01404 w01405 w01406 w01407 w01408
      + $sqrt("w01409") + x^2$ w01410 w01411 w01412 w01413
      + #strong[w01414 #place(horizon + left, dx: 6pt, dy: 4pt)[w01415 w01416]] w01417 $x^2 + "w01418"$ w01419#footnote[w01420 #[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[w01421 w01422 w01423 w01424 w01425 w01426 extraordinary w01427 #box(stroke: 0.5pt, inset: 2pt)[w01428 w01429]

]

] #strong[w01430] w01431 w01432 w01433 extraordinary w01434] w01435 w01436
        #[#set enum(full: true)
        + #box(stroke: 0.5pt, inset: 2pt)[w01437 w01438] w01439 w01440 w01441 w01442 w01443 w01444 w01445
        + w01446 correspondence w01447 w01448 w01449 w01450 w01451 w01452 #strong[w01453 w01454 w01455] w01456 w01457
        + #place(top + left, dx: 6pt, dy: 4pt)[w01458] w01459 w01460 w01461#footnote[w01462 w01463 #box(stroke: 0.5pt, inset: 2pt)[w01464] *w01465 w01466 w01467* #[#block(breakable: true)[w01468 w01469 w01470 w01471 #box(stroke: 0.5pt, inset: 2pt)[w01472 w01473] w01474 w01475 w01476 w01477 w01478 w01479 w01480 w01481 w01482 w01483 $"w01484"/2$ w01485 w01486 w01487 w01488 w01489 notwithstanding w01490 w01491 w01492 w01493 w01494 w01495 w01496 w01497 w01498 w01499 w01500 w01501 w01502 w01503 w01504 #box(stroke: 0.5pt, inset: 2pt)[#place(bottom)[w01505 w01506] w01507] w01508 w01509 w01510 w01511 #emph[w01512 w01513 w01514 w01515] w01516 w01517 w01518 w01519 w01520 w01521 w01522

]

] #box(stroke: 0.5pt, inset: 2pt)[w01523] w01524 w01525 w01526] w01527 extraordinary w01528
        + lighthouse
        + w01529 w01530 w01531 correspondence w01532 w01533 w01534 $sum_(i=1)^n i + "w01535"$ w01536 w01537 $"w01538"/2$
        + w01539 w01540 lighthouse w01541 w01542 w01543 w01544
        + w01545 w01546 w01547 w01548 w01549 w01550 w01551 w01552 w01553
        + w01554 w01555 w01556
        ]
      + notwithstanding w01557 w01558
      + w01559 w01560
    + #strong[w01561 w01562] w01563 w01564 w01565 lighthouse w01566 w01567 w01568 #place(horizon + right, dy: 10%)[w01569]
    + w01570 w01571 w01572 w01573 w01574 #place(horizon + right)[w01575] w01576
      - #emph[w01577 w01578 w01579] w01580 w01581 w01582 w01583 notwithstanding w01584 w01585 w01586 w01587 w01588
        - w01589 #emph[notwithstanding w01590#footnote[#[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[w01591 w01592 w01593 w01594 w01595 w01596 w01597 w01598 w01599 w01600 w01601 w01602 w01603 w01604 w01605 w01606 w01607 w01608 w01609 w01610 w01611 w01612 w01613 w01614 w01615 w01616 w01617

]

] w01618]] w01619 w01620 w01621 *w01622 w01623 w01624*
        - w01625 w01626 w01627 w01628 w01629 w01630 w01631 w01632 w01633 w01634
        - w01635 *w01636 w01637*
        - w01638#footnote[w01639 $x^2 + "w01640"$ _w01641 w01642 w01643 w01644_] w01645 w01646 w01647 w01648#footnote[w01649 w01650 w01651 w01652] w01653 w01654 w01655 w01656 w01657
        - w01658 w01659#footnote[w01660 #box(stroke: 0.5pt, inset: 2pt)[#place(bottom, dy: -10%)[w01661] w01662 w01663] w01664 w01665 w01666 w01667] w01668 w01669 w01670 w01671 w01672
        - w01673 $x^2 + "w01674"$ w01675 w01676 w01677 w01678 w01679 w01680 w01681 w01682
        - #box(stroke: 0.5pt, inset: 2pt)[w01683 w01684 w01685] w01686 w01687 w01688 #box(stroke: 0.5pt, inset: 2pt)[w01689] w01690 w01691 w01692 _w01693 w01694_ w01695 w01696
        - w01697 w01698 w01699
      - w01700 w01701 w01702 w01703 w01704 correspondence w01705 w01706 w01707 w01708 w01709
      - #box(stroke: 0.5pt, inset: 2pt)[w01710 w01711 w01712 #place(center, dx: 5%, dy: 3%)[w01713 w01714]] w01715 `w01716` w01717 w01718 w01719 w01720 w01721 correspondence
        - w01722 w01723 w01724 w01725
      - w01726 #strong[w01727] w01728 $x^2 + "w01729"$
      - w01730 w01731 w01732 lighthouse w01733 w01734 w01735 #emph[w01736 w01737 w01738] #box(stroke: 0.5pt, inset: 2pt)[w01739] w01740 w01741
      - #box(stroke: 0.5pt, inset: 2pt)[#place(bottom + left)[w01742 w01743] w01744] w01745 w01746 w01747 w01748 #place(top + right, dx: -12pt)[w01749 w01750] w01751 $sum_(i=1)^n i + "w01752"$ w01753 w01754 w01755
    + w01756 w01757 #place(bottom + left, dy: -10%)[w01758 w01759] w01760 w01761#footnote[w01762 w01763 w01764 w01765 w01766] w01767 _w01768 w01769_ w01770 w01771 w01772 w01773 w01774
    + w01775 #place(top, dy: 10%)[w01776 w01777] w01778 w01779 w01780 w01781
    + w01782 w01783 *w01784* w01785 w01786 w01787
    ]
  - #box(stroke: 0.5pt, inset: 2pt)[w01788] w01789 w01790 #place(bottom, dx: 5%, dy: -3%)[w01791] w01792 #strong[w01793 w01794 w01795 w01796] w01797 w01798 #box(stroke: 0.5pt, inset: 2pt)[w01799 w01800 w01801] w01802 w01803
+ w01804 w01805
+ w01806 w01807 w01808 #box(stroke: 0.5pt, inset: 2pt)[w01809 w01810 w01811] w01812 #place(top + right)[w01813] w01814
  - w01815 w01816 #place(top + left, dx: 12pt)[w01817] w01818 w01819
  - w01820 $sum_(i=1)^n i + "w01821"$
  - `w01822` w01823 w01824
    + w01825 w01826 w01827 w01828 w01829 #strong[#place(top + right, dy: 10%)[w01830 w01831] w01832 w01833] w01834 w01835
    + w01836 w01837
      - `w01838`
        - w01839 w01840 $x^2 + "w01841"$ w01842 w01843 #place(horizon + left, dx: 5%, dy: 3%)[w01844 w01845] w01846 w01847 w01848 w01849
    + w01850 w01851 w01852 w01853 w01854 w01855 w01856 w01857 *w01858* w01859
    + w01860 #box(stroke: 0.5pt, inset: 2pt)[w01861 w01862] w01863 w01864 w01865 w01866 *w01867 w01868* w01869 w01870
    + w01871 w01872 $"w01873"/2$ w01874 #place(bottom + right, dx: -6pt, dy: -4pt)[w01875 w01876] #strong[w01877] w01878#footnote[w01879 $sqrt("w01880") + x^2$] w01881 w01882 w01883 #strong[w01884 w01885]
    + w01886 w01887 w01888 w01889 w01890 w01891 #box(stroke: 0.5pt, inset: 2pt)[w01892 w01893 w01894] w01895 w01896 w01897 w01898 w01899
  - w01900 w01901 w01902 w01903 w01904 w01905 w01906 w01907 w01908#footnote[#emph[w01909 w01910] w01911 w01912 #box(stroke: 0.5pt, inset: 2pt)[w01913 #place(center)[w01914 w01915] w01916 w01917] w01918 w01919 w01920 `w01921` w01922 #[#list([w01923 w01924 w01925 w01926 w01927 w01928 w01929

], [w01930 w01931 w01932 w01933 w01934

])

]] w01935 w01936 w01937
  - `w01938` correspondence w01939 w01940 w01941 #box(stroke: 0.5pt, inset: 2pt)[w01942] $x^2 + "w01943"$ w01944
  - w01945 #box(stroke: 0.5pt, inset: 2pt)[w01946 #place(top + right, dx: -5%, dy: 3%)[w01947] w01948 w01949] w01950 w01951 w01952 w01953 w01954 w01955 notwithstanding
    - w01956 w01957 w01958 w01959 w01960 incomprehensibilities #strong[#emph[#box(stroke: 0.5pt, inset: 2pt)[w01961] w01962 w01963] w01964] w01965#footnote[w01966 w01967 w01968 w01969] w01970 w01971 w01972 w01973
    - #place(bottom + right)[w01974] w01975 w01976 #strong[w01977 w01978] w01979 `w01980` #box(stroke: 0.5pt, inset: 2pt)[w01981 w01982 w01983] w01984 w01985 w01986 w01987
      - w01988 w01989#footnote[w01990 w01991 w01992] w01993 w01994 #emph[w01995 w01996 $x^2 + "w01997"$ w01998] w01999 _w02000 w02001_ $x^2 + "w02002"$ w02003 w02004
      - w02005 w02006 w02007 *w02008 w02009 w02010* w02011
      - w02012 w02013 w02014
        + w02015 w02016 w02017 w02018 w02019 w02020 $x^2 + "w02021"$ w02022 w02023
        + w02024 w02025 w02026 w02027 w02028 w02029 w02030 w02031 w02032
        + w02033 w02034
        + w02035 w02036 w02037 w02038 w02039 w02040 w02041 w02042 w02043 w02044 #emph[`w02045` w02046 w02047] w02048
        + w02049 $x^2 + "w02050"$ w02051 w02052 w02053 w02054
        + *w02055 w02056 w02057* w02058 w02059 #place(top + left)[w02060] w02061 w02062 w02063 w02064 w02065 correspondence w02066
        + w02067 `w02068` w02069 w02070 w02071 w02072 lighthouse correspondence
        + w02073 w02074 *w02075* w02076 w02077
      - w02078 *w02079* w02080 w02081 w02082#footnote[w02083 w02084 w02085 w02086 w02087 w02088 #box(stroke: 0.5pt, inset: 2pt)[w02089] incomprehensibilities w02090 w02091 #[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[w02092 $"w02093"/2$ w02094 w02095 w02096 w02097 w02098 w02099 $x^2 + "w02100"$

]

]]
    - w02101
      #[#set enum(numbering: "1.a)", start: 3)
      + w02102 w02103 $sqrt("w02104") + x^2$ w02105 w02106 w02107 w02108 w02109 #box(stroke: 0.5pt, inset: 2pt)[w02110 w02111 w02112] w02113
      + w02114 w02115 w02116 w02117 w02118 w02119 w02120 w02121 w02122 w02123
      + w02124 w02125 w02126 w02127 #place(bottom, dx: 6pt, dy: -4pt)[w02128] w02129
      + #place(center, dx: 6pt, dy: 4pt)[w02130 w02131] w02132 w02133 w02134 w02135 w02136 w02137
        #[#set enum(full: true, reversed: true)
        + w02138 w02139 #emph[w02140 w02141 incomprehensibilities w02142] w02143 w02144 `w02145` w02146 w02147#footnote[#box(stroke: 0.5pt, inset: 2pt)[w02148] w02149 w02150 w02151 w02152] w02153
        + $x^2 + "w02154"$ `w02155` w02156
        + w02157 w02158
        ]
      + $sqrt("w02159") + x^2$ w02160 w02161
      + #place(top)[w02162 w02163] w02164 $sqrt("w02165") + x^2$ w02166 w02167 w02168 w02169 w02170 w02171 w02172 w02173 w02174
      ]
    - #strong[w02175 w02176 $sqrt("w02177") + x^2$] w02178 w02179 w02180 w02181 w02182 #box(stroke: 0.5pt, inset: 2pt)[w02183 w02184] w02185 w02186 w02187 w02188 w02189
    - w02190 w02191 w02192 w02193 #place(top + right, dx: -12pt)[w02194] w02195 w02196 w02197 w02198 w02199
      - w02200 `w02201` w02202 w02203 w02204 w02205 w02206
        #[#set enum(numbering: "1.a)", reversed: true)
        + #box(stroke: 0.5pt, inset: 2pt)[w02207] w02208 w02209
        + notwithstanding w02210 w02211 w02212 w02213 w02214 w02215 $x^2 + "w02216"$ w02217 $"w02218"/2$ w02219
        + w02220 lighthouse w02221 #place(horizon + left, dx: 6pt, dy: 4pt)[w02222 w02223] w02224 w02225 w02226 w02227 w02228
        + w02229 w02230 w02231
        + w02232 `w02233` w02234 w02235 $sum_(i=1)^n i + "w02236"$ _w02237 w02238 w02239_ w02240 w02241 w02242 w02243
        + w02244 w02245 w02246 w02247 w02248
        + w02249 w02250 w02251 w02252 w02253
        + w02254 w02255#footnote[w02256 w02257 #box(stroke: 0.5pt, inset: 2pt)[w02258] w02259 w02260 #box(stroke: 0.5pt, inset: 2pt)[w02261 w02262 w02263] w02264 w02265 w02266 w02267 w02268 notwithstanding w02269 w02270 w02271] w02272
        ]
  - w02273 w02274
+ w02275 w02276 w02277 w02278 w02279 w02280 w02281 w02282
  #[#set enum(numbering: "1.a)")
  + w02283
    - w02284 w02285#footnote[w02286 w02287 w02288 w02289 w02290 `w02291` w02292 w02293 w02294 w02295 w02296 w02297 w02298 w02299 w02300 w02301 w02302 w02303 w02304 w02305 w02306 w02307 w02308 #box(stroke: 0.5pt, inset: 2pt)[w02309 w02310] w02311 #strong[w02312 w02313] #box(stroke: 0.5pt, inset: 2pt)[w02314 w02315 w02316] w02317] w02318 w02319 w02320 w02321
      #[#set enum(start: 3)
      + w02322 w02323 $x^2 + "w02324"$ w02325 w02326 w02327 w02328 w02329 correspondence
        #[#set enum(full: true, reversed: true)
        + w02330 `w02331` w02332 w02333 $sqrt("w02334") + x^2$ w02335 w02336 w02337 w02338
        + w02339 w02340 #place(horizon + right, dx: -12pt)[w02341] w02342 w02343 w02344 w02345 w02346 w02347 #place(bottom + right, dx: -12pt)[w02348 w02349]
        + w02350 w02351 #emph[`w02352` w02353 w02354] w02355 w02356 w02357 w02358 w02359 w02360
        + w02361 w02362 w02363 #place(center, dx: 5%, dy: 3%)[w02364 w02365] w02366 $x^2 + "w02367"$ w02368 w02369 w02370 w02371 extraordinary
        + w02372 #strong[w02373 w02374 w02375] #box(stroke: 0.5pt, inset: 2pt)[w02376 w02377 w02378] w02379 w02380 w02381 `w02382` w02383 w02384
        + w02385 extraordinary w02386 #strong[w02387 w02388] w02389 w02390 w02391 w02392 #strong[w02393]
        + w02394 w02395 w02396 w02397
        + w02398 w02399 w02400 w02401 w02402#footnote[extraordinary w02403 w02404 w02405 w02406 w02407 w02408 w02409] w02410 #emph[w02411 w02412 w02413]
        ]
      ]
    - w02414 #strong[w02415 w02416 w02417] w02418 w02419 w02420 w02421 w02422 w02423 w02424 w02425 _w02426 w02427 w02428 w02429_ w02430
      - w02431 $sqrt("w02432") + x^2$ w02433 w02434 w02435 w02436 w02437 w02438 w02439 w02440
      - w02441 extraordinary #place(center, dx: 6pt, dy: 4pt)[w02442] _w02443_
        - w02444 w02445 w02446
        - `w02447` w02448
        - w02449 _w02450 w02451 w02452 w02453_ w02454 w02455
        - w02456 _w02457 w02458_ w02459 w02460 w02461 $sum_(i=1)^n i + "w02462"$
      - `w02463` w02464 w02465 w02466 #place(top, dx: 6pt, dy: 4pt)[w02467 w02468]
      - w02469 #strong[w02470 `w02471` w02472]
        - w02473
        - w02474 w02475 w02476 w02477#footnote[w02478 #box(stroke: 0.5pt, inset: 2pt)[w02479 w02480] w02481 w02482 w02483 w02484 #[#list([w02485 w02486 w02487 w02488 w02489

])

]] w02490 w02491 w02492 #place(horizon + right, dx: -5%, dy: 3%)[w02493] w02494 w02495 w02496 incomprehensibilities
        - w02497 lighthouse w02498 w02499 w02500 w02501 w02502 w02503 w02504 w02505 #place(bottom + right, dx: -5%, dy: -3%)[w02506]
        - w02507#footnote[w02508 w02509 w02510 w02511 w02512 w02513 extraordinary w02514 w02515 w02516 w02517 w02518 extraordinary w02519 #box(stroke: 0.5pt, inset: 2pt)[w02520 w02521 w02522] w02523 #box(stroke: 0.5pt, inset: 2pt)[w02524 w02525 w02526] #strong[w02527 w02528] w02529 w02530 w02531 w02532 w02533 w02534 w02535 w02536 w02537 w02538 w02539 `w02540` w02541 w02542 w02543 w02544] w02545 w02546 $sum_(i=1)^n i + "w02547"$ w02548 w02549
        - w02550 w02551
        - w02552 w02553 w02554 w02555#footnote[w02556 w02557 w02558 w02559 #box(stroke: 0.5pt, inset: 2pt)[#place(top + left, dy: 10%)[w02560 w02561] w02562] w02563 w02564]
        - w02565 w02566 w02567 w02568 w02569 w02570 w02571 #place(bottom, dx: 6pt, dy: -4pt)[w02572 w02573] w02574 w02575 #place(top, dy: 10%)[w02576] w02577
    - w02578 w02579 #box(stroke: 0.5pt, inset: 2pt)[w02580] w02581 w02582
    - `w02583` w02584 `w02585` w02586 w02587 w02588 w02589 w02590 w02591 $x^2 + "w02592"$ w02593 w02594#footnote[w02595 w02596 `w02597` w02598 w02599 w02600 w02601 #[#block(breakable: true)[w02602 w02603 w02604

]

] w02605]
    - w02606 w02607 w02608 w02609 w02610 w02611 w02612 w02613 w02614 w02615 w02616
      - #box(stroke: 0.5pt, inset: 2pt)[w02617 w02618] w02619 w02620 w02621
        #[#set enum(full: true, reversed: true)
        + w02622
        + w02623 w02624 w02625 w02626 w02627 w02628 w02629 w02630 $sqrt("w02631") + x^2$ w02632 w02633
        + lighthouse #emph[w02634] w02635 w02636 #box(stroke: 0.5pt, inset: 2pt)[w02637 w02638] w02639 w02640 w02641 w02642 w02643 w02644 w02645
        + #strong[w02646 w02647 w02648 w02649#footnote[#[#block(breakable: false)[w02650 w02651 w02652

]

] w02653 w02654 w02655 w02656 w02657 w02658 w02659 w02660]] w02661 w02662 w02663 w02664 w02665 w02666 w02667 w02668#footnote[#emph[w02669 w02670 w02671 w02672] w02673 w02674 w02675 w02676 correspondence w02677 w02678 w02679 w02680 w02681 w02682 w02683 w02684 w02685 w02686 w02687 w02688 w02689 extraordinary w02690 w02691 w02692 w02693 w02694 w02695 #box(stroke: 0.5pt, inset: 2pt)[w02696] w02697 notwithstanding w02698 w02699 w02700 w02701 w02702 w02703 w02704 `w02705` w02706 w02707 #box(stroke: 0.5pt, inset: 2pt)[w02708] w02709 w02710 w02711 w02712 w02713 w02714 w02715 w02716 w02717 $x^2 + "w02718"$ w02719 w02720 `w02721` w02722 w02723 w02724 w02725 w02726 w02727 w02728 w02729 w02730] w02731
        + w02732
        ]
      - w02733 w02734
        - `w02735` #place(top, dy: 10%)[w02736] #box(stroke: 0.5pt, inset: 2pt)[w02737] w02738 w02739 incomprehensibilities w02740 w02741 w02742
        - w02743 w02744 lighthouse w02745 w02746 w02747 w02748 w02749 w02750
        - w02751 w02752 w02753 w02754 w02755
      - w02756 w02757 *w02758 w02759 w02760 w02761* w02762 w02763 w02764 w02765 #box(stroke: 0.5pt, inset: 2pt)[w02766] w02767 #emph[w02768 w02769] w02770 w02771
      - w02772
      - w02773 w02774 w02775 w02776 #place(top + left, dx: 12pt)[w02777] #emph[#box(stroke: 0.5pt, inset: 2pt)[w02778 #place(top, dx: 6pt, dy: 4pt)[w02779 w02780] w02781 w02782] w02783 w02784]
      - w02785 w02786 w02787 w02788 w02789 w02790
        - w02791 w02792 w02793 #box(stroke: 0.5pt, inset: 2pt)[#place(bottom + left, dx: 12pt)[w02794 w02795] w02796 w02797 w02798] #box(stroke: 0.5pt, inset: 2pt)[w02799 w02800 w02801] w02802
        - w02803 w02804 w02805 w02806
        - w02807 w02808
        - w02809 w02810 w02811 w02812 w02813 w02814 $x^2 + "w02815"$ w02816
        - w02817 w02818 #place(horizon + left)[w02819]
        - _w02820 w02821_ extraordinary w02822 w02823 w02824
        - w02825 w02826 w02827 w02828
        - w02829 #strong[#emph[w02830] #box(stroke: 0.5pt, inset: 2pt)[w02831 w02832] w02833 *w02834*] $sum_(i=1)^n i + "w02835"$ w02836 `w02837`
      - w02838 correspondence w02839 w02840 w02841 w02842 w02843 `w02844` w02845 w02846 w02847
    - w02848 w02849 w02850 w02851 `w02852` w02853 w02854 w02855 w02856 `w02857`
    - w02858 w02859 w02860 _w02861 w02862 w02863 w02864_
      #[#set enum(numbering: "1.a)")
      + w02865 #place(horizon + right, dx: -6pt, dy: 4pt)[w02866 w02867] w02868 $x^2 + "w02869"$
      + w02870 w02871 w02872
        #[#set enum(reversed: true)
        + w02873 w02874 w02875 `w02876`
        + w02877 w02878 w02879 w02880 w02881 w02882 #emph[w02883] w02884 w02885#footnote[w02886 #box(stroke: 0.5pt, inset: 2pt)[w02887 w02888 #place(bottom + left, dx: 6pt, dy: -4pt)[w02889 w02890] w02891]] #strong[w02892 w02893 w02894 w02895]
        + w02896 w02897 w02898 w02899 w02900 w02901
        + _w02902 w02903_ w02904 w02905 w02906 w02907 w02908 w02909
        + #emph[w02910 w02911 w02912] w02913 w02914 w02915 w02916 w02917
        + w02918
        + w02919 w02920 w02921
        + w02922 w02923 w02924 w02925 w02926#footnote[w02927 w02928 correspondence w02929 w02930 w02931 w02932 w02933 #box(stroke: 0.5pt, inset: 2pt)[w02934]] w02935 w02936 $sqrt("w02937") + x^2$ w02938 w02939 w02940
        ]
      + w02941 #place(center, dy: 10%)[w02942] w02943 w02944
        - w02945 w02946 w02947 w02948 w02949 w02950 w02951 w02952
        - w02953 w02954 w02955 w02956 w02957 w02958 w02959 w02960 w02961
      ]
    - w02962 w02963 #emph[extraordinary w02964] w02965 #box(stroke: 0.5pt, inset: 2pt)[w02966 #place(horizon + right)[w02967]] w02968
  + #emph[#box(stroke: 0.5pt, inset: 2pt)[w02969 w02970] w02971 w02972 w02973]
    #[#set enum(full: true)
    + w02974 w02975 w02976 w02977 w02978 w02979 `w02980`
    + w02981 w02982#footnote[w02983 #box(stroke: 0.5pt, inset: 2pt)[w02984 w02985 w02986] w02987] w02988 $sum_(i=1)^n i + "w02989"$ w02990 w02991 w02992
    + w02993 w02994#footnote[w02995 w02996 w02997 #emph[w02998 `w02999` w03000 w03001] w03002 w03003 w03004 w03005 w03006 w03007 w03008] w03009 w03010
    + w03011 w03012 #strong[w03013 w03014] w03015 w03016 _w03017_ w03018
    + w03019 w03020 w03021 w03022#footnote[incomprehensibilities w03023 #[#block(breakable: false)[w03024 w03025 w03026 w03027 w03028 w03029 w03030

]

] #strong[w03031 w03032 #box(stroke: 0.5pt, inset: 2pt)[w03033 #place(top + right, dx: -12pt)[w03034] w03035] w03036]] w03037 w03038 w03039 w03040 w03041 w03042
    + $sum_(i=1)^n i + "w03043"$ w03044 #place(center, dy: 10%)[w03045 w03046] #place(bottom, dx: 12pt)[w03047] *w03048 w03049* w03050 w03051#footnote[w03052 w03053 $sqrt("w03054") + x^2$ w03055 w03056 w03057 w03058 w03059 w03060]
    ]
  + w03061 w03062 w03063 `w03064` #emph[w03065 w03066 w03067 #box(stroke: 0.5pt, inset: 2pt)[#place(center, dx: 6pt, dy: 4pt)[w03068] w03069]] w03070
  + w03071
  + w03072 w03073
    - w03074 w03075 w03076
    - w03077 w03078 #box(stroke: 0.5pt, inset: 2pt)[w03079 w03080] w03081 w03082 #box(stroke: 0.5pt, inset: 2pt)[w03083 w03084] w03085
    - w03086 w03087 w03088 w03089 `w03090` w03091 w03092 w03093 w03094 w03095 w03096
    - w03097 w03098 w03099 w03100#footnote[w03101 w03102 `w03103` extraordinary w03104 w03105 w03106 w03107] w03108 w03109 `w03110`
      #[#set enum(numbering: "1.a)", reversed: true)
      + w03111
        #[#set enum(full: true, start: 3)
        + w03112 w03113
        ]
      ]
    - #strong[notwithstanding w03114 `w03115`] #place(bottom + left, dy: -10%)[w03116 w03117] w03118
  + w03119 _w03120 w03121 w03122 w03123_ w03124 w03125 w03126 w03127 w03128 w03129
  + extraordinary w03130 w03131 w03132 w03133 #emph[extraordinary w03134] w03135 notwithstanding #place(center, dx: 12pt)[w03136] w03137#footnote[w03138 w03139 w03140 w03141 w03142 w03143]
  + #emph[w03144#footnote[w03145 w03146 w03147 w03148 w03149 w03150 w03151 w03152 w03153 w03154 w03155 w03156 w03157 w03158 w03159 w03160 w03161 w03162 *w03163 w03164 w03165* w03166 w03167 w03168 w03169 w03170 w03171 w03172 w03173 w03174 w03175 w03176 w03177 w03178 w03179 w03180 w03181 w03182 w03183 w03184 w03185 w03186 w03187 w03188 w03189 w03190 w03191 w03192 w03193 w03194 w03195 w03196 w03197 w03198 w03199 w03200 w03201 w03202 w03203 w03204 w03205 #emph[w03206 w03207 w03208 w03209] #emph[w03210 w03211 w03212] w03213 w03214 w03215 #emph[#strong[w03216] w03217 #strong[`w03218` w03219 w03220] w03221] w03222 #[#list([w03223

])

]] w03224 w03225] w03226 w03227 w03228 w03229 #place(center)[w03230] w03231 w03232 w03233 w03234 w03235
  ]
]

