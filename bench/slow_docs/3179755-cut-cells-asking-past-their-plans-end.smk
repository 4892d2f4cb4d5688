#set page(width: 420pt, height: 150pt, margin: 20pt)
#show math.equation: set text(font: "Latin Modern Math")


#table(columns: (auto, auto), table.cell(colspan: 2)[w02916 #emph[w02917 w02918 w02919 w02920] w02921 #place(top, dy: 10%)[w02922 w02923] w02924 w02925 w02926 w02927 w02928 w02929

], table.cell(colspan: 2)[/ w02930: $sum_(i=1)^n i + "w02931"$ #strong[w02932 w02933 $sum_(i=1)^n i + "w02934"$] w02935 w02936 #place(center, dx: 6pt, dy: 4pt)[w02937 w02938] w02939
/ w02940 w02941: w02942 `w02943` w02944 w02945 w02946 w02947
/ w02948: w02949 w02950 w02951 w02952 w02953#footnote[w02954 w02955 w02956 `w02957` #box(stroke: 0.5pt, inset: 2pt)[w02958 w02959 w02960] w02961 w02962 #emph[w02963] w02964 w02965 w02966] w02967 w02968
/ w02969 w02970: w02971
#list([#heading(level: 3, numbering: "I.a")[w02972 w02973]

], [#table(columns: (auto, 1fr, 1fr), table.header([w02974

], [w02975 w02976 w02977 w02978

], [w02979 w02980 w02981 w02982 w02983 w02984
]), [w02985 w02986 w02987
], table.cell(colspan: 2)[w02988

], [#box(stroke: 0.5pt, inset: 2pt)[w02998] w02999 w03000 w03001
]))
])
], table.cell(rowspan: 3)[#quote(block: true)[w03104 `w03105` w03106 `w03107` w03108 w03109 $"w03110"/2$ #box(stroke: 0.5pt, inset: 2pt)[w03111 w03112 #place(bottom + left, dx: 12pt)[w03113] w03114] w03115 #strong[w03116] w03117 w03118 w03119 w03120 w03121 w03122 w03123 w03124#footnote[w03125 $sum_(i=1)^n i + "w03126"$ w03127 w03128 w03129 w03130 w03131 w03132] w03133 w03134 w03135 `w03136` w03137 w03138 w03139 w03140
]
], table.cell(rowspan: 3)[w03273 w03274 #box(stroke: 0.5pt, inset: 2pt)[w03275 w03276 w03277] w03278 w03279 w03280
], [#table(columns: (60pt, 1fr), table.cell(rowspan: 3)[w03281 w03282 w03283 w03284#footnote[w03285 w03286 w03287 w03288 w03289 `w03290` #box(stroke: 0.5pt, inset: 2pt)[w03291 w03292] w03293] w03294 w03295 w03296 w03297 w03298 w03299 w03300 w03301 w03302 w03303 w03304 w03305 w03306 w03307 w03308 w03309 w03310 w03311 w03312
], [`w03318`
], [w03325 w03326 w03327 w03328
], table.footer([w03384 w03385 w03386 w03387 w03388
]))
], [w03392 #box(stroke: 0.5pt, inset: 2pt)[w03393 w03394] w03395 _w03396 w03397_
], [#heading(level: 2, numbering: "I.a")[w03469 w03470 w03471 w03472 w03473]
w03474 w03475 w03476 w03477#footnote[w03478 w03479 #strong[w03480 w03481 w03482] w03483 w03484 w03485 w03486 #strong[w03487 w03488] w03489 w03490 w03491 `w03492` w03493 w03494 w03495 #emph[w03496 w03497 w03498 w03499] w03500 w03501 w03502] w03503 w03504 w03505 w03506 w03507 w03508 w03509 `w03510` #strong[w03511 w03512 w03513 w03514] `w03515` w03516 w03517 w03518 w03519
], [w03573 #box(stroke: 0.5pt, inset: 2pt)[w03574 w03575]
], [#emph[w03615 `w03616` w03617] w03618
], [#grid(columns: (60pt, 1fr, 1fr), gutter: 4pt, [w03619
], [w03620 w03621#footnote[w03622 $sum_(i=1)^n i + "w03623"$ #[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[w03624 w03625 w03626 w03627 w03628 #box(stroke: 0.5pt, inset: 2pt)[w03629 w03630] w03631 w03632 w03633
]
] w03634 w03635 w03636 w03637 w03638 w03639] w03640 w03641 w03642 w03643 w03644 w03645 w03646 #place(top + right, dy: 10%)[w03647 w03648] w03649 w03650 w03651 w03652 w03653 w03654 w03655 w03656#footnote[#box(stroke: 0.5pt, inset: 2pt)[w03657 w03658 w03659] w03660 w03661 #[#block(breakable: true, stroke: 0.5pt, inset: 6pt)[w03662 w03663 w03664 w03665 `w03666`
]
]] w03667 w03668 w03669 w03670
], [w03692 w03693 w03694 w03695 w03696 w03697 w03698 w03699 w03700 w03701#footnote[w03702 w03703 #[#block(breakable: true, stroke: 0.5pt, inset: 6pt)[w03704 w03705 w03706 w03707 w03708 w03709 w03710 w03711 w03712 w03713 w03714 w03715 w03716 w03717 w03718 w03719 w03720 w03721 w03722 w03723 #emph[w03724 w03725] w03726 `w03727` w03728 w03729 w03730 w03731 w03732 w03733 $sum_(i=1)^n i + "w03734"$ w03735 w03736 w03737 w03738 w03739
]
]] w03740 w03741 w03742 w03743 #place(top, dx: 5%, dy: 3%)[w03744 w03745] #strong[w03746 #emph[w03747 w03748 w03749]]
])
], [w03774 $sqrt("w03775") + x^2$ w03776 w03777 w03778 #emph[#box(stroke: 0.5pt, inset: 2pt)[#place(bottom + right, dx: -12pt)[w03779] w03780] $sqrt("w03781") + x^2$ w03782 w03783] w03784 w03785 w03786 w03787 w03788 w03789 w03790 w03791 w03792 w03793 w03794 #emph[_w03795 w03796 w03797 w03798_ $x^2 + "w03799"$ w03800 w03801] #place(top + left, dx: 12pt)[w03802] w03803 w03804 #box(stroke: 0.5pt, inset: 2pt)[w03805] w03806#footnote[w03807 w03808 w03809 $sum_(i=1)^n i + "w03810"$ #box(stroke: 0.5pt, inset: 2pt)[w03811 w03812] w03813 w03814 w03815 w03816 w03817 w03818 w03819 #emph[`w03820` w03821 w03822] w03823 w03824 w03825 *w03826 w03827 w03828 w03829* w03830 w03831 w03832 #[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[w03833 w03834 #emph[w03835 w03836 w03837] w03838 w03839 w03840 w03841
]
] w03842 w03843 w03844 _w03845 w03846_ w03847 w03848 w03849 w03850 w03851 w03852 w03853 *w03854* w03855 w03856 #box(stroke: 0.5pt, inset: 2pt)[w03857] w03858 #strong[w03859 *w03860 w03861*] w03862 w03863 w03864 w03865 w03866 w03867 w03868 w03869 w03870 w03871 w03872 w03873 _w03874_ #box(stroke: 0.5pt, inset: 2pt)[w03875 w03876] w03877 w03878 w03879] w03880 w03881 w03882 w03883 w03884 w03885 #box(stroke: 0.5pt, inset: 2pt)[w03886] w03887 w03888
], [$x^2 + "w03889"$ w03890 w03891 w03892 w03893
], table.cell(rowspan: 3)[w03898 w03899
], [#pad(x: 12pt, y: 4pt)[w03900 w03901 w03902 #emph[w03903 w03904] w03905 w03906 w03907 w03908 w03909 w03910
]
], [w03911 w03912 #place(top + left, dx: 12pt)[w03913 w03914] w03915 w03916#footnote[w03917 w03918 w03919 w03920 $sqrt("w03921") + x^2$ w03922 w03923 w03924 w03925 w03926] w03927 w03928 w03929 w03930 w03931
], [```
```
], [#heading(level: 1)[w03937 w03938 w03939 w03940 w03941]
], [w03948 w03949#footnote[w03950 w03951] w03952
], table.cell(colspan: 2)[#place(horizon + right, dx: -5%, dy: 3%)[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[w04041 w04042 w04043 w04044
]
]
```
```
], table.cell(rowspan: 2)[w04050 w04051 w04052 w04053 w04054
], [#pad(x: 12pt, y: 4pt)[#table(columns: (60pt, 1fr, 1fr, 1fr), table.header([w04055 w04056 w04057
], [w04058
], [w04059 w04060 w04061 w04062
], [w04063 w04064#footnote[#box(stroke: 0.5pt, inset: 2pt)[w04065 w04066 w04067] w04068 w04069] w04070
]), table.cell(rowspan: 2)[w04071
])
]
#[#set enum(numbering: "1.a)")
  #[#set enum(full: true)
  + w04123 w04124 w04125 w04126#footnote[#box(stroke: 0.5pt, inset: 2pt)[w04127] w04128] w04129 #box(stroke: 0.5pt, inset: 2pt)[w04130 w04131 w04132] w04133 w04134 _w04135_ w04136 w04137#footnote[w04138 w04139 w04140 #box(stroke: 0.5pt, inset: 2pt)[w04141] w04142 w04143 w04144 w04145 w04146 #[#list([w04147 w04148 w04149
])
]]
    - _w04186 w04187_ `w04188` w04189 #place(top, dx: 12pt)[w04190 w04191] w04192#footnote[w04193 w04194 w04195 w04196 w04197 w04198 #[#list([w04199 w04200 w04201 w04202 w04203
])
]] w04204 w04205 w04206 w04207 w04208
    #[#set enum(reversed: true)
    ]
  ]
  #[#set enum(numbering: "1.a)", reversed: true)
    #[#set enum(full: true, reversed: true)
])
]] w04675 $sum_(i=1)^n i + "w04676"$ w04677 `w04678`
])