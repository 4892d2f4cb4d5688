// open: lost (a footnote inside a parent-scoped float never prints)
#place(auto, float: true, scope: "parent", clearance: 1em)[w00001#footnote[w00002]]

w00003
